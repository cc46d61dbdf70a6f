/*
 * Builds the splash as a borderless, centred, always-on-top 522x462 picture with a caption near
 * its bottom; Activate_Splash hides that caption, then shows and repaints the window.
 */
#include "app/SplashIt.h"

namespace velnari {

TSplashScreen::TSplashScreen(IWindowHost* host) : TWindowModel("TSplashScreen", host) {
  SetBorderStyle(TBorderStyle::None);
  SetStayOnTop(true);
  SetCentered(true);
  SetClientSize(522, 462);
  Image1.SetBounds({0, 0, 522, 462});
  Image1.SetBitmap("Splash");
  Label1.SetBounds({16, 430, 490, 20});
  Label1.SetCaption("Chargement...");
}

void TSplashScreen::Activate_Splash() {
  Label1.Hide();
  SetStayOnTop(true);
  Show();
  Repaint();
}

}  // namespace velnari
