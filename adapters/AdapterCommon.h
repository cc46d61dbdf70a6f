// Small helpers shared by the adapter code: the text comparisons the system's lists and registry
// are matched with, and trace scopes that a component's speak switch can silence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/TraceLog.h"

namespace velnari {

// Without the blanks and control characters at both ends.
std::string TrimText(std::string_view text);
// A to Z lowered or raised, every other byte kept (so UTF-8 passes through untouched).
std::string AsciiLowerText(std::string_view text);
std::string AsciiUpperText(std::string_view text);
// Equal without regard to the letter case of A to Z.
bool SameText(std::string_view a, std::string_view b);
// Whether `text` holds `part` without regard to letter case.
bool ContainsText(std::string_view text, std::string_view part);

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
