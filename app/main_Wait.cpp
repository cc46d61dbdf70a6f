// The wait window, shown by the wizard during its long operations.
#include "app/main.h"
#include "support/TraceLog.h"

namespace velnari {

void TFormWZ::AffichageFormwait(const std::string& textKey) {
  TTraceMethod method("TFormWZ.AffichageFormwait");
  if (!m_FormWait) {
    Trace().SendMsg("Creation de la fenetre wait");
    CanCloseWait = false;
    m_FormWait = std::make_unique<TFormWait>(Host(), &m_Dispatcher);
    m_FormWait->CanClose = [this] { return CanCloseWait; };
    m_FormWait->SetStayOnTop(true);
  }
  m_FormWait->LAnalyzing.SetCaption(LangModule().GetText(textKey));
  m_FormWait->AnimWait.SetColumns(10);
  m_FormWait->Show();
}

void TFormWZ::FinAffichageFormwait() {
  TTraceMethod method("TFormWZ.FinAffichageFormwait");
  if (m_FormWait) {
    CanCloseWait = true;
    m_FormWait->Close();
    m_FormWait.reset();
  }
  // Nothing was remembered before the first activation: there is no size to go back to.
  if (m_SavedWidth > 0 && m_SavedHeight > 0) SetSize(m_SavedWidth, m_SavedHeight);
}

}  // namespace velnari
