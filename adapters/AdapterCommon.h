// Small helpers shared by the adapter code: the text comparisons the system's lists and registry
// are matched with, and trace scopes that a component's speak switch can silence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/AsciiText.h"
#include "robot/ScenarText.h"
#include "support/TraceLog.h"

namespace velnari {

// TrimText and AsciiUpperText come from platform/AsciiText.h; SameText and ContainsText, the
// comparisons without regard to letter case, are the robot's.

// A routine's entry and exit lines, written only when its component speaks.
class TSpeakMethod {
 public:
  TSpeakMethod(bool speak, std::string_view name) {
    if (speak) m_Method.emplace(name);
  }

 private:
  std::optional<TTraceMethod> m_Method;
};

}  // namespace velnari
