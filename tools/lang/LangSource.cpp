/*
 * Compiles one UTF-8 language source into translation data. CompileLangSource clears the result
 * and gives the path to a TSourceCompiler. Its Run reads and splits the file, then passes each
 * line to Line, which skips blanks and comments, switches the current section on a [name] header,
 * or hands the line to Entry. Entry takes the value from the line itself, from the lines after it
 * up to a tag (HereDocument, which moves the shared line index past them), or from a file beside
 * the source (Included, which records that file's path). Checked entries collect per section, and
 * after the last line every section that had a header replaces the module's section before the
 * module writes the data.
 */
#include "tools/lang/LangSource.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "support/LangReplacementFile.h"
#include "support/LanguageModule.h"

namespace velnari {

namespace {

// Strips only spaces and tabs from both ends; a line of nothing but those gives an empty view.
std::string_view Trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == text.npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Reads in binary so CR LF reaches SplitLines untouched; only a failed open or a bad stream gives
// false, so an empty file gives true with empty bytes.
bool ReadBytes(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return !in.bad();
}

// The lines of a source, without their LF or CR LF ends; a UTF-8 byte-order mark is dropped.
std::vector<std::string> SplitLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t from = 0;
  // A final LF ends the last line without adding an empty one: "a\r\nb\n" gives {"a", "b"}, while
  // "a\n\n" gives {"a", ""}.
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    from = end + 1;
  }
  return lines;
}

// Every line end of an included file as CR LF: CR LF stays, a lone CR or LF becomes CR LF.
std::string NormaliseLineEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      out.append("\r\n");
      // A CR followed by LF is taken as one end, so "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n" with
      // no doubled ends.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (bytes[i] == '\n') {
      out.append("\r\n");
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

// Why a UTF-8 text cannot become Windows-1252, or nothing.
std::optional<std::string> Cp1252Problem(std::string_view text) {
  std::string ignored;
  size_t bad = 0;
  // `bad` is the byte offset TryUtf8ToCp1252 reports for the character it could not convert;
  // everything below runs only on failure.
  if (TryUtf8ToCp1252(text, ignored, &bad)) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[bad]);
  // The length comes from the lead byte: 0xC3 gives 2, 0xE2 gives 3, 0xF0 and above give 4, and
  // anything below 0xC0 (ASCII or a stray continuation byte) gives 1, which counts as malformed.
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  bool wellFormed = length > 1 && bad + length <= text.size();
  for (size_t i = 1; wellFormed && i < length; ++i) {
    wellFormed = (static_cast<unsigned char>(text[bad + i]) & 0xC0) == 0x80;
  }
  const std::string column = "column " + std::to_string(bad + 1) + ": ";
  if (!wellFormed) return column + "the text is not valid UTF-8";
  return column + "\"" + std::string(text.substr(bad, length)) +
         "\" is not a character Windows-1252 can hold";
}

// Holds one compilation's state; the line index m_At is shared by Run, Line, Entry and
// HereDocument, so a here-document's body lines are consumed there and never reach Run's loop.
class TSourceCompiler {
 public:
  TSourceCompiler(std::filesystem::path path, TLangSourceResult& result)
      : m_Path(std::move(path)), m_Result(result) {}

  bool Run(std::string& error) {
    std::string text;
    if (!ReadBytes(m_Path, text)) return Fail(0, "cannot read the file", error);
    m_Lines = SplitLines(text);
    for (m_At = 0; m_At < m_Lines.size(); ++m_At) {
      if (!Line(error)) return false;
    }
    // Only sections whose header appeared are replaced, even with no entries; a section never
    // named keeps what the freshly built module holds.
    for (int i = 0; i < LangSectionCount; ++i) {
      if (m_Present[static_cast<size_t>(i)]) {
        m_Module.ReplaceSection(static_cast<TLangSection>(i), std::move(m_Sections[static_cast<size_t>(i)]));
      }
    }
    m_Result.Data = m_Module.WriteTranslationData();
    return true;
  }

 private:
  using TKeyLines = std::map<std::string, size_t, decltype([](const std::string& a, const std::string& b) {
                                return LangCompareKeys(a, b) < 0;
                              })>;

  // Gives "path:line: reason", or "path: reason" when line is 0 as for an unreadable file; always
  // false, so callers return it directly.
  bool Fail(size_t line, const std::string& reason, std::string& error) const {
    error = m_Path.string();
    if (line) error.append(":").append(std::to_string(line));
    error.append(": ").append(reason);
    return false;
  }

