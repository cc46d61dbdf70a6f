#include "app/WindowLanguage.h"

#include "data/BuiltInData.h"
#include "support/LangReplacementFile.h"
#include "support/TraceLog.h"

namespace velnari {

TWindowLanguage::TWindowLanguage(TWindowModel& window, TLanguageDispatcher* dispatcher)
    : m_Module(window.ClassName()), m_Dispatcher(dispatcher) {
  m_Module.LoadTranslationData(BuiltInTranslationData(window.ClassName()));
  // The replacement file is loaded while the wizard window is created, before the small windows
  // exist: each of them takes its own entries from the file the dispatcher recorded.
  if (m_Dispatcher && !m_Dispatcher->FileName().empty()) LoadReplacementFile(m_Dispatcher->FileName());
  m_Module.SetTarget(&window);
  if (m_Dispatcher) m_Dispatcher->Link(m_Module);
  m_Module.SetActiveLanguage(m_Dispatcher ? m_Dispatcher->ActiveLanguage() : 1);
}

TWindowLanguage::~TWindowLanguage() {
  if (m_Dispatcher) m_Dispatcher->Unlink(m_Module);
  m_Module.SetTarget(nullptr);
}

void TWindowLanguage::LoadReplacementFile(const std::string& path) {
  TLangReplacement replacement;
  std::string why;
  if (!ReadLangReplacementFile(path, replacement, why)) {
    // The file was read once already; if it went away or changed since, the built-in data stays.
    Trace().SendError("Replacement file rejected : ", path, " : ", why);
    return;
  }
  ApplyLangReplacement(m_Module, replacement);
}

}  // namespace velnari
