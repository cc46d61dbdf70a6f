/*
 * Holds a window's translation data: twelve fixed sections of delimiter-separated lines, with keys
 * compared by ASCII-fast case folding and Windows-1252 converted to and from UTF-8.
 * LoadTranslationData splits raw bytes into sections and decodes them, and RebuildIndex sorts the
 * stStrings lines so that GetText can binary-search them. Apply pushes the active language's field
 * of the applied sections to m_Target. TLanguageDispatcher keeps non-owning pointers to modules:
 * it forwards language changes and merges a replacement file into every linked module before
 * applying it. LangModule returns the module set with SetLangModule, or a built-in default.
 */
#include "support/LanguageModule.h"

#include <algorithm>
#include <filesystem>

#include "platform/SystemInfo.h"
#include "support/LangReplacementFile.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// The position of each name is its section number: LangSectionName, LangSectionNamed, the binary
// replacement form and the section headers of translation data all rely on this order.
constexpr std::array<std::string_view, LangSectionCount> kSectionNames = {
    "stCaptions",     "stHints",        "stDisplayLabels", "stFonts",
    "stMultiLines",   "stDlgsCaptions", "stStrings",       "stOtherStrings",
    "stLocales",      "stCollections",  "stCharSets",      "stListView_TreeView_Items",
};

// The sections a module applies to its window; stStrings is read through GetText only, and the
// display labels, dialog captions, locales and list items have nothing to set in this program.
constexpr std::array<TLangSection, 7> kAppliedSections = {
    TLangSection::stCaptions,     TLangSection::stHints,       TLangSection::stFonts,
    TLangSection::stMultiLines,   TLangSection::stOtherStrings, TLangSection::stCollections,
    TLangSection::stCharSets,
};

// Translation data is split on CRLF, so line breaks inside an entry are stored as these two bytes
// and restored by Unescape.
constexpr char kEscapedCR = '\x19';
constexpr char kEscapedLF = '\x1A';

// The characters 0x80 to 0x9F of Windows-1252. The five undefined places keep their own number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Every byte outside 0x80–0x9F maps to the code point of the same number.
char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

// Anything with no byte in the code page gives nullopt, and callers decide whether to fail or
// substitute.
std::optional<unsigned char> CodePointToCp1252(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == code) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Writes one character as UTF-8. U+00E9 gives 0xC0|0x03 = C3, then 0x80|0x29 = A9.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    // Every character of the code page lies below U+10000.
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Decodes one UTF-8 character at `at`, advancing past it. Overlong forms, surrogates and values
// past U+10FFFF are invalid: the result is then empty and one byte is consumed.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& at) {
  // Requires at < text.size(); every caller loops only while bytes remain.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  int length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it is
    // invalid.
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    ++at;
    return std::nullopt;
  }
  // A sequence cut short by the end of the text is invalid and consumes only its lead byte.
  if (at + static_cast<size_t>(length) > text.size()) {
    ++at;
    return std::nullopt;
  }
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
    // A missing continuation byte stops decoding here; the next call starts again at the byte
    // after the lead.
    if ((next & 0xC0) != 0x80) {
      ++at;
      return std::nullopt;
    }
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++at;
    return std::nullopt;
  }
  at += static_cast<size_t>(length);
  return code;
}

// The letter-case folding of the key order: A to Z, the accented capitals of Latin-1 and the
// three capitals Windows-1252 adds (Š, Œ, Ž, Ÿ).
char32_t FoldCase(char32_t code) {
  // Folds to lowercase, so "A" and "a" compare equal.
  if (code >= 'A' && code <= 'Z') return code + 0x20;
  // 0xD7 (×) lies inside the capitals' range but has no lowercase partner, so it is excluded.
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;
  switch (code) {
    case 0x0160: return 0x0161;
    case 0x0152: return 0x0153;
    case 0x017D: return 0x017E;
    case 0x0178: return 0x00FF;
    default: return code;
  }
}

// One step of the key order: the folded character, or, for a byte that is not UTF-8, a value
// above every character so that such keys still have a fixed place.
char32_t NextKeyUnit(std::string_view text, size_t& at) {
  // The start is saved because DecodeUtf8 has already advanced past the bad byte when it fails.
  const size_t start = at;
  if (auto code = DecodeUtf8(text, at)) return FoldCase(*code);
  // 0x110000 lies above U+10FFFF, the largest decoded value, so invalid bytes sort after every
  // character and differ by their byte value.
  return 0x110000 + static_cast<unsigned char>(text[start]);
}

