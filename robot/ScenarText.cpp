/*
 * SameText delegates to the language module's switch comparison. ContainsText searches with an
 * ASCII letter-case fold on each byte, and FindPrompt tries each trimmed prompt in list order.
 */
#include "robot/ScenarText.h"

#include <algorithm>

#include "support/LanguageModule.h"

namespace velnari {

namespace {

bool SameLetter(char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }

}  // namespace

// The comparison of the language module's switches and the ini's names.
bool SameText(std::string_view a, std::string_view b) { return SwitchIs(a, b); }

bool ContainsText(std::string_view haystack, std::string_view needle) {
  // An empty needle is never found, so a prompt that trims to nothing matches no answer.
  if (needle.empty() || needle.size() > haystack.size()) return false;
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), SameLetter) !=
         haystack.end();
}

int FindPrompt(const std::vector<std::string>& prompts, std::string_view answer) {
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    if (ContainsText(answer, TrimBlanks(prompts[i]))) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace velnari
