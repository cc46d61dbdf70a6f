/*
 * Builds the support window's fixed layout and wires its OK button, activation and close.
 * Terminate_App_Bad_OS is the start-up path: it loads the error texts into this window's own
 * module, turns them into the refusal title and HTML text, hides the banner and shows the window
 * modally; OK then sets mrOk and closes it.
 */
#include "app/frm_support.h"

#include "app/InitApp.h"
#include "support/TraceLog.h"

namespace velnari {

TFormSupport::TFormSupport(IWindowHost* host, TLanguageDispatcher* dispatcher)
    : TWindowModel("TFormSupport", host), m_Lang(*this, dispatcher) {
  // m_Lang is built before this body runs, so a caption its module already set is kept.
  if (Caption().empty()) SetCaption("Support Technique");
  SetBorderStyle(TBorderStyle::Single);
  SetStayOnTop(true);
  SetCentered(true);
  SetClientSize(403, 199);
  FormSupport_BandoVmini.SetBounds({0, 0, 96, 199});
  TextHTML_Support.SetBounds({108, 12, 283, 140});
  BOk.SetBounds({316, 162, 75, 25});
  if (BOk.Caption().empty()) BOk.SetCaption("OK");
  BOk.OnClick = [this] { BOkClick(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [](TCloseAction& action) { action = TCloseAction::Free; };
  FormCreate();
}

void TFormSupport::FormCreate() { BOk.SetGlyph("BOK"); }

void TFormSupport::FormActivate() { FormSupport_BandoVmini.SetBitmap("BandoVMini"); }

void TFormSupport::BOkClick() {
  // The category is swapped to SUPPORT for this one trace, then restored for the traces that
  // follow.
  TTraceLog& trace = Trace();
  const std::string category = trace.Category();
  trace.SetCategory("SUPPORT");
  trace.SendMsg("FormSupport - BOkClick");
  trace.SetCategory(category);
  SetModalResult(mrOk);
  Close();
}

void TFormSupport::Terminate_App_Bad_OS(const std::string& exePath) {
  InitLanguage_Error(m_Lang.Module(), exePath);
  const TBadOSMessage message = BadOSMessage(m_Lang.Module());
  TextHTML_Support.Clear();
  TextHTML_Support.Add(message.HtmlText);
  FormSupport_BandoVmini.Hide();
  SetCaption(message.Title);
  ShowModal();
}

}  // namespace velnari