// The sequence of key units that LangCompareKeys compares, once and for all.
std::u32string FoldKey(std::string_view key) {
  // Used by the index and by GetText, so both sides compare the same folded units as
  // LangCompareKeys does.
  std::u32string folded;
  folded.reserve(key.size());
  size_t at = 0;
  while (at < key.size()) folded.push_back(NextKeyUnit(key, at));
  return folded;
}

std::string Unescape(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    if (c == kEscapedCR) c = '\r';
    else if (c == kEscapedLF) c = '\n';
  }
  return out;
}

std::string Escape(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    if (c == '\r') c = kEscapedCR;
    else if (c == '\n') c = kEscapedLF;
  }
  return out;
}

// A static empty list, so Entries can return a reference even for an out-of-range section.
const std::vector<std::string>& NoEntries() {
  static const std::vector<std::string> empty;
  return empty;
}

// A function-local static pointer that SetLangModule sets and LangModule reads; it does not own
// the module.
TLanguageModule*& CurrentLangModule() {
  static TLanguageModule* current = nullptr;
  return current;
}

}  // namespace

// An out-of-range section gives an empty name instead of reading past the table.
std::string_view LangSectionName(TLangSection section) {
  const auto index = static_cast<size_t>(section);
  return index < kSectionNames.size() ? kSectionNames[index] : std::string_view();
}

std::optional<TLangSection> LangSectionNamed(std::string_view name) {
  for (size_t i = 0; i < kSectionNames.size(); ++i) {
    // Matched ignoring ASCII case, so "STSTRINGS" names stStrings.
    if (SwitchIs(name, kSectionNames[i])) return static_cast<TLangSection>(i);
  }
  return std::nullopt;
}

