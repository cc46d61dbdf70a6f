/*
 * Implements the velnari-lang commands over the language data. RunLangTool splits the arguments
 * into words and the --sources and --depfile options, builds one TDataSource from them and the
 * built-in data function, and hands both to the handler the first word names. compile runs
 * CompileLangSource and writes the data plus a Make rule naming the source and its included files.
 * to-binary and to-text convert replacement files or assemble one from every window's data. keys,
 * get and check read window data through TDataSource. Handlers return the exit code: 1 through
 * Fail, 2 through WrongUsage.
 */
#include "tools/lang/LangTool.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>

#include "support/LangReplacementFile.h"
#include "support/LanguageModule.h"
#include "tools/lang/LangSource.h"

namespace velnari {

namespace {

// The windows that have data; Check and BuiltInReplacement go through them in this order, and Load
// refuses any other name.
constexpr std::array<std::string_view, 5> kWindows = {"TFormWZ", "TFormWait", "TFormSupport",
                                                      "TForm_Saisi", "TAdapter_Detail"};

// The program's own source folders: the ones whose GetText calls must find their keys.
constexpr std::array<std::string_view, 6> kCodeFolders = {"app",      "support",  "robot",
                                                          "adapters", "platform", "ui"};

const char* Usage() {
  return "usage: velnari-lang compile SOURCE OUTPUT [--depfile FILE]\n"
         "       velnari-lang to-binary TEXTFILE|--built-in OUTPUT\n"
         "       velnari-lang to-text BINARYFILE|--built-in OUTPUT\n"
         "       velnari-lang keys [WINDOW]\n"
         "       velnari-lang get KEY [WINDOW]\n"
         "       velnari-lang check [ROOT]\n"
         "OUTPUT '-' is standard output. WINDOW is TFormWZ (default), TFormWait, TFormSupport,\n"
         "TForm_Saisi or TAdapter_Detail. --sources DIR takes the data from the .lang sources in\n"
         "DIR instead of the built-in data (keys, get, check, --built-in).\n";
}

int Fail(const std::string& message) {
  std::cerr << "velnari-lang: " << message << "\n";
  return 1;
}

int WrongUsage() {
  std::cerr << Usage();
  return 2;
}

// A folder is refused even when the stream reported no error for it; bytes are only handed back on
// success.
bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  if (!in || in.bad() || std::filesystem::is_directory(path)) {
    error = "cannot read " + path;
    return false;
  }
  bytes = content.str();
  return true;
}

// Writes through a temporary file renamed into place, so a build never sees half an output.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error) {
  if (path == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return static_cast<bool>(std::cout);
  }
  // The temporary sits beside the output, so the rename stays within one folder.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      error = "cannot write " + path;
      return false;
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, path, code);
  if (code) {
    // On a failed rename the temporary is removed and any old output is left as it was.
    std::filesystem::remove(temporary, code);
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::string DepfilePath(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

// Where the data of a window comes from: the built-in data, or sources compiled on the spot.
class TDataSource {
 public:
  TDataSource(TBuiltInDataFn builtIn, std::string sources)
      : m_BuiltIn(builtIn), m_Sources(std::move(sources)) {}

  bool Load(std::string_view window, TLanguageModule& module, std::string& error) const {
    if (std::find(kWindows.begin(), kWindows.end(), window) == kWindows.end()) {
      error = "unknown window " + std::string(window) +
              " (TFormWZ, TFormWait, TFormSupport, TForm_Saisi, TAdapter_Detail)";
      return false;
    }
    // The module is reset to an empty one for this window, so nothing from an earlier Load is
    // kept.
    module = TLanguageModule(std::string(window));
    if (!m_Sources.empty()) {
      const std::string source = m_Sources + "/" + std::string(window) + ".lang";
      if (!std::filesystem::exists(source)) return true;  // no source: empty data, as built
      TLangSourceResult result;
      if (!CompileLangSource(source, result, error)) return false;
      module.LoadTranslationData(result.Data);
      return true;
    }
    if (!m_BuiltIn) {
      error = "this build of the tool holds no built-in data; name sources with --sources DIR";
      return false;
    }
    module.LoadTranslationData(m_BuiltIn(window));
    return true;
  }

 private:
  TBuiltInDataFn m_BuiltIn;
  std::string m_Sources;
};

struct TArguments {
  std::vector<std::string> Words;
  std::string Sources;
  std::string Depfile;
};

bool ParseArguments(const std::vector<std::string>& args, TArguments& parsed) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value is the next argument whatever it looks like; a repeated option keeps the last
    // value.
    if (arg == "--sources" || arg == "--depfile") {
      if (i + 1 == args.size()) return false;
      (arg == "--sources" ? parsed.Sources : parsed.Depfile) = args[++i];
    } else if (arg.size() > 1 && arg.starts_with("-") && arg != "--built-in") {
      return false;
    } else {
      parsed.Words.push_back(arg);
    }
  }
  return true;
}

