// The scenario linter on arbitrary text: no crash, and every finding says something.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "robot/ScenarLint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const velnari::TLintFinding& finding : velnari::LintScenario(text)) {
    if (finding.Message.empty()) std::abort();
    (void)velnari::FormatLintFinding(finding);
  }
  return 0;
}
