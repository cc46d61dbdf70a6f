// The splash window: one borderless picture shown at the first activation of the wizard.
#pragma once

#include "support/WindowModel.h"

namespace velnari {

class TSplashScreen : public TWindowModel {
 public:
  explicit TSplashScreen(IWindowHost* host);

  TImage Image1{*this, "Image1"};
  TLabel Label1{*this, "Label1", &Image1};

  // Shows the splash on top of everything at once; the label on the picture is hidden.
  void Activate_Splash();
};

}  // namespace velnari
