// Text comparisons of the scenario robot. Scenario keys, actions and prompts compare without
// regard to the letter case of A to Z; other bytes (the router's accented output, UTF-8 text of
// the scenario) compare exactly, so a match never depends on the machine's locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiText.h"

namespace velnari {

bool SameText(std::string_view a, std::string_view b);
// True when `needle` occurs in `haystack`; an empty needle occurs nowhere.
bool ContainsText(std::string_view haystack, std::string_view needle);
// The index of the first prompt of the list that, trimmed, occurs in the answer (the first in
// list order wins, wherever it stands); -1 when none does.
int FindPrompt(const std::vector<std::string>& prompts, std::string_view answer);

}  // namespace velnari
