// The language modules: one keyed text store per window, built into the program as that window's
// translation data, and replaceable by a file next to the executable.
//
// Translation data is Windows-1252 on the outside (built-in data, replacement files); inside the
// program every text is UTF-8. The code asks a module for a stStrings key with GetText; the other
// sections are applied to the module's window by control name.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnari {

// The kinds of section, in their fixed order: the order of writing and the names the reader
// recognises.
enum class TLangSection {
  stCaptions,
  stHints,
  stDisplayLabels,
  stFonts,
  stMultiLines,
  stDlgsCaptions,
  stStrings,
  stOtherStrings,
  stLocales,
  stCollections,
  stCharSets,
  stListView_TreeView_Items,
};
inline constexpr int LangSectionCount = 12;

// "stCaptions" and so on.
std::string_view LangSectionName(TLangSection section);
// The section of that name, compared without regard to letter case.
std::optional<TLangSection> LangSectionNamed(std::string_view name);

// What a module applies its texts to: a window model, by control name. `key` is the entry's key
// (a component name, "Component.Property", "StatusBar1.Panels[1].Text", or the window's class
// name for the window itself) and `value` the text of the active language.
// A stMultiLines value is handed over in its comma-text form, as the data holds it.
class ILangTarget {
 public:
  virtual ~ILangTarget() = default;
  virtual void ApplyLangEntry(TLangSection section, const std::string& key,
                              const std::string& value) = 0;
};

class TLanguageModule {
 public:
  static constexpr char LangDelim = '\x01';

  explicit TLanguageModule(std::string name = {});

  // The window class the module belongs to ("TFormWZ"): replacement files address modules by it.
  const std::string& Name() const { return m_Name; }
  // The number of languages the data carries a value for; this program has one, "French".
  int LanguageCount() const { return m_LanguageCount; }

  // Parses translation data in its byte layout (Windows-1252, CR LF lines, section lines, entry
  // lines with 0x01 delimiters, 0x19/0x1A for CR/LF inside values). Whatever the module held
  // before is dropped. Any bytes are accepted: lines before the first section line are ignored,
  // a line without delimiter is a key with empty values.
  void LoadTranslationData(std::string_view bytes);
  // The inverse: the byte layout of what the module holds.
  std::string WriteTranslationData() const;

  // The text of the active language for a stStrings key, or the empty string. Keys are found
  // without regard to letter case.
  std::string GetText(std::string_view key) const;

  // A section's entry lines (UTF-8, unescaped), and whether the section exists at all.
  const std::vector<std::string>& Entries(TLangSection section) const;
  bool HasSection(TLangSection section) const;
  // Replaces a whole section; the stStrings index is rebuilt when that section changes.
  void ReplaceSection(TLangSection section, std::vector<std::string> entries);
  // Field k of an entry line: 0 is the key, 1..n the value of language k; empty when missing.
  static std::string Field(std::string_view line, int k);
  // The entry line of `key` with `value` as the value of language 1: key 0x01 value 0x01.
  static std::string MakeEntryLine(std::string_view key, std::string_view value);

  int ActiveLanguage() const { return m_ActiveLanguage; }
  // Sets the active language and applies the module to its target, when it has one.
  void SetActiveLanguage(int language);
  void SetTarget(ILangTarget* target) { m_Target = target; }
  ILangTarget* Target() const { return m_Target; }
  // Applies the caption, hint, font, multi-line, other-string, collection and character-set
  // sections to the target.
  void Apply() const;

 private:
  struct TIndexRecord {
    std::u32string Folded;  // the key folded as LangCompareKeys folds it: the sort and search key
    std::string Key;
    std::vector<std::string> Values;  // one per language, from language 1
  };
  void RebuildIndex();

  std::string m_Name;
  int m_LanguageCount = 1;
  std::array<std::vector<std::string>, LangSectionCount> m_Sections;
  std::array<bool, LangSectionCount> m_Present{};
  std::vector<TIndexRecord> m_Index;
  int m_ActiveLanguage = 1;
  ILangTarget* m_Target = nullptr;
};

// The language dispatcher: links the modules of every window, sets their active language and
// loads replacement files into all of them.
class TLanguageDispatcher {
 public:
  void Link(TLanguageModule& module);
  void Unlink(TLanguageModule& module);

  const std::vector<std::string>& LanguageNames() const { return m_LanguageNames; }
  int LanguageCount() const { return static_cast<int>(m_LanguageNames.size()); }
  int ActiveLanguage() const { return m_ActiveLanguage; }
  // Sets the language on every linked module, which applies itself to its window.
  void SetActiveLanguage(int language);

  // Loads a replacement file into every linked module: ".sib" (compared in upper case) is the
  // binary form, anything else the text form. Returns false and says why in `error` when the
  // file cannot be read or is malformed ("Unrecognized stream format!" for a binary file with a
  // wrong identification text); the modules are then left as they were.
  bool LoadFromFile(const std::string& path, std::string* error = nullptr);
  const std::string& FileName() const { return m_FileName; }
  void SetFileName(std::string path) { m_FileName = std::move(path); }

 private:
  std::vector<TLanguageModule*> m_Modules;
  std::vector<std::string> m_LanguageNames{"French"};
  int m_ActiveLanguage = 1;
  std::string m_FileName;
};

// The main window's module, one of the three process-wide objects. It starts empty; the start-up
// loads the built-in data into it.
TLanguageModule& LangModule();
// Makes another module the process-wide one (tests); nullptr restores the default one.
void SetLangModule(TLanguageModule* module);

// The order of the stStrings index: texts compared without regard to letter case (A to Z and the
// accented letters of Windows-1252), otherwise by character. Sorting and searching both use it,
// so no key is ever missed. Negative, zero or positive like strcmp.
int LangCompareKeys(std::string_view a, std::string_view b);

// Where the replacement file of an executable lies: every ".exe" of the path (any letter case)
// replaced by ".sib", else by ".sil" (appended where the path holds no ".exe"). The ".sib" file
// wins when both exist; Found is empty when neither does.
struct TLangReplacementSearch {
  std::string SibPath;
  std::string SilPath;
  std::string Found;
};
TLangReplacementSearch FindLangReplacementFile(const std::string& exePath);

// Setting switches: `value` equals `literal` ignoring letter case (and so only at equal length).
bool SwitchIs(std::string_view value, std::string_view literal);

// Text conversion between Windows-1252 bytes and UTF-8. A character that Windows-1252 cannot hold
// becomes '?', as does a byte that is not valid UTF-8. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number, as
// Windows maps them, so that every byte string survives the trip to UTF-8 and back.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view text);
// The strict form: false, and the byte offset of the first offending character in `badOffset`,
// when the text is not valid UTF-8 or holds a character Windows-1252 cannot hold.
bool TryUtf8ToCp1252(std::string_view text, std::string& out, size_t* badOffset = nullptr);

}  // namespace velnari