int Compile(const TArguments& a) {
  // Words are compile, SOURCE and OUTPUT; --sources plays no part here.
  if (a.Words.size() != 3) return WrongUsage();
  TLangSourceResult result;
  std::string error;
  if (!CompileLangSource(a.Words[1], result, error)) return Fail(error);
  if (!WriteOutput(a.Words[2], result.Data, error)) return Fail(error);
  if (!a.Depfile.empty()) {
    // For source data/a.lang including x.txt and output out.bin the rule is "out.bin: data/a.lang
    // data/x.txt"; it is written only after the output succeeded.
    std::string rule = DepfilePath(a.Words[2]) + ": " + DepfilePath(a.Words[1]);
    for (const std::string& file : result.Included) rule += " " + DepfilePath(file);
    if (!WriteOutput(a.Depfile, rule + "\n", error)) return Fail(error);
  }
  return 0;
}

// Appends every window's groups in kWindows order; with --sources given, --built-in thus means the
// compiled sources.
bool BuiltInReplacement(const TDataSource& data, TLangReplacement& out, std::string& error) {
  for (const std::string_view window : kWindows) {
    TLanguageModule module;
    if (!data.Load(window, module, error)) return false;
    for (auto& group : LangReplacementGroupsOf(module)) out.Groups.push_back(std::move(group));
  }
  return true;
}

int Convert(const TArguments& a, const TDataSource& data, bool toBinary) {
  if (a.Words.size() != 3) return WrongUsage();
  TLangReplacement replacement;
  std::string error;
  // --built-in stands in place of the input file; toBinary picks the text reader and binary
  // writer, otherwise the reverse.
  if (a.Words[1] == "--built-in") {
    if (!BuiltInReplacement(data, replacement, error)) return Fail(error);
  } else {
    std::string bytes;
    if (!ReadFile(a.Words[1], bytes, error)) return Fail(error);
    const bool read = toBinary ? ReadLangReplacementText(bytes, replacement, error)
                               : ReadLangReplacementBinary(bytes, replacement, error);
    // Read errors get the input name in front; write errors carry their own text.
    if (!read) return Fail(a.Words[1] + ": " + error);
  }
  std::string out;
  const bool written = toBinary ? WriteLangReplacementBinary(replacement, out, error)
                                : WriteLangReplacementText(replacement, out, error);
  if (!written || !WriteOutput(a.Words[2], out, error)) return Fail(error);
  return 0;
}

int Keys(const TArguments& a, const TDataSource& data) {
  if (a.Words.size() > 2) return WrongUsage();
  TLanguageModule module;
  std::string error;
  // Prints the first field of every string-section entry, in the order the data holds them; the
  // default window is TFormWZ.
  if (!data.Load(a.Words.size() == 2 ? a.Words[1] : "TFormWZ", module, error)) return Fail(error);
  for (const std::string& line : module.Entries(TLangSection::stStrings)) {
    std::cout << TLanguageModule::Field(line, 0) << "\n";
  }
  return 0;
}

// Compares with LangCompareKeys, the comparison the compiler uses for duplicate keys.
bool HasKey(const TLanguageModule& module, std::string_view key) {
  const auto& lines = module.Entries(TLangSection::stStrings);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return LangCompareKeys(TLanguageModule::Field(line, 0), key) == 0;
  });
}

int Get(const TArguments& a, const TDataSource& data) {
  if (a.Words.size() < 2 || a.Words.size() > 3) return WrongUsage();
  const std::string window = a.Words.size() == 3 ? a.Words[2] : "TFormWZ";
  TLanguageModule module;
  std::string error;
  if (!data.Load(window, module, error)) return Fail(error);
  // Presence is tested first, so a missing key fails with status 1 instead of printing what
  // GetText gives for it.
  if (!HasKey(module, a.Words[1])) return Fail("no key " + a.Words[1] + " in " + window);
  std::cout << module.GetText(a.Words[1]) << "\n";
  return 0;
}

