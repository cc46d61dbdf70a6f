// The Qt view of a window model: builds one widget per control, mirrors every change the model
// reports, and forwards the user's clicks, typing, keys, choices and close requests to the model.
// It holds no decision of its own.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "support/WindowModel.h"

class QKeyEvent;
class QMovie;

namespace velnari {

class TWindowView : public QWidget, public IWindowObserver {
 public:
  explicit TWindowView(TWindowModel& model);
  ~TWindowView() override;

  TWindowModel& Model() const { return m_Model; }
  // The widget of a control; nullptr for a control of another window.
  QWidget* WidgetOf(const TControl& control) const;
  QWidget* WidgetNamed(const QString& name) const;

  // The model is going away: stop observing it and never touch it again.
  void Detach();
  bool Detached() const { return m_Detached; }

  void ControlChanged(TControl& control, TControlChange change) override;
  void WindowChanged(TWindowModel& window, TWindowChange change) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QWidget* Create(TControl& control, QWidget* parent);
  void Connect(TControl& control, QWidget* widget);
  void SyncAll();
  void Sync(TControl& control, TControlChange change);
  void SyncWindow(TWindowChange change);
  void SyncFont(TControl& control, QWidget* widget);
  void SyncPicture(TControl& control, QWidget* widget);
  void ApplyWindowFlags();
  bool KeyPressed(QObject* watched, QKeyEvent* event);

  TWindowModel& m_Model;
  bool m_Detached = false;
  bool m_Syncing = false;
  std::map<const TControl*, QPointer<QWidget>> m_Widgets;
  std::map<const TControl*, std::unique_ptr<QMovie>> m_Movies;
  const QKeyEvent* m_LastKey = nullptr;
  quint64 m_LastKeyTime = 0;
  QPoint m_DragOffset;
  bool m_Dragging = false;
};

// Qt key codes to the key codes of the window models (Windows virtual keys where they differ).
int VirtualKeyOf(int qtKey);

}  // namespace velnari
