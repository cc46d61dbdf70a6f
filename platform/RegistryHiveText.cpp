/*
 * Writes a tree of registry keys as text and reads that text back into a tree. The text is a title
 * comment, then a "[path]" header for each key with values or without sub-keys, each header
 * followed by lines of the form "name"=type:data. Key names are percent-escaped and quoted texts
 * backslash-escaped, so every byte survives a round trip. ParseHiveText builds the keys with
 * SubKey and sets values with SetValue, as the formatter's output requires. All name lookups and
 * merges use SameRegistryName, so names that differ only in ASCII case are one key or value.
 */
#include "platform/RegistryHiveText.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/AsciiText.h"

namespace velnari {

namespace {


// Lowercase digits, so the formatter writes "3a"; HexValue reads either case.
constexpr char kHexDigits[] = "0123456789abcdef";

// Returns -1 for a non-digit, which every caller tests with >= 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence starting at `i`, or 0 when the byte there does
// not start one (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Bounds of the second byte; the lead bytes below narrow them: E0 needs at least A0, so E0 80 80
  // is rejected as overlong.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Leads C0, C1 and F5 to FF, and any stray continuation byte, start no sequence.
    return 0;
  }
  // A sequence cut off by the end of the text, such as a lone C3 at the end, is invalid.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Appends `text`, with every byte that is a control character, not part of valid UTF-8, or for
// which `special` holds replaced by `escape(byte)`.
template <class Special, class Escape>
void AppendEscaped(std::string& out, std::string_view text, Special special, Escape escape) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(text, i);
    // Control bytes and DEL are escaped although they are valid UTF-8. After an invalid byte only
    // that byte is consumed, so C3 28 gives the escape of C3 followed by a plain '('.
    if (length == 0 || c < 0x20 || c == 0x7F || special(c)) {
      escape(out, c);
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
}

void AppendHexByte(std::string& out, unsigned char c) {
  // High nibble first: 0x3A gives "3a".
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 0xF];
}

void AppendKeyName(std::string& out, std::string_view name) {
  // Only '%' is added to the escaped bytes: it becomes "%25" and a tab becomes "%09", which
  // ReadKeyPath decodes.
  AppendEscaped(
      out, name, [](unsigned char c) { return c == '%'; },
      [](std::string& o, unsigned char c) {
        o += '%';
        AppendHexByte(o, c);
      });
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  AppendEscaped(
      out, text, [](unsigned char c) { return c == '"' || c == '\\'; },
      [](std::string& o, unsigned char c) {
        // Quote, backslash, newline, return and tab get short escapes; every other escaped byte,
        // such as 0x01 or an invalid 0xFF, becomes \x with two digits.
        switch (c) {
          case '"': o += "\\\""; break;
          case '\\': o += "\\\\"; break;
          case '\n': o += "\\n"; break;
          case '\r': o += "\\r"; break;
          case '\t': o += "\\t"; break;
          default:
            o += "\\x";
            AppendHexByte(o, c);
        }
      });
  out += '"';
}

void AppendValueLine(std::string& out, const std::string& name, const TRegValue& value) {
  if (name.empty()) {
    // The unnamed value is written as @, which the reader turns back into an empty name.
    out += '@';
  } else {
    AppendQuoted(out, name);
  }
  out += '=';
  switch (value.Type) {
    case TRegValueType::String:
      out += "sz:";
      AppendQuoted(out, value.Text);
      break;
    case TRegValueType::ExpandString:
      out += "expand:";
      AppendQuoted(out, value.Text);
      break;
    case TRegValueType::DWord:
      out += "dword:";
      // Always eight digits, most significant byte first: 0x1234 gives "dword:00001234".
      for (int shift = 24; shift >= 0; shift -= 8) {
        AppendHexByte(out, static_cast<unsigned char>(value.DWord >> shift));
      }
      break;
    case TRegValueType::Binary:
      // Bytes are joined by commas, "hex:01,ff"; no bytes give a bare "hex:", which ReadList reads
      // back as an empty list.
      out += "hex:";
      for (std::size_t i = 0; i < value.Bytes.size(); ++i) {
        if (i > 0) out += ',';
        AppendHexByte(out, value.Bytes[i]);
      }
      break;
    case TRegValueType::MultiString:
      out += "multi:";
      for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0) out += ',';
        AppendQuoted(out, value.Items[i]);
      }
      break;
  }
  out += '\n';
}

