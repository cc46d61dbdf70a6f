// The wait window shown during long operations (interface search, release and renew, terminal
// restart). Its owner decides when it may close: the user cannot close it.
#pragma once

#include <functional>

#include "app/WindowLanguage.h"
#include "support/WindowModel.h"

namespace velnari {

class TFormWait : public TWindowModel {
 public:
  TFormWait(IWindowHost* host, TLanguageDispatcher* dispatcher);

  TAnimatedBitmap AnimWait{*this, "AnimWait"};
  TLabel LAnalyzing{*this, "LAnalyzing"};

  // Asked by the close query; without it the window closes freely.
  std::function<bool()> CanClose;

 private:
  void FormCreate();
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  void FormClose(TCloseAction& action);

  TWindowLanguage m_Lang;
};

}  // namespace velnari
