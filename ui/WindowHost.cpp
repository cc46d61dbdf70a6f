/*
 * Keeps one view per window model, keyed by the model's address. A view is made when the model is
 * first shown and dropped when the model reports that it is destroyed. A modal window runs a
 * nested event loop until its model is no longer visible, so every window keeps working. When the
 * unattended callback is set, modal windows close themselves and message boxes show nothing.
 * Pauses also spin an event loop instead of sleeping.
 */
#include "ui/WindowHost.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

namespace velnari {

TQtWindowHost::~TQtWindowHost() {
  // Every view stops observing its model before the map's unique_ptrs delete the views.
  for (auto& [model, view] : m_Views) view->Detach();
}

TWindowView& TQtWindowHost::ViewOf(TWindowModel& window) {
  // operator[] inserts an empty pointer on the first lookup, so each model gets exactly one view,
  // which is reused afterwards.
  auto& view = m_Views[&window];
  if (!view) view = std::make_unique<TWindowView>(window);
  return *view;
}

TWindowView* TQtWindowHost::FindView(const TWindowModel& window) const {
  const auto found = m_Views.find(&window);
  return found == m_Views.end() ? nullptr : found->second.get();
}

void TQtWindowHost::ShowWindow(TWindowModel& window) {
  TWindowView& view = ViewOf(window);
  view.WindowChanged(window, TWindowChange::Visible);
}

void TQtWindowHost::ShowModal(TWindowModel& window) {
  TWindowView& view = ViewOf(window);
  view.setWindowModality(Qt::ApplicationModal);
  view.WindowChanged(window, TWindowChange::Visible);
  if (OnUnattendedModal) {
    // Pending show and layout events run before the callback gets the view.
    QApplication::processEvents();
    OnUnattendedModal(window, view);
    // The result is set before Close, so the model closes as if OK had been pressed. It is then
    // invisible, and the wait below ends at once.
    window.SetModalResult(mrOk);
    window.Close();
  }
  QEventLoop loop;
  while (window.Visible()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  // The view may have been destroyed during the wait, so it is looked up again rather than reused.
  if (TWindowView* still = FindView(window)) still->setWindowModality(Qt::NonModal);
}

void TQtWindowHost::WindowDestroyed(TWindowModel& window) {
  const auto found = m_Views.find(&window);
  if (found == m_Views.end()) return;
  found->second->Detach();
  found->second->hide();
  // The view may be in the middle of delivering an event: Qt deletes it on the next turn.
  found->second.release()->deleteLater();
  m_Views.erase(found);
}

bool TQtWindowHost::AskYesNo(const std::string& text, const std::string& caption) {
  if (OnUnattendedModal) return true;
  return QMessageBox::question(nullptr, QString::fromStdString(caption), QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TQtWindowHost::ShowMessage(const std::string& text) {
  if (OnUnattendedModal) return;
  QMessageBox::information(nullptr, QString(), QString::fromStdString(text));
}

void TQtWindowHost::Pause(int milliseconds) {
  QEventLoop loop;
  // A negative pause counts as zero. The timer's quit ends the local loop.
  QTimer::singleShot(std::max(milliseconds, 0), &loop, &QEventLoop::quit);
  loop.exec();
}

bool SaveScreenshot(QWidget& view, const QString& path) { return view.grab().save(path, "PNG"); }

}  // namespace velnari
