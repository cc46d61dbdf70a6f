/*
 * Parses a text into named sections of ordered lines held in memory and answers ini-style lookups
 * on them. SetText splits the text into lines, and ParseLine files each line under the current
 * section, which a later header of the same name reopens. Every lookup goes through FindSection
 * and FindLine, which return the first case-insensitive match. WriteString edits only this
 * in-memory copy.
 */
#include "support/MemIni_Talise.h"

#include <charconv>
#include <utility>

#include "platform/AsciiText.h"
#include "support/LanguageModule.h"

namespace velnari {

namespace {

// Section and value names compare as the language module's switches do: A to Z ignoring case.
bool SameName(std::string_view a, std::string_view b) { return SwitchIs(a, b); }

// Accepts an optional "+" or "-" followed by decimal digits and nothing else: "+5" gives 5 and
// "-5" gives -5, while "+-1", "", " 5", "5x" and values outside int give nothing.
std::optional<int> ParseInteger(std::string_view text) {
  // from_chars takes a leading "-" but not a "+"; "+-1" must still be refused.
  std::string_view body = text;
  const bool plus = !body.empty() && body.front() == '+';
  if (plus) body.remove_prefix(1);
  if (body.empty() || (plus && body.front() == '-')) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return value;
}

}  // namespace

TMemIni_Talise::TMemIni_Talise(std::string_view text) { SetText(text); }

void TMemIni_Talise::SetText(std::string_view text) {
  m_Sections.clear();
  TSection* current = nullptr;
  std::size_t start = 0;
  // The test uses <= so that the piece after the last line break is parsed too; when the text ends
  // in a break, that piece is empty and ParseLine skips it.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    ParseLine(text.substr(start, end - start), current);
    // A CR directly followed by LF ends a single line, so "a\r\nb" gives two pieces rather than
    // three with an empty one between.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
}

void TMemIni_Talise::ParseLine(std::string_view raw, TSection*& current) {
  const std::string_view line = TrimBlanks(raw);
  if (line.empty() || line.front() == ';') return;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    const std::string_view name = TrimBlanks(line.substr(1, line.size() - 2));
    current = FindSection(name);
    if (current == nullptr) {
      m_Sections.push_back(TSection{std::string(name), {}});
      // current is taken from back() after the push_back, since the push may move the stored
      // sections.
      current = &m_Sections.back();
    }
    return;
  }
  if (current == nullptr) return;
  // Only the first "=" splits the line, so "a = b=c" stores the name "a" and the value "b=c".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    // A line without "=" keeps the whole trimmed line as its name; FindLine and ReadSection skip
    // it because IsPair is false, and only ReadSectionValues returns it.
    current->Lines.push_back(TLine{false, std::string(line), {}});
  } else {
    current->Lines.push_back(TLine{true, std::string(TrimBlanks(line.substr(0, equals))),
                                   std::string(TrimBlanks(line.substr(equals + 1)))});
  }
}

const TMemIni_Talise::TSection* TMemIni_Talise::FindSection(std::string_view section) const {
  for (const TSection& candidate : m_Sections) {
    if (SameName(candidate.Name, section)) return &candidate;
  }
  return nullptr;
}

TMemIni_Talise::TSection* TMemIni_Talise::FindSection(std::string_view section) {
  // The mutable lookup reuses the const one, casting away const on a section this object owns.
  return const_cast<TSection*>(std::as_const(*this).FindSection(section));
}

const TMemIni_Talise::TLine* TMemIni_Talise::FindLine(const TSection& section,
                                                      std::string_view name) {
  for (const TLine& line : section.Lines) {
    // The first matching pair wins, so a duplicate name later in the section is never read, and
    // WriteString changes only that first line.
    if (line.IsPair && SameName(line.Name, name)) return &line;
  }
  return nullptr;
}

std::string TMemIni_Talise::ReadString(std::string_view section, std::string_view name,
                                       const std::string& defaultValue) const {
  const TSection* found = FindSection(section);
  const TLine* line = found ? FindLine(*found, name) : nullptr;
  return line ? line->Value : defaultValue;
}

std::optional<int> TMemIni_Talise::ReadIntegerStrict(std::string_view section,
                                                     std::string_view name,
                                                     int defaultValue) const {
  const TSection* found = FindSection(section);
  const TLine* line = found ? FindLine(*found, name) : nullptr;
  // With a default of 7, a missing key gives 7 while a stored "abc" gives nullopt, which
  // ReadInteger then turns into 7.
  if (line == nullptr) return defaultValue;
  return ParseInteger(line->Value);
}

int TMemIni_Talise::ReadInteger(std::string_view section, std::string_view name,
                                int defaultValue) const {
  return ReadIntegerStrict(section, name, defaultValue).value_or(defaultValue);
}

void TMemIni_Talise::WriteString(std::string_view section, std::string_view name,
                                 std::string_view value) {
  // The section name is trimmed before the lookup, as loading trims header names, so " Setup "
  // finds the section "Setup".
  TSection* target = FindSection(TrimBlanks(section));
  if (target == nullptr) {
    m_Sections.push_back(TSection{std::string(TrimBlanks(section)), {}});
    target = &m_Sections.back();
  }
  const std::string_view cleanName = TrimBlanks(name);
  for (TLine& line : target->Lines) {
    if (line.IsPair && SameName(line.Name, cleanName)) {
      line.Value = std::string(TrimBlanks(value));
      return;
    }
  }
  target->Lines.push_back(TLine{true, std::string(cleanName), std::string(TrimBlanks(value))});
}

std::vector<std::string> TMemIni_Talise::ReadSections() const {
  std::vector<std::string> names;
  names.reserve(m_Sections.size());
  for (const TSection& section : m_Sections) names.push_back(section.Name);
  return names;
}

std::vector<std::string> TMemIni_Talise::ReadSection(std::string_view section) const {
  std::vector<std::string> names;
  if (const TSection* found = FindSection(section)) {
    for (const TLine& line : found->Lines) {
      if (line.IsPair) names.push_back(line.Name);
    }
  }
  return names;
}

std::vector<std::string> TMemIni_Talise::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> lines;
  if (const TSection* found = FindSection(section)) {
    for (const TLine& line : found->Lines) {
      // Pairs are rebuilt from their trimmed parts, so "a = b" reads back as "a=b"; other lines
      // come back as stored.
      lines.push_back(line.IsPair ? line.Name + "=" + line.Value : line.Name);
    }
  }
  return lines;
}

bool TMemIni_Talise::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool TMemIni_Talise::ValueExists(std::string_view section, std::string_view name) const {
  const TSection* found = FindSection(section);
  return found != nullptr && FindLine(*found, name) != nullptr;
}

}  // namespace velnari
