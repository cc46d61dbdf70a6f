// QRV_Velnari: the configuration wizard.
//
// With a display it is the interactive program. Without one (no DISPLAY nor WAYLAND_DISPLAY) it
// runs unattended on Qt's offscreen platform: it shows the welcome page (or, on a refused
// system, the refusal window), writes a screenshot of it, says where, and ends.
#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/QRV_Velnari.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "ui/QtEventLoop.h"
#include "ui/Skin.h"
#include "ui/WindowHost.h"

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) == "offscreen") return false;
  return (x11 && *x11) || (wayland && *wayland);
}

// Where unattended runs put their screenshots: $VELNARI_SCREENSHOT_DIR, else a folder of the
// user's temporary files.
QString ScreenshotFolder() {
  const char* chosen = std::getenv("VELNARI_SCREENSHOT_DIR");
  const QString folder = chosen && *chosen
                             ? QString::fromLocal8Bit(chosen)
                             : QDir::tempPath() + QStringLiteral("/velnari-screenshots");
  QDir().mkpath(folder);
  return folder;
}

// Writes the screenshot and says where; false when it could not be written.
bool Capture(QWidget& view, const QString& name, const char* what) {
  const QString path = ScreenshotFolder() + QLatin1Char('/') + name;
  if (!velnari::SaveScreenshot(view, path)) {
    std::cerr << what << ": the screenshot could not be written to " << path.toStdString() << std::endl;
    return false;
  }
  std::cout << what << ": screenshot written to " << path.toStdString() << std::endl;
  return true;
}

// Exit statuses: 0 the wizard ended (or, without a display, its welcome page was captured), 1 the
// system is refused, 2 an unattended run could not write its screenshot.
constexpr int ExitRefused = 1;
constexpr int ExitNoScreenshot = 2;

}  // namespace

int main(int argc, char** argv) {
  const bool unattended = !HasDisplay();
  if (unattended) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QRV_Velnari"));

  velnari::TPlatform platform = velnari::MakeLinuxPlatform();
  // Inside the GUI the logic's timers and sockets run on Qt's loop; the single-instance channel
  // watches the loop, so it is made again on the new one (the old one goes before its loop).
  platform.Instance.reset();
  platform.Loop = std::make_unique<velnari::TQtEventLoop>();
  platform.Instance = velnari::MakeLocalSocketInstance(*platform.Loop);
  velnari::TQtWindowHost host;
  bool captured = true;
  if (unattended) {
    host.OnUnattendedModal = [&captured](velnari::TWindowModel& window, velnari::TWindowView& view) {
      captured = Capture(view, QString::fromStdString(window.ClassName()) + QStringLiteral(".png"),
                         "Window shown without a display") && captured;
    };
  }

  const std::vector<std::string> params(argv, argv + argc);
  velnari::TQRV_Velnari program(platform, &host, params);
  if (!program.Initialize()) {
    // Said on the terminal too, for whoever started the program from one.
    std::cerr << program.RefusalText() << std::flush;
    return ExitRefused;
  }
  program.OnSkinChosen = [&application](const velnari::TSkinChoice& skin) {
    velnari::ApplySkin(application, skin.Active, QString::fromStdString(skin.File));
  };
  program.CreateWindows();
  // A second start handed its words to the running wizard and ends here.
  if (program.Terminated()) return 0;
  if (unattended) {
    velnari::TWindowView* view = host.FindView(*program.Wizard());
    QApplication::processEvents();
    if (view == nullptr || !Capture(*view, QStringLiteral("welcome.png"), "Welcome page") || !captured) {
      return ExitNoScreenshot;
    }
    std::cout << "No display: the wizard ends here. Run it with a display for the interactive wizard."
              << std::endl;
    return 0;
  }
  return program.Run();
}