// `bodyStart` is where the first header goes; every later one follows a blank line.
void AppendKey(std::string& out, std::size_t bodyStart, const THiveKey& key,
               const std::string& path) {
  // A key with values, or without sub-keys, gets its header. The header of a sub-key makes the
  // keys above it, so theirs would only repeat each path prefix: a deep key would make a text
  // that grows with the square of its depth.
  if (!key.Values.empty() || key.SubKeys.empty()) {
    // Only headers after the first get a blank line before them; `bodyStart` marks the end of the
    // title line.
    if (out.size() > bodyStart) out += '\n';
    out += '[';
    out += path;
    out += "]\n";
  }
  for (const auto& [name, value] : key.Values) AppendValueLine(out, name, value);
  for (const THiveKey& sub : key.SubKeys) {
    std::string subPath = path;
    // The root's path is empty, so its sub-keys get no leading backslash: root, Software, App
    // gives "[Software\App]".
    if (!subPath.empty()) subPath += '\\';
    AppendKeyName(subPath, sub.Name);
    AppendKey(out, bodyStart, sub, subPath);
  }
}

// '\r' counts as a blank, so lines ending in CR LF read like lines ending in LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A hive line keeps its other control bytes: they are not blanks of the format.
std::string_view TrimLineBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// Reads one value line; every method leaves a reason in m_Error on failure.
class TValueLineReader {
 public:
  // Keeps a view of the line, so the line's text must outlive the reader; m_Pos moves forward
  // only.
  explicit TValueLineReader(std::string_view line) : m_Line(line) {}

  // Reads a name ('@' or quoted), '=', a type up to the first colon, then the data, with blanks
  // allowed between the parts: "Count"=dword:0000000a gives Count = 10.
  bool Read(std::string& name, TRegValue& value) {
    if (Peek('@')) {
      ++m_Pos;
      name.clear();
    } else if (!ReadQuoted(name)) {
      return false;
    }
    SkipBlanks();
    if (!Expect('=')) return false;
    SkipBlanks();
    // The type ends at the first colon, so "sz :" yields the type "sz " and is rejected as
    // unknown.
    const std::size_t colon = m_Line.find(':', m_Pos);
    if (colon == std::string_view::npos) return Fail("a value needs a type (sz:, dword:, ...)");
    const std::string_view type = m_Line.substr(m_Pos, colon - m_Pos);
    m_Pos = colon + 1;
    SkipBlanks();
    if (!ReadData(type, value)) return false;
    SkipBlanks();
    // Anything left after the data, such as a second quoted text, rejects the whole line.
    if (m_Pos != m_Line.size()) return Fail("unexpected text after the value");
    return true;
  }

  const std::string& Error() const { return m_Error; }

 private:
  bool ReadData(std::string_view type, TRegValue& value) {
    if (type == "sz" || type == "expand") {
      // Resets every field before the text is read into it.
      value = {};
      value.Type = type == "sz" ? TRegValueType::String : TRegValueType::ExpandString;
      return ReadQuoted(value.Text);
    }
    if (type == "dword") return ReadDWord(value);
    if (type == "hex") return ReadBytes(value);
    if (type == "multi") return ReadItems(value);
    return Fail("unknown value type \"" + std::string(type) + "\"");
  }

  bool ReadDWord(TRegValue& value) {
    std::uint32_t number = 0;
    std::size_t digits = 0;
    while (m_Pos < m_Line.size() && HexValue(m_Line[m_Pos]) >= 0) {
      number = number << 4 | static_cast<std::uint32_t>(HexValue(m_Line[m_Pos]));
      ++m_Pos;
      ++digits;
    }
    // At most eight digits, so a number that fits never loses bits; "ff" gives 255, while nine
    // digits or none fail.
    if (digits == 0 || digits > 8) return Fail("a dword takes one to eight hexadecimal digits");
    value = TRegValue::Dword(number);
    return true;
  }

