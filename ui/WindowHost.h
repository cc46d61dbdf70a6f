// The Qt side of the windows: a view per window model, made when the window is first shown;
// modal windows, message boxes and pauses that keep every window alive.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "support/WindowModel.h"
#include "ui/WindowView.h"

namespace velnari {

class TQtWindowHost : public IWindowHost {
 public:
  TQtWindowHost() = default;
  ~TQtWindowHost() override;

  void ShowWindow(TWindowModel& window) override;
  void ShowModal(TWindowModel& window) override;
  void WindowDestroyed(TWindowModel& window) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ShowMessage(const std::string& text) override;
  void Pause(int milliseconds) override;

  // The view of a window, made on demand.
  TWindowView& ViewOf(TWindowModel& window);
  TWindowView* FindView(const TWindowModel& window) const;
  std::size_t ViewCount() const { return m_Views.size(); }

  // Unattended runs (no display): a modal window is shown, handed to this callback (which takes
  // its screenshot), then closed as its OK button would close it; message boxes answer Yes.
  std::function<void(TWindowModel& window, TWindowView& view)> OnUnattendedModal;

 private:
  std::map<const TWindowModel*, std::unique_ptr<TWindowView>> m_Views;
};

// Saves a picture of the view as a PNG file; false when it could not be written.
bool SaveScreenshot(QWidget& view, const QString& path);

}  // namespace velnari
