#include "app/WindowLanguage.h"

#include "data/BuiltInData.h"

namespace velnari {

TWindowLanguage::TWindowLanguage(TWindowModel& window, TLanguageDispatcher* dispatcher)
    : m_Module(window.ClassName()), m_Dispatcher(dispatcher) {
  m_Module.LoadTranslationData(BuiltInTranslationData(window.ClassName()));
  m_Module.SetTarget(&window);
  if (m_Dispatcher) m_Dispatcher->Link(m_Module);
  m_Module.SetActiveLanguage(m_Dispatcher ? m_Dispatcher->ActiveLanguage() : 1);
}

TWindowLanguage::~TWindowLanguage() {
  if (m_Dispatcher) m_Dispatcher->Unlink(m_Module);
  m_Module.SetTarget(nullptr);
}

}  // namespace velnari
