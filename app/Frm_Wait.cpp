/*
 * Builds the wait window with an animated bitmap and a bold message, then starts the animation.
 * The close query defers to the owner's CanClose when one is set. An allowed close frees the
 * window.
 */
#include "app/Frm_Wait.h"

#include "support/TraceLog.h"

namespace velnari {

TFormWait::TFormWait(IWindowHost* host, TLanguageDispatcher* dispatcher)
    : TWindowModel("TFormWait", host), m_Lang(*this, dispatcher) {
  // Keeps a caption already set; only an empty one gets the default.
  SetCaption(Caption().empty() ? "Veuillez patienter" : Caption());
  SetBorderStyle(TBorderStyle::Single);
  SetStayOnTop(true);
  SetCentered(true);
  SetClientSize(269, 55);
  AnimWait.SetBounds({12, 11, 32, 32});
  LAnalyzing.SetBounds({52, 11, 213, 36});
  TFont bold = LAnalyzing.Font();
  bold.Bold = true;
  bold.Size = 7;
  LAnalyzing.SetFont(bold);
  if (LAnalyzing.Caption().empty()) {
    LAnalyzing.SetCaption("Analyse de votre système en cours.\r\nVeuillez patienter...");
  }
  OnActivate = [this] { FormActivate(); };
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
  // Runs last, after the handlers are wired, and starts the 10-column animation with interval 200.
  FormCreate();
}

void TFormWait::FormCreate() {
  Trace().SendMsg("TFormWait - create");
  AnimWait.SetBitmap("AnimWait");
  AnimWait.SetColumns(10);
  AnimWait.SetInterval(200);
  AnimWait.SetActive(true);
}

void TFormWait::FormActivate() { Trace().SendMsg("TFormWait - Activate"); }

// An empty CanClose lets the window close; otherwise its answer decides.
void TFormWait::FormCloseQuery(bool& canClose) { canClose = !CanClose || CanClose(); }

void TFormWait::FormClose(TCloseAction& action) {
  Trace().SendMsg("TFormWait - Close=free");
  // Free, unlike the detail window's hide: a closed wait window cannot be shown again.
  action = TCloseAction::Free;
}

}  // namespace velnari
