// Byte-wise text helpers shared by every layer. Letter case is folded for A to Z only, so a
// comparison never depends on the machine's locale and UTF-8 or Windows-1252 bytes pass through
// untouched, each keeping its position.
#pragma once

#include <string>
#include <string_view>

namespace velnari {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiLowerText(std::string_view text);
std::string AsciiUpperText(std::string_view text);

// The text without the blanks and control characters (every byte up to the space) at either end.
std::string_view TrimBlanks(std::string_view text);
// The same, as a text of its own.
inline std::string TrimText(std::string_view text) { return std::string(TrimBlanks(text)); }

}  // namespace velnari