  bool Line(std::string& error) {
    const std::string& raw = m_Lines[m_At];
    const std::string_view trimmed = Trim(raw);
    // Comments need ; or # as the first non-blank character; one later on an entry line is part of
    // that entry.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return true;
    // A repeated header returns to its section; later entries join the earlier ones and are
    // checked against them for duplicates.
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      const std::string_view name = trimmed.substr(1, trimmed.size() - 2);
      const auto section = LangSectionNamed(name);
      if (!section) return Fail(m_At + 1, "unknown section [" + std::string(name) + "]", error);
      m_Current = *section;
      m_Present[static_cast<size_t>(*section)] = true;
      return true;
    }
    return Entry(raw, error);
  }

  bool Entry(const std::string& raw, std::string& error) {
    const size_t line = m_At + 1;
    const size_t equals = raw.find('=');
    const size_t heredoc = raw.find("<<");
    const size_t include = raw.find("<@");
    // The first of the three markers decides the form: "a=b<<c" is key a with the plain value
    // "b<<c", and "a<<x=y" is a here-document with tag "x=y".
    const size_t at = std::min({equals, heredoc, include});
    if (at == std::string::npos) {
      return Fail(line, "expected a section, key=value, key<<TAG or key<@path", error);
    }
    // The key is trimmed but a plain value keeps its spaces: "name = x " gives key "name" and
    // value " x ".
    const std::string key(Trim(std::string_view(raw).substr(0, at)));
    if (key.empty()) return Fail(line, "the key is empty", error);
    if (!m_Current) return Fail(line, "an entry before any section", error);
    if (auto problem = Cp1252Problem(key)) return Fail(line, "the key: " + *problem, error);
    std::string value;
    if (at == equals) {
      value = raw.substr(at + 1);
      // Only inline and here-document values are checked for Windows-1252; an included value is
      // converted from it instead.
      if (auto problem = Cp1252Problem(value)) return Fail(line, *problem, error);
    } else if (at == heredoc) {
      if (!HereDocument(Trim(std::string_view(raw).substr(at + 2)), value, error)) return false;
    } else if (!Included(Trim(std::string_view(raw).substr(at + 2)), line, value, error)) {
      return false;
    }
    if (std::string problem = LangEntryProblem(key, value); !problem.empty()) {
      return Fail(line, problem, error);
    }
    const auto section = static_cast<size_t>(*m_Current);
    // On a repeat, emplace keeps the first line number, which the message quotes.
    const auto [previous, added] = m_Keys[section].emplace(key, line);
    if (!added) {
      return Fail(line, "the key " + key + " is given twice in [" +
                            std::string(LangSectionName(*m_Current)) + "] (first at line " +
                            std::to_string(previous->second) + ")",
                  error);
    }
    m_Sections[section].push_back(TLanguageModule::MakeEntryLine(key, value));
    return true;
  }

  // The lines after the current one up to the line that is exactly `tag`, joined with CR LF.
  bool HereDocument(std::string_view tag, std::string& value, std::string& error) {
    // start is both the 1-based number of the key's line and the 0-based index of the first body
    // line, so errors point at the key's line.
    const size_t start = m_At + 1;
    if (tag.empty()) return Fail(start, "<< must be followed by the tag that ends the value", error);
    // On success the index rests on the tag line, so Run's increment resumes after it.
    for (++m_At; m_At < m_Lines.size(); ++m_At) {
      const std::string& line = m_Lines[m_At];
      // The tag must equal the whole untrimmed line, so an indented tag does not close the value.
      if (line == tag) return true;
      if (auto problem = Cp1252Problem(line)) return Fail(m_At + 1, *problem, error);
      // Body lines "a" and "b" give "a\r\nb"; a tag right after the key gives an empty value.
      if (m_At > start) value.append("\r\n");
      value.append(line);
    }
    return Fail(start, "no line " + std::string(tag) + " ends the value begun here", error);
  }

  // A file's bytes, Windows-1252 as they stand, with CR LF line ends.
  bool Included(std::string_view relative, size_t line, std::string& value, std::string& error) {
    if (relative.empty()) return Fail(line, "<@ must be followed by a path", error);
    // The path resolves against the source file's folder, not the working directory.
    const std::filesystem::path path = m_Path.parent_path() / std::filesystem::path(relative);
    // Recorded before reading, as a dependency for the depfile.
    m_Result.Included.push_back(path.string());
    std::string bytes;
    if (!ReadBytes(path, bytes) || std::filesystem::is_directory(path)) {
      return Fail(line, "cannot read " + path.string(), error);
    }
    // The bytes are read as Windows-1252 and turned into UTF-8 like the rest of the source, their
    // line ends made CR LF first.
    value = Cp1252ToUtf8(NormaliseLineEnds(bytes));
    return true;
  }

  std::filesystem::path m_Path;
  TLangSourceResult& m_Result;
  std::vector<std::string> m_Lines;
  size_t m_At = 0;
  std::optional<TLangSection> m_Current;
  std::array<std::vector<std::string>, LangSectionCount> m_Sections;
  std::array<bool, LangSectionCount> m_Present{};
  std::array<TKeyLines, LangSectionCount> m_Keys;
  TLanguageModule m_Module;
};

}  // namespace

bool CompileLangSource(const std::string& sourcePath, TLangSourceResult& result, std::string& error) {
  // Cleared so Data and Included from an earlier call never mix with this one.
  result = {};
  TSourceCompiler compiler(sourcePath, result);
  return compiler.Run(error);
}

}  // namespace velnari
