/*
 * Construction switches the trace category to the robot's and the destructor restores the
 * caller's; entry and exit lines are written only when speaking.
 */
#include "robot/ScenarTrace.h"

namespace velnari {

TScenarTraceScope::TScenarTraceScope(bool speak, std::string_view name)
    : m_Speak(speak), m_Name(name), m_CallerCategory(Trace().Category()) {
  Trace().SetCategory(std::string(ScenarTraceCategory));
  if (m_Speak) Trace().EnterMethod(m_Name);
}

TScenarTraceScope::~TScenarTraceScope() {
  if (m_Speak) Trace().ExitMethod(m_Name);
  Trace().SetCategory(std::move(m_CallerCategory));
}

}  // namespace velnari