  bool ReadBytes(TRegValue& value) {
    std::vector<std::uint8_t> bytes;
    if (!ReadList([&] {
          // Each byte is exactly two digits, so "1,2" fails at its first item.
          if (m_Pos + 2 > m_Line.size() || HexValue(m_Line[m_Pos]) < 0 ||
              HexValue(m_Line[m_Pos + 1]) < 0) {
            return Fail("binary data is two hexadecimal digits a byte, separated by commas");
          }
          bytes.push_back(static_cast<std::uint8_t>(HexValue(m_Line[m_Pos]) * 16 +
                                                    HexValue(m_Line[m_Pos + 1])));
          m_Pos += 2;
          return true;
        })) {
      return false;
    }
    value = TRegValue::Binary(std::move(bytes));
    return true;
  }

  bool ReadItems(TRegValue& value) {
    std::vector<std::string> items;
    // Each item is read into a new element; on failure the partly filled list is dropped.
    if (!ReadList([&] { return ReadQuoted(items.emplace_back()); })) return false;
    value = TRegValue::MultiString(std::move(items));
    return true;
  }

  // A comma-separated list of what `readOne` reads; nothing at all is the empty list.
  template <class ReadOne>
  bool ReadList(ReadOne readOne) {
    if (m_Pos >= m_Line.size()) return true;
    do {
      SkipBlanks();
      // After a trailing comma there is nothing to read, so "hex:01," fails here.
      if (!readOne()) return false;
      SkipBlanks();
    } while (Accept(','));
    return true;
  }

  bool ReadQuoted(std::string& out) {
    out.clear();
    if (!Expect('"')) return false;
    while (m_Pos < m_Line.size()) {
      const char c = m_Line[m_Pos++];
      if (c == '"') return true;
      if (c != '\\') {
        // Unescaped bytes are copied as they are; the reader does not check UTF-8.
        out += c;
      } else if (!ReadEscape(out)) {
        return false;
      }
    }
    return Fail("a quoted text is not closed");
  }

  bool ReadEscape(std::string& out) {
    if (m_Pos >= m_Line.size()) return Fail("a quoted text is not closed");
    const char c = m_Line[m_Pos++];
    switch (c) {
      case '\\': out += '\\'; return true;
      case '"': out += '"'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'x':
        // Exactly two digits must follow: "\x4" fails, "\x41" gives 'A'.
        if (m_Pos + 2 <= m_Line.size() && HexValue(m_Line[m_Pos]) >= 0 &&
            HexValue(m_Line[m_Pos + 1]) >= 0) {
          out += static_cast<char>(HexValue(m_Line[m_Pos]) * 16 + HexValue(m_Line[m_Pos + 1]));
          m_Pos += 2;
          return true;
        }
        return Fail("\\x takes two hexadecimal digits");
      default:
        return Fail(std::string("unknown escape \\") + c);
    }
  }

  bool Peek(char c) const { return m_Pos < m_Line.size() && m_Line[m_Pos] == c; }
  bool Accept(char c) {
    if (!Peek(c)) return false;
    ++m_Pos;
    return true;
  }
  bool Expect(char c) {
    if (Accept(c)) return true;
    return Fail(std::string("expected '") + c + "'");
  }
  void SkipBlanks() {
    while (m_Pos < m_Line.size() && IsBlank(m_Line[m_Pos])) ++m_Pos;
  }
  bool Fail(std::string reason) {
    // Only the first reason is kept, and false is returned so that callers can write return
    // Fail(...).
    if (m_Error.empty()) m_Error = std::move(reason);
    return false;
  }

  std::string_view m_Line;
  std::size_t m_Pos = 0;
  std::string m_Error;
};

// Decodes a header's path into its components; nullopt with a reason when it is not well formed.
std::optional<std::vector<std::string>> ReadKeyPath(std::string_view path, std::string& reason) {
  std::string decoded;
  std::vector<std::string> components;
  // Runs one step past the end, so the last component is flushed like the others.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      // Empty components are dropped: "A\\B\" gives A and B.
      if (!decoded.empty()) components.push_back(std::move(decoded));
      decoded.clear();
      if (components.size() > MaxKeyDepth) {
        reason = "a key lies deeper than ";
        reason.append(std::to_string(MaxKeyDepth)).append(" levels");
        return std::nullopt;
      }
    } else if (path[i] != '%') {
      decoded += path[i];
    } else if (i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
               HexValue(path[i + 2]) >= 0) {
      const char byte = static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      // A decoded backslash is refused, so one component can never become two.
      if (byte == '\\') {
        reason = "a key name cannot hold a backslash";
        return std::nullopt;
      }
      decoded += byte;
      i += 2;
    } else {
      reason = "% in a key name takes two hexadecimal digits";
      return std::nullopt;
    }
  }
  return components;
}

}  // namespace

