// Tracing of the scenario robot. Every operation files its lines under the category "Scenaristique
// Telnet" and gives the caller's category back on the way out; a robot whose CodeSiteSpeak is off
// writes nothing at all, entry and exit lines included.
#pragma once

#include <string>
#include <string_view>

#include "support/TraceLog.h"

namespace velnari {

inline constexpr std::string_view ScenarTraceCategory = "Scenaristique Telnet";

class TScenarTraceScope {
 public:
  // The name must outlive the scope: routine names are literals.
  TScenarTraceScope(bool speak, std::string_view name);
  ~TScenarTraceScope();
  TScenarTraceScope(const TScenarTraceScope&) = delete;
  TScenarTraceScope& operator=(const TScenarTraceScope&) = delete;

 private:
  bool m_Speak;
  std::string_view m_Name;
  std::string m_CallerCategory;
};

// The robot's trace calls: they cost one test when the robot is silent.
class TScenarSpeaker {
 public:
  bool Speak() const { return m_Speak; }
  void SetSpeak(bool speak) { m_Speak = speak; }

  template <class... A>
  void Msg(const A&... parts) const {
    if (m_Speak) Trace().SendMsg(parts...);
  }
  template <class... A>
  void Warning(const A&... parts) const {
    if (m_Speak) Trace().SendWarning(parts...);
  }
  template <class... A>
  void Error(const A&... parts) const {
    if (m_Speak) Trace().SendError(parts...);
  }
  TScenarTraceScope Scope(std::string_view name) const { return TScenarTraceScope(m_Speak, name); }

 private:
  bool m_Speak = true;
};

}  // namespace velnari
