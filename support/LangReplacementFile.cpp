/*
 * Reads and writes the replacement files that override language-module entries, in an INI-like
 * text form and a length-prefixed binary form, and merges them into a module. Both readers turn
 * the file into a TLangReplacement of groups, one per window class and section, holding UTF-8 keys
 * and values. Each entry passes LangEntryProblem on reading and on writing, so anything these
 * functions accept can be stored as translation lines. Windows-1252 is converted to UTF-8 at the
 * file boundary, through Cp1252ToUtf8 and TryUtf8ToCp1252. ApplyLangReplacement then rewrites the
 * matching module sections, and the caller applies the module to its window.
 */
#include "support/LangReplacementFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/MemIni_Talise.h"

namespace velnari {

namespace {

// Larger than any real replacement file by far; a bigger one is refused rather than read.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;

// Two uppercase hex digits, high nibble first: 0x1F gives "1F".
std::string HexByte(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

// Names an entry in messages as "[Module.Section] key", for example "[TFormWZ.stHints]
// Button_Next".
std::string Describe(const TLangReplacementGroup& group, std::string_view key) {
  return "[" + group.Module + "." + std::string(LangSectionName(group.Section)) + "] " +
         std::string(key);
}

// ---- text form ------------------------------------------------------------------------------

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Escapes only what the text reader would lose or misread. A blank is escaped only as the first or
// last character, so " a b " becomes "\sa b\s" and a lone blank becomes "\s". Bytes at or above
// 0x80 pass through unchanged, because the whole text is converted to Windows-1252 afterwards.
std::string EscapeTextValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out.append("\\\\");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\t') {
      out.append("\\t");
    } else if (c == ' ' && (i == 0 || i + 1 == value.size())) {
      out.append("\\s");
    } else if (byte < 0x20 || byte == 0x7F) {
      out.append("\\x").append(HexByte(byte));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Gives -1 for a non-hex character; both letter cases are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The inverse of EscapeTextValue: "\x41" gives "A", and "\\" gives one backslash. It fails on a
// trailing backslash, an unknown letter or a short \x. The error text is set only on failure, and
// `out` then holds a partial value.
bool UnescapeTextValue(std::string_view text, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // Moves onto the escape letter; reaching the end means nothing follows the backslash.
    if (++i == text.size()) {
      error = "a backslash ends the value (write \\\\ for a backslash)";
      return false;
    }
    switch (text[i]) {
      case '\\': out.push_back('\\'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 's': out.push_back(' '); break;
      case 'x': {
        // Each digit is checked for bounds on its own, so "\x4" at the end of a value fails rather
        // than reading past the text.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "\\x must be followed by two hexadecimal digits";
          return false;
        }
        // The file is Windows-1252: a byte named this way is a character of that code page,
        // held in UTF-8 like the rest of the value.
        const char byte = static_cast<char>(high * 16 + low);
        out.append(Cp1252ToUtf8(std::string_view(&byte, 1)));
        // Together with the loop's ++i, this skips the 'x' and both digits.
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + text[i] + " (write \\\\ for a backslash)";
        return false;
    }
  }
  return true;
}

// Why a key cannot stand on the left of a "key=value" line, or the empty text.
std::string TextKeyProblem(std::string_view key) {
  // Expects a non-empty key; WriteLangReplacementText calls it only after LangEntryProblem has
  // rejected empty keys.
  if (key.find('=') != key.npos) return "holds '='";
  if (key.front() == ';' || key.front() == '[') return "begins with ';' or '['";
  if (IsBlankOrControl(key.front()) || IsBlankOrControl(key.back())) return "has a blank at an end";
  for (const char c : key) {
    if (static_cast<unsigned char>(c) < 0x20) return "holds a control character";
  }
  return {};
}

bool ParseTextSectionName(const std::string& name, TLangReplacementGroup& group,
                          std::string& error) {
  // The last dot splits the name, so the window class may contain dots: "a.b.stHints" gives module
  // "a.b" and section stHints. The section name is matched ignoring ASCII case.
  const size_t dot = name.rfind('.');
  const auto section = dot == std::string::npos
                           ? std::nullopt
                           : LangSectionNamed(std::string_view(name).substr(dot + 1));
  // A leading dot would leave an empty window class, so it is refused like a missing or unknown
  // section.
  if (dot == 0 || !section) {
    error = "section [" + name + "] is not a window class and a section name joined by a dot";
    return false;
  }
  group.Module = name.substr(0, dot);
  group.Section = *section;
  return true;
}

// Validates one INI section and converts it into a group. A line with no '=' fails the whole
// group. Keys are then read one by one, and a second key equal under LangCompareKeys (case-folded)
// fails.
bool ReadTextGroup(const TMemIni_Talise& ini, const std::string& name,
                   TLangReplacementGroup& group, std::string& error) {
  if (!ParseTextSectionName(name, group, error)) return false;
  for (const std::string& line : ini.ReadSectionValues(name)) {
    if (line.find('=') == std::string::npos) {
      error = "line \"" + line + "\" of [" + name + "] is not key=value";
      return false;
    }
  }
  // Ordered by the same folding that lookups use, so "Caption" and "CAPTION" count as the same
  // key.
  std::map<std::string, bool, decltype([](const std::string& a, const std::string& b) {
             return LangCompareKeys(a, b) < 0;
           })>
      seen;
  for (const std::string& key : ini.ReadSection(name)) {
    if (!seen.emplace(key, true).second) {
      error = Describe(group, key) + ": the key is given twice";
      return false;
    }
    TLangReplacementEntry entry{key, {}};
    std::string why;
    // The stored value is unescaped here, so the escape sequences apply to values only and never
    // to keys.
    if (!UnescapeTextValue(ini.ReadString(name, key, {}), entry.Value, why)) {
      error = Describe(group, key) + ": " + why;
      return false;
    }
    if (std::string problem = LangEntryProblem(entry.Key, entry.Value); !problem.empty()) {
      error = Describe(group, key) + ": " + problem;
      return false;
    }
    group.Entries.push_back(std::move(entry));
  }
  return true;
}

// ---- binary form ----------------------------------------------------------------------------

class TByteReader {
 public:
  // Reads a view without copying it; the bytes must outlive the reader. Each accessor fails
  // without moving on when too few bytes remain.
  explicit TByteReader(std::string_view bytes) : m_Bytes(bytes) {}
  size_t Remaining() const { return m_Bytes.size() - m_At; }
  bool Byte(std::uint8_t& value) {
    if (Remaining() < 1) return false;
    value = static_cast<std::uint8_t>(m_Bytes[m_At++]);
    return true;
  }
  // Little-endian: the bytes 01 02 00 00 build 0x00000201, starting from the highest byte.
  bool Number(std::uint32_t& value) {
    if (Remaining() < 4) return false;
    value = 0;
    for (int i = 3; i >= 0; --i) {
      value = (value << 8) | static_cast<std::uint8_t>(m_Bytes[m_At + static_cast<size_t>(i)]);
    }
    m_At += 4;
    return true;
  }
  bool Text(std::string& value) {
    std::uint32_t length = 0;
    // The length is checked against the bytes left, so a huge length fails instead of reading past
    // the end.
    if (!Number(length) || Remaining() < length) return false;
    // Texts are stored in Windows-1252 and come back as UTF-8, so the lengths on disk and in
    // memory can differ.
    value = Cp1252ToUtf8(m_Bytes.substr(m_At, length));
    m_At += length;
    return true;
  }
  // The identification text up to its zero byte.
  bool ZeroTerminated(std::string_view& value) {
    const size_t zero = m_Bytes.find('\0', m_At);
    if (zero == std::string_view::npos) return false;
    value = m_Bytes.substr(m_At, zero - m_At);
    m_At = zero + 1;
    return true;
  }

 private:
  std::string_view m_Bytes;
  size_t m_At = 0;
};

// The writer's counterpart of Number: the lowest byte is written first.
void PutNumber(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The length written is the Windows-1252 byte count, not the UTF-8 one: "é" takes two bytes in
// `text` and is written with length 1.
bool PutText(std::string& out, std::string_view text, std::string& error) {
  std::string bytes;
  size_t bad = 0;
  if (!TryUtf8ToCp1252(text, bytes, &bad)) {
    // The message quotes at most the first 40 bytes of the text.
    error = "\"" + std::string(text.substr(0, 40)) + "\" holds a character Windows-1252 cannot hold";
    return false;
  }
  PutNumber(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
  return true;
}

// The smallest size of a group and of an entry: counts read from the file are checked against the
// bytes left, so a forged count cannot make the reader reserve gigabytes.
constexpr size_t kMinGroupSize = 4 + 1 + 4;
// Two empty texts are two 4-byte lengths. With 80 bytes left, at most 10 entries can be claimed.
constexpr size_t kMinEntrySize = 4 + 4;

// Reads the fields in the order WriteLangReplacementBinary writes them: window class, section
// byte, entry count, then key/value pairs.
bool ReadBinaryGroup(TByteReader& reader, TLangReplacementGroup& group, std::string& error) {
  std::uint8_t section = 0;
  std::uint32_t count = 0;
  if (!reader.Text(group.Module) || !reader.Byte(section) || !reader.Number(count)) {
    error = "the file is truncated";
    return false;
  }
  // Section numbers index kSectionNames, so any value past the last section is refused before the
  // cast.
  if (section >= LangSectionCount) {
    error = "section number " + std::to_string(section) + " of window " + group.Module +
            " does not exist";
    return false;
  }
  group.Section = static_cast<TLangSection>(section);
  if (count > reader.Remaining() / kMinEntrySize) {
    error = "the file is truncated";
    return false;
  }
  // Safe to reserve: the check above bounds `count` by the bytes actually present.
  group.Entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    TLangReplacementEntry entry;
    if (!reader.Text(entry.Key) || !reader.Text(entry.Value)) {
      error = "the file is truncated";
      return false;
    }
    if (std::string problem = LangEntryProblem(entry.Key, entry.Value); !problem.empty()) {
      error = Describe(group, entry.Key) + ": " + problem;
      return false;
    }
    group.Entries.push_back(std::move(entry));
  }
  return true;
}

// Only ASCII letters are raised, which is enough to compare an extension such as ".sib" with
// ".SIB".
std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return text;
}

// The size is checked before `bytes` is resized, so an oversized file is never allocated. A short
// read is reported as a failure.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::error_code code;
  const auto size = std::filesystem::file_size(path, code);
  if (code) {
    error = "cannot read " + path + ": " + code.message();
    return false;
  }
  if (size > kMaxFileSize) {
    error = path + " is too large for a replacement file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.resize(static_cast<size_t>(size));
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace

// Shared by both readers and both writers. The bytes 0x19 and 0x1A stand for CR and LF inside
// translation lines, so a literal one would come back as a line break. A line break in a key would
// split the line.
std::string LangEntryProblem(std::string_view key, std::string_view value) {
  if (key.empty()) return "the key is empty";
  for (const std::string_view text : {key, value}) {
    // The explicit length of 3 keeps the set exact as a three-byte string_view.
    if (text.find_first_of(std::string_view("\x01\x19\x1A", 3)) != text.npos) {
      return "holds a byte 0x01, 0x19 or 0x1A, which translation data cannot carry";
    }
  }
  if (key.find_first_of("\r\n") != key.npos) return "the key holds a line break";
  return {};
}

// The whole file is decoded from Windows-1252 before parsing, so every byte becomes valid UTF-8.
// Sections are visited in the order ReadSections gives them.
bool ReadLangReplacementText(std::string_view bytes, TLangReplacement& out, std::string& error) {
  out.Groups.clear();
  const TMemIni_Talise ini(Cp1252ToUtf8(bytes));
  for (const std::string& name : ini.ReadSections()) {
    TLangReplacementGroup group;
    if (!ReadTextGroup(ini, name, group, error)) {
      // On error `out` is emptied, so a half-read file never reaches the caller.
      out.Groups.clear();
      return false;
    }
    out.Groups.push_back(std::move(group));
  }
  return true;
}

bool ReadLangReplacementBinary(std::string_view bytes, TLangReplacement& out, std::string& error) {
  out.Groups.clear();
  TByteReader reader(bytes);
  std::string_view identification;
  // The identification must match exactly up to the first zero byte; a file with no zero byte
  // fails the same way.
  if (!reader.ZeroTerminated(identification) || identification != LangBinaryIdentification) {
    error = LangUnrecognizedFormat;
    return false;
  }
  std::uint32_t count = 0;
  // Each group takes at least kMinGroupSize bytes, so a count larger than the bytes left can
  // afford is rejected before the loop starts.
  if (!reader.Number(count) || count > reader.Remaining() / kMinGroupSize) {
    error = "the file is truncated";
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    TLangReplacementGroup group;
    if (!ReadBinaryGroup(reader, group, error)) {
      out.Groups.clear();
      return false;
    }
    out.Groups.push_back(std::move(group));
  }
  // An exact end is required, so appended or mismatched data fails instead of being ignored.
  if (reader.Remaining() != 0) {
    out.Groups.clear();
    error = "bytes follow the last group";
    return false;
  }
  return true;
}

// `out` is cleared first, so it is empty even when the file cannot be read at all.
bool ReadLangReplacementFile(const std::string& path, TLangReplacement& out, std::string& error) {
  out.Groups.clear();
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  // Any extension other than ".sib" (for example ".sil", ".txt" or none) selects the text form.
  const std::string extension = UpperAscii(std::filesystem::path(path).extension().string());
  return extension == ".SIB" ? ReadLangReplacementBinary(bytes, out, error)
                             : ReadLangReplacementText(bytes, out, error);
}

// Builds the whole text in UTF-8 with CRLF line ends, then converts it to Windows-1252 in one
// step. The two leading ';' lines are comments for anyone editing the file.
bool WriteLangReplacementText(const TLangReplacement& replacement, std::string& out,
                              std::string& error) {
  std::string text =
      "; Velnari language replacement file, Windows-1252. [Window.Section], then key=value;\r\n"
      "; in values \\r \\n \\t \\s (blank) \\\\ \\xHH stand for what they name.\r\n";
  for (const TLangReplacementGroup& group : replacement.Groups) {
    // These characters would break the "[Module.Section]" header line; a dot is allowed because
    // the reader splits at the last dot.
    if (group.Module.empty() || group.Module.find_first_of("[]=\r\n") != std::string::npos) {
      error = "window class \"" + group.Module + "\" cannot be written in the text form";
      return false;
    }
    text.append("\r\n[").append(group.Module).append(".");
    text.append(LangSectionName(group.Section)).append("]\r\n");
    for (const TLangReplacementEntry& entry : group.Entries) {
      std::string problem = LangEntryProblem(entry.Key, entry.Value);
      // The text-form key rules are checked only after the general rules pass, which also
      // guarantees that the key is not empty.
      if (problem.empty()) problem = TextKeyProblem(entry.Key);
      if (!problem.empty()) {
        error = Describe(group, entry.Key) + ": the key " + problem;
        return false;
      }
      text.append(entry.Key).append("=").append(EscapeTextValue(entry.Value)).append("\r\n");
    }
  }
  size_t bad = 0;
  if (!TryUtf8ToCp1252(text, out, &bad)) {
    // The offset counts bytes in the UTF-8 text built here, header included, not bytes of the
    // output.
    error = "the text holds a character Windows-1252 cannot hold, at byte " + std::to_string(bad);
    return false;
  }
  return true;
}

bool WriteLangReplacementBinary(const TLangReplacement& replacement, std::string& out,
                                std::string& error) {
  // Overwrites `out`; the zero byte that follows lets ReadLangReplacementBinary find the end of
  // the identification.
  out.assign(LangBinaryIdentification);
  out.push_back('\0');
  PutNumber(out, static_cast<std::uint32_t>(replacement.Groups.size()));
  for (const TLangReplacementGroup& group : replacement.Groups) {
    if (!PutText(out, group.Module, error)) return false;
    // The section's enumerator value is the on-disk section number that ReadBinaryGroup checks
    // against LangSectionCount.
    out.push_back(static_cast<char>(group.Section));
    PutNumber(out, static_cast<std::uint32_t>(group.Entries.size()));
    for (const TLangReplacementEntry& entry : group.Entries) {
      if (std::string problem = LangEntryProblem(entry.Key, entry.Value); !problem.empty()) {
        error = Describe(group, entry.Key) + ": " + problem;
        return false;
      }
      if (!PutText(out, entry.Key, error) || !PutText(out, entry.Value, error)) return false;
    }
  }
  return true;
}

// Only sections the module holds become groups, in section-number order. Field 0 is the key and
// field 1 the value of language 1, so any other languages of a line are dropped.
std::vector<TLangReplacementGroup> LangReplacementGroupsOf(const TLanguageModule& module) {
  std::vector<TLangReplacementGroup> groups;
  for (int i = 0; i < LangSectionCount; ++i) {
    const auto section = static_cast<TLangSection>(i);
    if (!module.HasSection(section)) continue;
    TLangReplacementGroup group{module.Name(), section, {}};
    for (const std::string& line : module.Entries(section)) {
      group.Entries.push_back({TLanguageModule::Field(line, 0), TLanguageModule::Field(line, 1)});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Groups for other windows are skipped, matching the window class by ASCII case. Every matching
// group rewrites a copy of its section and stores it with ReplaceSection, which marks the section
// present even if the module lacked it.
void ApplyLangReplacement(TLanguageModule& module, const TLangReplacement& replacement) {
  for (const TLangReplacementGroup& group : replacement.Groups) {
    if (!SwitchIs(group.Module, module.Name())) continue;
    std::vector<std::string> lines = module.Entries(group.Section);
    // Maps each folded key to its line. emplace keeps the first line of duplicate keys, the same
    // line that GetText finds.
    std::map<std::string, size_t, decltype([](const std::string& a, const std::string& b) {
               return LangCompareKeys(a, b) < 0;
             })>
        where;
    for (size_t i = 0; i < lines.size(); ++i) {
      where.emplace(TLanguageModule::Field(lines[i], 0), i);
    }
    for (const TLangReplacementEntry& entry : group.Entries) {
      const auto found = where.find(entry.Key);
      if (found != where.end()) {
        // The stored key keeps its spelling: it is the name the window's controls carry.
        lines[found->second] = TLanguageModule::MakeEntryLine(found->first, entry.Value);
      } else {
        where.emplace(entry.Key, lines.size());
        lines.push_back(TLanguageModule::MakeEntryLine(entry.Key, entry.Value));
      }
    }
    module.ReplaceSection(group.Section, std::move(lines));
  }
}

}  // namespace velnari
