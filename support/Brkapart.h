// Splits a text at a separator into a list of pieces, and joins such a list back.
//
// Used to cut registry value paths at their backslashes and address lists at their separators.
#pragma once

#include <string>
#include <vector>

namespace velnari {

class TBrkApart {
 public:
  const std::string& BaseString() const { return m_BaseString; }
  void SetBaseString(std::string text) { m_BaseString = std::move(text); }
  // One or more characters. An empty separator never matches: the whole text is one piece.
  const std::string& BreakString() const { return m_BreakString; }
  void SetBreakString(std::string separator) { m_BreakString = std::move(separator); }
  // Off: the separator is found without regard to the letter case of A to Z.
  bool CaseSensitive() const { return m_CaseSensitive; }
  void SetCaseSensitive(bool caseSensitive) { m_CaseSensitive = caseSensitive; }
  // Whether empty pieces (two separators in a row, one at either end) go into the list.
  bool AllowEmptyString() const { return m_AllowEmptyString; }
  void SetAllowEmptyString(bool allow) { m_AllowEmptyString = allow; }

  std::vector<std::string>& StringList() { return m_StringList; }
  const std::vector<std::string>& StringList() const { return m_StringList; }

  // Replaces StringList with the pieces of BaseString.
  void BreakApart();
  // The inverse: BaseString becomes the pieces of StringList joined with BreakString; empty
  // pieces are skipped unless AllowEmptyString is on.
  void JoinTogether();

 private:
  std::string m_BaseString;
  std::string m_BreakString;
  bool m_CaseSensitive = false;
  bool m_AllowEmptyString = false;
  std::vector<std::string> m_StringList;
};

}  // namespace velnari