bool SameRegistryName(std::string_view a, std::string_view b) {
  // Lengths must match, then each pair of bytes is compared after AsciiLower.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Splits without percent decoding, unlike ReadKeyPath, and drops empty components: "\A\\B" gives A
// and B.
std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

THiveKey* THiveKey::FindSubKey(std::string_view name) {
  // The const_cast is sound here because *this is not const.
  return const_cast<THiveKey*>(std::as_const(*this).FindSubKey(name));
}

const THiveKey* THiveKey::FindSubKey(std::string_view name) const {
  for (const THiveKey& sub : SubKeys) {
    // Returns the first match in order, ignoring ASCII case.
    if (SameRegistryName(sub.Name, name)) return &sub;
  }
  return nullptr;
}

TRegValue* THiveKey::FindValue(std::string_view name) {
  return const_cast<TRegValue*>(std::as_const(*this).FindValue(name));
}

const TRegValue* THiveKey::FindValue(std::string_view name) const {
  for (const auto& [stored, value] : Values) {
    if (SameRegistryName(stored, name)) return &value;
  }
  return nullptr;
}

THiveKey& THiveKey::SubKey(std::string_view name) {
  if (THiveKey* found = FindSubKey(name)) return *found;
  // Appending may move the sub-keys, so a pointer or reference to a sibling kept from an earlier
  // lookup must not be used afterwards.
  SubKeys.push_back(THiveKey{std::string(name), {}, {}});
  return SubKeys.back();
}

void THiveKey::SetValue(std::string_view name, TRegValue value) {
  // A replaced value keeps the spelling and position of its first name; a new one is appended.
  if (TRegValue* found = FindValue(name)) {
    *found = std::move(value);
  } else {
    Values.emplace_back(std::string(name), std::move(value));
  }
}

bool THiveKey::RemoveSubKey(std::string_view name) {
  // Removes every case-insensitive match and reports whether there was any.
  return std::erase_if(SubKeys, [&](const THiveKey& sub) {
           return SameRegistryName(sub.Name, name);
         }) > 0;
}

bool THiveKey::RemoveValue(std::string_view name) {
  return std::erase_if(Values, [&](const auto& entry) {
           return SameRegistryName(entry.first, name);
         }) > 0;
}

bool ParseHiveText(std::string_view text, THiveKey& root, THiveParseError& error) {
  // The root is cleared first; on failure it keeps what was read before the bad line.
  root = THiveKey{};
  THiveKey* current = nullptr;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimLineBlanks(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    // Line numbers count blank and ';' comment lines, so the reported number is the line in the
    // text.
    if (line.empty() || line.front() == ';') continue;
    std::string reason;
    if (line.front() == '[') {
      // A lone "[" has '[' as its last character and fails here; "[]" is an empty path and selects
      // the root.
      if (line.back() != ']' || line.size() < 2) {
        reason = "a key header must end with ']'";
      } else if (auto path = ReadKeyPath(line.substr(1, line.size() - 2), reason)) {
        current = &root;
        // A header naming an existing key again, in any case, continues that key instead of adding
        // a second one.
        for (const std::string& component : *path) current = &current->SubKey(component);
        continue;
      }
    } else if (current == nullptr) {
      reason = "a value before the first key header";
    } else {
      TValueLineReader reader(line);
      std::string name;
      TRegValue value;
      if (reader.Read(name, value)) {
        current->SetValue(name, std::move(value));
        continue;
      }
      reason = reader.Error();
    }
    // Parsing stops at the first bad line; `error` is written only then.
    error = THiveParseError{lineNumber, reason};
    return false;
  }
  return true;
}

std::string FormatHiveText(const THiveKey& root, std::string_view title) {
  std::string out = "; ";
  // Control bytes and invalid UTF-8 in the title become '?', so a newline in the title cannot end
  // the comment line.
  AppendEscaped(
      out, title, [](unsigned char) { return false; },
      [](std::string& o, unsigned char) { o += '?'; });
  out += '\n';
  // The body starts after the title line, so the first header gets no blank line before it.
  AppendKey(out, out.size(), root, std::string());
  return out;
}

}  // namespace velnari
