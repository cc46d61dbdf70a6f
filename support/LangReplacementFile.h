// The replacement files of the language modules: a ".sib" (binary) or ".sil" (text) file next to
// the executable whose entries replace those of the built-in data, window by window and section
// by section. One file serves every window; each entry names its window class, its section, its
// key and its value (the value of language 1, the program's only language).
//
// Text form, Windows-1252, read with TMemIni_Talise:
//   [TFormWZ.stStrings]
//   Button_Next=Suivant >
//   FormWait_checkreso=Première ligne\r\nSeconde ligne
// A section is the window class and the section name joined by a dot; each "key=value" line is
// one entry. Blanks around keys and values are not part of them, so a value escapes what would be
// lost: \r (CR), \n (LF), \t (tab), \s (a blank, needed at either end), \\ (a backslash), \xHH
// (any other byte of the code page: \xE9 is é). Any other backslash sequence is an error.
//
// Binary form: the identification text "VelnariLangReplacement/1" and a zero byte, the number of
// groups, then per group its window class, its section number (one byte, 0 to 11 in the fixed
// order of sections), its number of entries and each entry's key and value. Numbers are 32-bit
// little-endian; texts are a 32-bit byte length followed by Windows-1252 bytes (line breaks as
// they are). Nothing may follow the last group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/LanguageModule.h"

namespace velnari {

struct TLangReplacementEntry {
  std::string Key;
  std::string Value;
  bool operator==(const TLangReplacementEntry&) const = default;
};

// The entries of one section of one window, UTF-8.
struct TLangReplacementGroup {
  std::string Module;
  TLangSection Section = TLangSection::stStrings;
  std::vector<TLangReplacementEntry> Entries;
};

struct TLangReplacement {
  std::vector<TLangReplacementGroup> Groups;
};

inline constexpr std::string_view LangBinaryIdentification = "VelnariLangReplacement/1";
inline constexpr std::string_view LangUnrecognizedFormat = "Unrecognized stream format!";

// Why an entry cannot be carried by translation data (an empty key; a delimiter byte 0x01 or an
// escape byte 0x19/0x1A anywhere; a line break in the key), or the empty text when it can.
std::string LangEntryProblem(std::string_view key, std::string_view value);

// The readers: false with the reason in `error` on anything malformed, and `out` then holds
// nothing. They accept any bytes without harm.
bool ReadLangReplacementText(std::string_view bytes, TLangReplacement& out, std::string& error);
bool ReadLangReplacementBinary(std::string_view bytes, TLangReplacement& out, std::string& error);
// Reads the file at `path`: binary when its extension is ".sib" compared in upper case, text
// otherwise.
bool ReadLangReplacementFile(const std::string& path, TLangReplacement& out, std::string& error);

// The writers: false with the reason in `error` when an entry cannot be carried (a character
// outside Windows-1252, or a key the text form cannot hold).
bool WriteLangReplacementText(const TLangReplacement& replacement, std::string& out,
                              std::string& error);
bool WriteLangReplacementBinary(const TLangReplacement& replacement, std::string& out,
                                std::string& error);

// Every section of a module as replacement groups (the module's own name as window class).
std::vector<TLangReplacementGroup> LangReplacementGroupsOf(const TLanguageModule& module);

// Puts the entries addressed to the module (window class compared ignoring letter case) in place
// of its entries of the same key (ignoring letter case, as lookups do); keys it lacks are added at
// the end of their section. The stStrings index is rebuilt; the module is not applied.
void ApplyLangReplacement(TLanguageModule& module, const TLangReplacement& replacement);

}  // namespace velnari