// Compares keys folded character by character. When one key is a prefix of the other, the shorter
// sorts first, so "Ab" < "abc" and "ABC" == "abc".
int LangCompareKeys(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto p = static_cast<unsigned char>(a[i]);
    const auto q = static_cast<unsigned char>(b[j]);
    char32_t x = 0;
    char32_t y = 0;
    // The shortcut applies only when both bytes are ASCII. Any other pair goes through
    // NextKeyUnit, which gives the same units that FoldKey would.
    if ((p | q) < 0x80) {
      // Keys are ASCII in practice: no decoding for them.
      x = FoldCase(p), y = FoldCase(q), ++i, ++j;
    } else {
      x = NextKeyUnit(a, i), y = NextKeyUnit(b, j);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// The ".sib" file wins when both exist. Filesystem errors count as "not there", so Found stays at
// its default when neither file is present.
TLangReplacementSearch FindLangReplacementFile(const std::string& exePath) {
  TLangReplacementSearch search;
  search.SibPath = SiblingFilePath(exePath, ".sib");
  search.SilPath = SiblingFilePath(exePath, ".sil");
  std::error_code ignored;
  if (std::filesystem::is_regular_file(search.SibPath, ignored)) {
    search.Found = search.SibPath;
  } else if (std::filesystem::is_regular_file(search.SilPath, ignored)) {
    search.Found = search.SilPath;
  }
  return search;
}

bool SwitchIs(std::string_view value, std::string_view literal) {
  // The lengths must match in bytes; only ASCII letters compare without case, so "É" and "é"
  // differ.
  if (value.size() != literal.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    const auto a = static_cast<unsigned char>(value[i]);
    const auto b = static_cast<unsigned char>(literal[i]);
    if (a == b) continue;
    const auto lowerA = (a >= 'A' && a <= 'Z') ? a + 0x20 : a;
    const auto lowerB = (b >= 'A' && b <= 'Z') ? b + 0x20 : b;
    if (lowerA != lowerB) return false;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // The reserve allows for some growth, since bytes at or above 0x80 take two or three bytes in
  // UTF-8.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

// Stops at the first byte that is not valid UTF-8 or has no Windows-1252 form, storing that byte's
// offset when badOffset is given. `out` then holds only the part converted so far.
bool TryUtf8ToCp1252(std::string_view text, std::string& out, size_t* badOffset) {
  out.clear();
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = at;
    const auto code = DecodeUtf8(text, at);
    const auto byte = code ? CodePointToCp1252(*code) : std::nullopt;
    if (!byte) {
      if (badOffset) *badOffset = start;
      return false;
    }
    out.push_back(static_cast<char>(*byte));
  }
  return true;
}

// The lossy variant: each character that cannot be converted becomes one '?'. An invalid byte is
// consumed alone, so each such byte gives its own '?'.
std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const auto code = DecodeUtf8(text, at);
    const auto byte = code ? CodePointToCp1252(*code) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// TLanguageModule

TLanguageModule::TLanguageModule(std::string name) : m_Name(std::move(name)) {}

// Replaces all content. Lines end at CRLF, and a last line without one is still read. A line
// naming a section, in any ASCII case, starts it, and a repeated header discards that section's
// earlier lines. Lines before the first header are ignored.
void TLanguageModule::LoadTranslationData(std::string_view bytes) {
  for (auto& section : m_Sections) section.clear();
  m_Present.fill(false);
  std::vector<std::string>* current = nullptr;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find("\r\n", from);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 2;
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(from, end - from);
    from = next;
    if (const auto section = LangSectionNamed(line)) {
      const auto index = static_cast<size_t>(*section);
      current = &m_Sections[index];
      current->clear();
      m_Present[index] = true;
    } else if (current) {
      // Stored in UTF-8 with real line breaks, the form that Field and the replacement code work
      // on.
      current->push_back(Cp1252ToUtf8(Unescape(line)));
    }
  }
  RebuildIndex();
}

// Writes only present sections, in section-number order, each header followed by its lines.
// Characters outside Windows-1252 become '?'.
std::string TLanguageModule::WriteTranslationData() const {
  std::string out;
  for (size_t i = 0; i < m_Sections.size(); ++i) {
    if (!m_Present[i]) continue;
    out.append(kSectionNames[i]);
    out.append("\r\n");
    for (const std::string& line : m_Sections[i]) {
      out.append(Utf8ToCp1252(Escape(line)));
      out.append("\r\n");
    }
  }
  return out;
}

std::string TLanguageModule::GetText(std::string_view key) const {
  // The index is sorted by folded key, so a binary search with the same folding finds keys
  // regardless of case.
  const std::u32string folded = FoldKey(key);
  const auto found = std::lower_bound(
      m_Index.begin(), m_Index.end(), folded,
      [](const TIndexRecord& record, const std::u32string& k) { return record.Folded < k; });
  if (found == m_Index.end() || found->Folded != folded) return {};
  const auto language = static_cast<size_t>(m_ActiveLanguage);
  // Languages are numbered from 1; 0, a negative value or one past m_LanguageCount gives an empty
  // text, just like a missing key.
  if (language < 1 || language > found->Values.size()) return {};
  return found->Values[language - 1];
}

const std::vector<std::string>& TLanguageModule::Entries(TLangSection section) const {
  const auto index = static_cast<size_t>(section);
  return index < m_Sections.size() ? m_Sections[index] : NoEntries();
}

bool TLanguageModule::HasSection(TLangSection section) const {
  const auto index = static_cast<size_t>(section);
  return index < m_Present.size() && m_Present[index];
}

// An out-of-range section is ignored. Only stStrings is indexed, so only it needs the index
// rebuilt.
void TLanguageModule::ReplaceSection(TLangSection section, std::vector<std::string> entries) {
  const auto index = static_cast<size_t>(section);
  if (index >= m_Sections.size()) return;
  m_Sections[index] = std::move(entries);
  m_Present[index] = true;
  if (section == TLangSection::stStrings) RebuildIndex();
}

// Returns field k, with 0 as the key. For "K", D, "V", D (D being LangDelim), k=1 gives "V", k=2
// gives the empty text after the last delimiter, and k=3 finds no delimiter and also gives empty.
std::string TLanguageModule::Field(std::string_view line, int k) {
  if (k < 0) return {};
  size_t from = 0;
  for (int i = 0; i < k; ++i) {
    const size_t delimiter = line.find(LangDelim, from);
    if (delimiter == std::string_view::npos) return {};
    from = delimiter + 1;
  }
  const size_t end = line.find(LangDelim, from);
  return std::string(line.substr(from, end == std::string_view::npos ? line.npos : end - from));
}

// Builds a line that Field reads back: field 0 is the key and field 1 the value, and the trailing
// delimiter closes the value.
std::string TLanguageModule::MakeEntryLine(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + value.size() + 2);
  line.append(key);
  line.push_back(LangDelim);
  line.append(value);
  line.push_back(LangDelim);
  return line;
}

// Applies at once, so the window shows the new language without a separate call.
void TLanguageModule::SetActiveLanguage(int language) {
  m_ActiveLanguage = language;
  Apply();
}

void TLanguageModule::Apply() const {
  // Without a target window there is nothing to set, and the call does nothing.
  if (!m_Target) return;
  for (const TLangSection section : kAppliedSections) {
    for (const std::string& line : Entries(section)) {
      // Each entry is passed as its key and the field of the active language; a line lacking that
      // field passes an empty value.
      m_Target->ApplyLangEntry(section, Field(line, 0), Field(line, m_ActiveLanguage));
    }
  }
}

void TLanguageModule::RebuildIndex() {
  const auto& lines = m_Sections[static_cast<size_t>(TLangSection::stStrings)];
  m_Index.clear();
  m_Index.reserve(lines.size());
  for (const std::string& line : lines) {
    TIndexRecord record;
    record.Key = Field(line, 0);
    record.Folded = FoldKey(record.Key);
    record.Values.reserve(static_cast<size_t>(m_LanguageCount));
    // Fields 1 to m_LanguageCount, so Values[language - 1] in GetText is that language's text.
    for (int language = 1; language <= m_LanguageCount; ++language) {
      record.Values.push_back(Field(line, language));
    }
    m_Index.push_back(std::move(record));
  }
  // Stable, so that of two entries with the same key the first one written is the one found.
  std::stable_sort(m_Index.begin(), m_Index.end(), [](const TIndexRecord& a, const TIndexRecord& b) {
    return a.Folded < b.Folded;
  });
}

// ---------------------------------------------------------------------------------------------
// TLanguageDispatcher

void TLanguageDispatcher::Link(TLanguageModule& module) {
  // Linking the same module twice keeps one pointer, so language changes and replacement files
  // reach it only once.
  if (std::find(m_Modules.begin(), m_Modules.end(), &module) == m_Modules.end()) {
    m_Modules.push_back(&module);
  }
}

void TLanguageDispatcher::Unlink(TLanguageModule& module) {
  // Removes the pointer; the dispatcher never owns or deletes modules.
  std::erase(m_Modules, &module);
}

void TLanguageDispatcher::SetActiveLanguage(int language) {
  m_ActiveLanguage = language;
  for (TLanguageModule* module : m_Modules) module->SetActiveLanguage(language);
}

// A file that fails to read leaves every module untouched. Groups for windows not linked only log
// a warning and are still passed to each module, where ApplyLangReplacement skips them. m_FileName
// changes only on success.
bool TLanguageDispatcher::LoadFromFile(const std::string& path, std::string* error) {
  TTraceMethod method("TLanguageDispatcher - LoadFromFile");
  TLangReplacement replacement;
  std::string why;
  if (!ReadLangReplacementFile(path, replacement, why)) {
    Trace().SendError("Replacement file rejected : ", path, " : ", why);
    if (error) *error = why;
    return false;
  }
  for (const TLangReplacementGroup& group : replacement.Groups) {
    const bool linked = std::any_of(m_Modules.begin(), m_Modules.end(), [&](const TLanguageModule* m) {
      return SwitchIs(m->Name(), group.Module);
    });
    if (!linked) Trace().SendWarning("Replacement entries for no linked window : ", group.Module);
  }
  for (TLanguageModule* module : m_Modules) {
    ApplyLangReplacement(*module, replacement);
    module->Apply();
  }
  m_FileName = path;
  if (error) error->clear();
  return true;
}

// ---------------------------------------------------------------------------------------------

TLanguageModule& LangModule() {
  // The default module is created on first use and lives until exit; SetLangModule(nullptr)
  // returns callers to it.
  static TLanguageModule main("TFormWZ");
  TLanguageModule* current = CurrentLangModule();
  return current ? *current : main;
}

void SetLangModule(TLanguageModule* module) { CurrentLangModule() = module; }

}  // namespace velnari
