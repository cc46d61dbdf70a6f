/*
 * Text helpers for the adapter code: blank trimming into a new string, and ASCII upper-casing.
 */
#include "adapters/AdapterCommon.h"

namespace velnari {

namespace {

// Only a to z change; every other byte stays.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string TrimText(std::string_view text) { return std::string(TrimBlanks(text)); }

std::string AsciiUpperText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Upper(c);
  return result;
}

}  // namespace velnari
