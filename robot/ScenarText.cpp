#include "robot/ScenarText.h"

#include <algorithm>

#include "support/LanguageModule.h"

namespace velnari {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetter(char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// The comparison of the language module's switches and the ini's names.
bool SameText(std::string_view a, std::string_view b) { return SwitchIs(a, b); }

bool ContainsText(std::string_view haystack, std::string_view needle) {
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
