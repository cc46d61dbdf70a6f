// QRV_Velnari: the configuration wizard.
//
// With a display it is the interactive program. Without one (no DISPLAY nor WAYLAND_DISPLAY) it
// runs unattended on Qt's offscreen platform: it shows the welcome page (or, on a refused
// system, the refusal window), writes a screenshot of it, says where, and ends.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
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

void Capture(QWidget& view, const QString& name, const char* what) {
  const QString path = ScreenshotFolder() + QLatin1Char('/') + name;
  if (velnari::SaveScreenshot(view, path)) {
    std::cout << what << ": screenshot written to " << path.toStdString() << std::endl;
  } else {
    std::cerr << what << ": the screenshot could not be written to " << path.toStdString() << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool unattended = !HasDisplay();
  if (unattended) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QRV_Velnari"));

  velnari::TPlatform platform = velnari::MakeLinuxPlatform();
  // Inside the GUI the logic's timers and sockets run on Qt's loop.
  platform.Loop = std::make_unique<velnari::TQtEventLoop>();
  velnari::TQtWindowHost host;
  if (unattended) {
    host.OnUnattendedModal = [](velnari::TWindowModel& window, velnari::TWindowView& view) {
      Capture(view, QString::fromStdString(window.ClassName()) + QStringLiteral(".png"),
              "Window shown without a display");
    };
  }

  const std::vector<std::string> params(argv, argv + argc);
  velnari::TQRV_Velnari program(platform, &host, params);
  if (!program.Initialize()) return 1;
  program.OnSkinChosen = [&application](const velnari::TSkinChoice& skin) {
    velnari::ApplySkin(application, skin.Active, QString::fromStdString(skin.File));
  };
  program.SetInstanceChannel(velnari::MakeLocalSocketInstance(*platform.Loop));
  program.CreateWindows();
  // A second start handed its words to the running wizard and ends here.
  if (program.Terminated()) return 0;
  if (unattended) {
    if (velnari::TWindowView* view = host.FindView(*program.Wizard())) {
      QApplication::processEvents();
      Capture(*view, QStringLiteral("welcome.png"), "Welcome page");
    }
    std::cout << "No display: the wizard ends here. Run it with a display for the interactive wizard."
              << std::endl;
    return 0;
  }
  return program.Run();
}
