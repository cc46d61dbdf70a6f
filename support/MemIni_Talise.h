// An ini file held in memory and built from a text rather than read from a file: how the robot
// reads its scenarios.
//
// Loading trims every line, skips empty lines and lines beginning with ";", starts a section at a
// line "[ name ]" (the name trimmed), and stores every other line in the current section: a line
// with "=" as "name=value" with both sides trimmed (split at the first "="), a line without one as
// it stands. Lines before the first section are dropped. Section and value names are found without
// regard to the letter case of A to Z. A section that appears twice is one section: the lines of
// the second are added to the first, so nothing written under either is lost. When a name appears
// twice in a section, the first line wins.
//
// The copy in memory can be written (WriteString); the text it came from never is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnari {

class TMemIni_Talise {
 public:
  TMemIni_Talise() = default;
  // Lines end at CR LF, CR or LF.
  explicit TMemIni_Talise(std::string_view text);

  // Replaces everything held with the content of `text`.
  void SetText(std::string_view text);

  // The value, or `defaultValue` when the section or the name does not exist.
  std::string ReadString(std::string_view section, std::string_view name,
                         const std::string& defaultValue) const;
  // A decimal integer, optionally signed, with nothing else in the value. `defaultValue` when the
  // section or the name does not exist; std::nullopt when the value exists but is not such an
  // integer (empty, a word, out of the range of int), so a caller can name the faulty key.
  std::optional<int> ReadIntegerStrict(std::string_view section, std::string_view name,
                                       int defaultValue) const;
  // The same, with `defaultValue` for a value that is not an integer as well.
  int ReadInteger(std::string_view section, std::string_view name, int defaultValue) const;

  // Replaces the value of the first line of that name, or appends "name=value" to the section,
  // creating the section at the end when it does not exist. The name and the value are stored
  // trimmed, as loading would have stored them.
  void WriteString(std::string_view section, std::string_view name, std::string_view value);

  // Section names as first written, in order.
  std::vector<std::string> ReadSections() const;
  // The names of the section's "name=value" lines, in order; empty for a missing section.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Every stored line of the section, "name=value" lines and lines without "=" alike, in order.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view name) const;

 private:
  struct TLine {
    bool IsPair = false;
    std::string Name;   // the name of a pair; the whole line otherwise
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TLine> Lines;
  };

  const TSection* FindSection(std::string_view section) const;
  TSection* FindSection(std::string_view section);
  static const TLine* FindLine(const TSection& section, std::string_view name);
  void ParseLine(std::string_view line, TSection*& current);

  std::vector<TSection> m_Sections;
};

}  // namespace velnari