struct TLangCall {
  std::string File;
  size_t Line = 0;
  std::string Key;
};

// The GetText("literal") calls of one file, less those marked "lang:optional" on their line.
void ScanFile(const std::filesystem::path& path, std::vector<TLangCall>& calls) {
  // Matches GetText with a lone string literal as argument, spaces allowed around it; the literal
  // may hold escapes but no line break, and the captured key keeps escapes as written. Calls with
  // any other argument are not seen.
  static const std::regex call(R"re(GetText\s*\(\s*"((?:[^"\\\n]|\\.)*)"\s*\))re");
  std::string text;
  std::string ignored;
  // An unreadable file is passed over without a message.
  if (!ReadFile(path.string(), text, ignored)) return;
  size_t line = 1;
  size_t counted = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
    const auto at = static_cast<size_t>(it->position(0));
    // Only the newlines since the previous match are counted, so the text is walked once while
    // line stays the match's 1-based line.
    line += static_cast<size_t>(std::count(text.begin() + static_cast<long>(counted), text.begin() + static_cast<long>(at), '\n'));
    counted = at;
    const size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const size_t end = text.find('\n', at + static_cast<size_t>(it->length(0)));
    // The marker may sit anywhere on the lines the call spans, from the start of its first line to
    // the end of its last; at the file's end, npos makes the span run to the end.
    if (text.substr(begin, end - begin).find("lang:optional") != std::string::npos) continue;
    calls.push_back({path.string(), line, (*it)[1].str()});
  }
}

int Check(const TArguments& a, const TDataSource& data) {
  if (a.Words.size() > 2) return WrongUsage();
  // Without ROOT the folder built in as VELNARI_SOURCE_DIR is scanned.
  const std::string root = a.Words.size() == 2 ? a.Words[1] : VELNARI_SOURCE_DIR;
  if (!std::filesystem::is_directory(root)) return Fail(root + " is not a folder");
  std::vector<TLanguageModule> modules(kWindows.size());
  std::string error;
  for (size_t i = 0; i < kWindows.size(); ++i) {
    // All windows load first, so a window whose data fails stops the check before any scanning.
    if (!data.Load(kWindows[i], modules[i], error)) return Fail(error);
  }
  std::vector<TLangCall> calls;
  for (const std::string_view folder : kCodeFolders) {
    const std::filesystem::path dir = std::filesystem::path(root) / folder;
    std::error_code code;
    // Folders missing from ROOT are skipped; with an error code the iteration does not throw.
    if (!std::filesystem::is_directory(dir, code)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, code)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
        ScanFile(entry.path(), calls);
      }
    }
  }
  size_t missing = 0;
  for (const TLangCall& c : calls) {
    // A key passes if any window holds it, not necessarily the window that calls it.
    const bool found = std::any_of(modules.begin(), modules.end(),
                                   [&](const TLanguageModule& m) { return HasKey(m, c.Key); });
    if (!found) {
      std::cout << c.File << ":" << c.Line << ": key " << c.Key << " is in no window's data\n";
      ++missing;
    }
  }
  std::cout << calls.size() << " GetText calls checked, " << missing << " missing keys\n";
  // Status 1 when any key is missing, after each is listed with the totals.
  return missing == 0 ? 0 : 1;
}

}  // namespace

int RunLangTool(const std::vector<std::string>& args, TBuiltInDataFn builtIn) {
  // --help or -h counts only as the first argument; elsewhere it is refused as an unknown option.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << Usage();
    return 0;
  }
  TArguments a;
  if (!ParseArguments(args, a) || a.Words.empty()) return WrongUsage();
  const TDataSource data(builtIn, a.Sources);
  const std::string& command = a.Words[0];
  // --depfile goes only with compile; with any other command it is wrong usage.
  if (!a.Depfile.empty() && command != "compile") return WrongUsage();
  if (command == "compile") return Compile(a);
  if (command == "to-binary") return Convert(a, data, true);
  if (command == "to-text") return Convert(a, data, false);
  if (command == "keys") return Keys(a, data);
  if (command == "get") return Get(a, data);
  if (command == "check") return Check(a, data);
  return WrongUsage();
}

}  // namespace velnari
