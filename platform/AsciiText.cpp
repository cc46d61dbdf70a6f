/*
 * Whole-text forms of the A-to-Z case folding, and trimming that narrows a view over the caller's
 * text without copying it.
 */
#include "platform/AsciiText.h"

namespace velnari {

std::string AsciiLowerText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiLower(c);
  return result;
}

std::string AsciiUpperText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  // An all-blank text ends with begin equal to end, giving an empty view.
  return text.substr(begin, end - begin);
}

}  // namespace velnari
