// Text comparisons of the scenario robot. Scenario keys, actions and prompts compare without
// regard to the letter case of A to Z; other bytes (the router's accented output, UTF-8 text of
// the scenario) compare exactly, so a match never depends on the machine's locale.
#pragma once

#include <string>
#include <string_view>

namespace velnari {

// The text without the blanks and control characters at either end.
std::string_view TrimBlanks(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
// True when `needle` occurs in `haystack`; an empty needle occurs nowhere.
bool ContainsText(std::string_view haystack, std::string_view needle);

}  // namespace velnari
