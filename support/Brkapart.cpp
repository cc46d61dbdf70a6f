#include "support/Brkapart.h"

#include "platform/AsciiText.h"

namespace velnari {

void TBrkApart::BreakApart() {
  m_StringList.clear();
  // Lower-casing only A to Z keeps every byte where it was, so positions found in the lowered
  // copy are positions in the original text, UTF-8 sequences included.
  const std::string haystack = m_CaseSensitive ? m_BaseString : AsciiLowerText(m_BaseString);
  const std::string needle = m_CaseSensitive ? m_BreakString : AsciiLowerText(m_BreakString);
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
