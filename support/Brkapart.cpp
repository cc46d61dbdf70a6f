#include "support/Brkapart.h"

#include <algorithm>
#include <cctype>

namespace velnari {

namespace {

// Lower-casing only A to Z keeps every byte where it was, so positions found in the lowered copy
// are positions in the original text, UTF-8 sequences included.
std::string AsciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

}  // namespace

void TBrkApart::BreakApart() {
  m_StringList.clear();
  const std::string haystack = m_CaseSensitive ? m_BaseString : AsciiLower(m_BaseString);
  const std::string needle = m_CaseSensitive ? m_BreakString : AsciiLower(m_BreakString);
  std::size_t start = 0;
  for (;;) {
    const std::size_t found =
        needle.empty() ? std::string::npos : haystack.find(needle, start);
    const std::size_t end = found == std::string::npos ? m_BaseString.size() : found;
    if (end > start || m_AllowEmptyString) {
      m_StringList.push_back(m_BaseString.substr(start, end - start));
    }
    if (found == std::string::npos) break;
    start = found + needle.size();
  }
}

void TBrkApart::JoinTogether() {
  std::string joined;
  bool first = true;
  for (const std::string& piece : m_StringList) {
    if (piece.empty() && !m_AllowEmptyString) continue;
    if (!first) joined += m_BreakString;
    joined += piece;
    first = false;
  }
  m_BaseString = std::move(joined);
}

}  // namespace velnari
