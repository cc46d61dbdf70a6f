/*
 * Drives the velnari-lang and bootstrap velnari-langc programs as child processes and checks their
 * output files, stdout, stderr and exit codes, comparing results with TLanguageModule,
 * TLanguageDispatcher and BuiltInTranslationData. Compile cases feed a .lang source and compare
 * the compiled bytes. Per section, the compiled data holds a name line followed by key 0x01 value
 * 0x01 lines, each ending CR LF. The fixture writes per-window .lang sources into a temp folder,
 * and keys, get, to-text and check are pointed at that folder with --sources. Exit codes follow
 * one scheme: 0 for success, 1 for a data or lookup failure, 2 for a wrong command line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/BuiltInData.h"
#include "support/LangReplacementFile.h"
#include "support/LanguageModule.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// Puts the tool's path under the build folder in front of the words, so each test passes only the
// subcommand and its arguments; compile cases pick the bootstrap velnari-langc, everything else
// the default tool.
test::TProcessResult Lang(std::vector<std::string> words, const std::string& tool = "velnari-lang") {
  words.insert(words.begin(), test::BuildDir() + "/tools/lang/" + tool);
  return test::RunProgram(std::move(words));
}

// One compile case: an empty error means the source must compile to exactly data, otherwise the
// compile must fail and stderr must hold error right after the source path.
struct TCompileCase {
  const char* name;
  std::string source;
  std::string data;   // the expected translation data, when it compiles
  std::string error;  // otherwise, a part of the message ("line: reason")
};

// Ends each line with CR LF, so the expected data can be written as the compiled file's lines
// without spelling out every line end.
std::string Bytes(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) out.append(line).append("\r\n");
  return out;
}

// Besides the basic syntax, the cases pin these rules: sections come out in a fixed order whatever
// the source order, and repeated sections merge. A section with no entries still gives its name
// line. Inside a multi-line value each line break becomes 0x19 0x1A, and the break before the
// closing tag is dropped, so a blank line before it leaves one trailing break. The closing tag
// must match exactly, so END followed by a space does not close the value.
TEST(LangCompile, SourceFormat) {
  const TCompileCase cases[] = {
      {"key and value", "[stStrings]\nA=1\n  B  = two  words \n",
       Bytes({"stStrings", "A\x01" "1\x01", "B\x01 two  words \x01"}), ""},
      {"the first = ends the key", "[stStrings]\nK=a=b<<c<@d\n", Bytes({"stStrings", "K\x01" "a=b<<c<@d\x01"}), ""},
      {"comments and blanks", "; top\n# top\n\n \t \n[stStrings]\n  ; indented\nA=1\n",
       Bytes({"stStrings", "A\x01" "1\x01"}), ""},
      {"empty value", "[stStrings]\nA=\n", Bytes({"stStrings", "A\x01\x01"}), ""},
      {"multi-line value", "[stStrings]\nIni<<END\n[General]\n; kept\n  x = 1\n\nEND\nB=2\n",
       Bytes({"stStrings", "Ini\x01[General]\x19\x1A; kept\x19\x1A  x = 1\x19\x1A\x01", "B\x01" "2\x01"}), ""},
      {"empty multi-line value", "[stStrings]\nA<<E\nE\n", Bytes({"stStrings", "A\x01\x01"}), ""},
      {"CR LF source", "[stStrings]\r\nA<<E\r\none\r\ntwo\r\nE\r\nB=x\r\n",
       Bytes({"stStrings", "A\x01one\x19\x1Atwo\x01", "B\x01x\x01"}), ""},
      {"fixed section order, sections merged",
       "[stStrings]\nA=1\n[STCAPTIONS]\nTFormWZ=Assistant\n[stStrings]\nB=2\n[stDisplayLabels]\n",
       Bytes({"stCaptions", "TFormWZ\x01" "Assistant\x01", "stDisplayLabels", "stStrings",
              "A\x01" "1\x01", "B\x01" "2\x01"}),
       ""},
      {"UTF-8 becomes Windows-1252", "\xEF\xBB\xBF[stStrings]\nA=Système – € œ\n",
       Bytes({"stStrings", "A\x01Syst\xE8me \x96 \x80 \x9C\x01"}), ""},
      {"last line without line end", "[stStrings]\nA=1", Bytes({"stStrings", "A\x01" "1\x01"}), ""},
      {"no section", "A=1\n", "", ":1: an entry before any section"},
      {"unknown section", "[stNothing]\n", "", ":1: unknown section [stNothing]"},
      {"not an entry", "[stStrings]\nnonsense\n", "", ":2: expected a section"},
      {"empty key", "[stStrings]\n  =1\n", "", ":2: the key is empty"},
      {"character outside the code page", "[stStrings]\nA=snow \xE2\x98\x83\n", "",
       ":2: column 6: \"\xE2\x98\x83\" is not a character Windows-1252 can hold"},
      {"not UTF-8", "[stStrings]\nA=d\xE9j\xE0\n", "", ":2: column 2: the text is not valid UTF-8"},
      {"outside the code page in a key", "[stStrings]\n\xE2\x98\x83=1\n", "", ":2: the key: column 1"},
      {"outside the code page in a multi-line value", "[stStrings]\nA<<E\nok\n\xE2\x98\x83\nE\n", "", ":4: column 1"},
      {"unterminated multi-line value", "[stStrings]\nA<<END\nx\nEND \n", "", ":2: no line END ends the value"},
      {"multi-line without tag", "[stStrings]\nA<<  \n", "", ":2: << must be followed by the tag"},
      {"key twice, letter case ignored", "[stStrings]\nAbc=1\n\nabc=2\n", "",
       ":4: the key abc is given twice in [stStrings] (first at line 2)"},
      {"delimiter byte", "[stStrings]\nA=a\x01" "b\n", "", ":2: holds a byte 0x01"},
      {"missing included file", "[stStrings]\nA<@ missing.ini\n", "", ":2: cannot read"},
      {"include without path", "[stStrings]\nA<@\n", "", ":2: <@ must be followed by a path"},
  };
  // One temp folder serves every case, and the source and output names are reused from case to
  // case.
  TTempDir dir;
  for (const TCompileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir.File("case.lang");
    const std::string output = dir.File("case.dat");
    // Removes the previous case's output, so a failing case's check that no output exists can only
    // pass if this compile left none.
    std::filesystem::remove(output);
    WriteFile(source, c.source);
    const auto result = Lang({"compile", source, output}, "velnari-langc");
    if (c.error.empty()) {
      ASSERT_EQ(result.ExitCode, 0) << result.Err;
      EXPECT_EQ(ReadFile(output), c.data);
    } else {
      EXPECT_EQ(result.ExitCode, 1);
      // Messages are found as the source path followed by :line: reason, so an expected text
      // starting with a colon pins both the path prefix and the line number.
      EXPECT_NE(result.Err.find(source + c.error), std::string::npos) << result.Err;
      EXPECT_FALSE(std::filesystem::exists(output));
    }
  }
}

// Included files are copied byte for byte: 0xE9 and 0xE0 stay single Windows-1252 bytes rather
// than being read as UTF-8. CR LF, a lone CR and a lone LF each become one 0x19 0x1A break, and a
// file without a final line end gives no trailing break.
TEST(LangCompile, IncludedFilesAreTakenAsWindows1252WithCrLfLineEnds) {
  TTempDir dir;
  std::filesystem::create_directory(dir.File("scenarios"));
  WriteFile(dir.File("scenarios/main.ini"), "[General]\nname=d\xE9j\xE0\r\nx=1\ry=2\n");
  WriteFile(dir.File("scenarios/short.ini"), "no line end");
  // The Short entry shows that spaces around the key and after <@ are dropped.
  WriteFile(dir.File("w.lang"), "[stStrings]\nInicontent<@scenarios/main.ini\nShort <@ scenarios/short.ini\n");
  // This compile uses the full tool and also asks for a depfile listing the output, then the
  // source, then each included file in the order met.
  const auto result = Lang({"compile", dir.File("w.lang"), dir.File("w.dat"), "--depfile", dir.File("w.d")});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(ReadFile(dir.File("w.dat")),
            Bytes({"stStrings", "Inicontent\x01[General]\x19\x1Aname=d\xE9j\xE0\x19\x1Ax=1\x19\x1Ay=2\x19\x1A\x01",
                   "Short\x01no line end\x01"}));
  TLanguageModule module;
  // Loading the compiled bytes shows the 0x19 0x1A pairs turn back into CR LF and the Windows-1252
  // bytes come back as UTF-8; the key matches despite being asked in lower case.
  module.LoadTranslationData(ReadFile(dir.File("w.dat")));
  EXPECT_EQ(module.GetText("inicontent"), "[General]\r\nname=déjà\r\nx=1\r\ny=2\r\n");
  // The build rebuilds the data when the source or an included file changes.
  EXPECT_EQ(ReadFile(dir.File("w.d")), dir.File("w.dat") + ": " + dir.File("w.lang") + " " +
                                           dir.File("scenarios/main.ini") + " " +
                                           dir.File("scenarios/short.ini") + "\n");
}

// Writes three window sources before each test; TFormWait has a section with no entries, and no
// source exists for TForm_Saisi or TFormNone.
class LangToolData : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.File("TFormWZ.lang"),
              "[stCaptions]\nTFormWZ=Assistant\n[stStrings]\nButton_Next=Suivant >\n"
              "TestItem=test\nFormWait_checkreso<<E\nligne 1\n ligne 2 \nE\nEmpty=\n");
    WriteFile(dir.File("TFormSupport.lang"), "[stStrings]\nForm_Error_title=Erreur : Système\n");
    WriteFile(dir.File("TFormWait.lang"), "[stStrings]\n");
  }
  test::TProcessResult Run(std::vector<std::string> words) {
    // Inserts --sources after the subcommand word, so words must hold at least the subcommand; the
    // tool then reads this folder's .lang files instead of built-in data.
    words.insert(words.begin() + 1, {"--sources", dir.Path()});
    return Lang(std::move(words));
  }
  TTempDir dir;
};

// Without a window name, keys and get use TFormWZ, and keys lists only its stStrings keys in
// source order, leaving out the stCaptions entry. A known window without a source gives empty data
// and exit 0, while an unknown window gives exit 1. get matches keys ignoring case and prints the
// value with a final LF, its inner breaks as CR LF.
TEST_F(LangToolData, KeysAndGet) {
  auto keys = Run({"keys"});
  EXPECT_EQ(keys.ExitCode, 0) << keys.Err;
  EXPECT_EQ(keys.Out, "Button_Next\nTestItem\nFormWait_checkreso\nEmpty\n");
  EXPECT_EQ(Run({"keys", "TFormWait"}).Out, "");
  EXPECT_EQ(Run({"keys", "TForm_Saisi"}).ExitCode, 0);  // no source: empty data

  auto get = Run({"get", "formwait_CHECKRESO"});
  EXPECT_EQ(get.ExitCode, 0) << get.Err;
  EXPECT_EQ(get.Out, "ligne 1\r\n ligne 2 \n");
  EXPECT_EQ(Run({"get", "Form_Error_title", "TFormSupport"}).Out, "Erreur : Système\n");
  EXPECT_EQ(Run({"get", "Empty"}).ExitCode, 0);

  auto missing = Run({"get", "Test_Item"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Err, "velnari-lang: no key Test_Item in TFormWZ\n");
  auto unknown = Run({"keys", "TFormNone"});
  EXPECT_EQ(unknown.ExitCode, 1);
  EXPECT_NE(unknown.Err.find("unknown window TFormNone"), std::string::npos);
}

// to-text --built-in writes every window into one text file with [Window.section] headers, CR LF
// line ends and Windows-1252 text. to-binary and to-text convert between that form and a binary
// form, and converting back must give identical bytes.
TEST_F(LangToolData, ConversionsRoundTripAndTheProgramReadsTheirResult) {
  const std::string text = dir.File("all.sil");
  const std::string binary = dir.File("all.sib");
  const std::string again = dir.File("again.sil");
  ASSERT_EQ(Run({"to-text", "--built-in", text}).ExitCode, 0);
  ASSERT_EQ(Run({"to-binary", text, binary}).ExitCode, 0);
  ASSERT_EQ(Run({"to-text", binary, again}).ExitCode, 0);
  EXPECT_EQ(ReadFile(again), ReadFile(text));
  EXPECT_NE(ReadFile(text).find("[TFormSupport.stStrings]\r\nForm_Error_title=Erreur : Syst\xE8me\r\n"),
            std::string::npos);

  TLanguageModule main("TFormWZ");
  TLanguageModule support("TFormSupport");
  // With both modules linked, the dispatcher loads either form from one file and hands each module
  // its own window's strings; the multi-line value comes back without a trailing break.
  TLanguageDispatcher dispatcher;
  dispatcher.Link(main);
  dispatcher.Link(support);
  for (const std::string& path : {text, binary}) {
    std::string error;
    ASSERT_TRUE(dispatcher.LoadFromFile(path, &error)) << error;
    EXPECT_EQ(main.GetText("FormWait_checkreso"), "ligne 1\r\n ligne 2 ");
    EXPECT_EQ(support.GetText("Form_Error_title"), "Erreur : Système");
  }

  // to-text refuses a text-form input, and the text form treats a backslash as an escape, so
  // to-binary fails on an unknown escape such as \v.
  const auto wrongForm = Run({"to-text", text, "-"});
  EXPECT_EQ(wrongForm.ExitCode, 1);
  EXPECT_NE(wrongForm.Err.find("Unrecognized stream format!"), std::string::npos);
  WriteFile(dir.File("bad.sil"), "[TFormWZ.stStrings]\nA=C:\\v\\y\n");
  const auto badText = Run({"to-binary", dir.File("bad.sil"), "-"});
  EXPECT_EQ(badText.ExitCode, 1);
  EXPECT_NE(badText.Err.find("unknown escape \\v"), std::string::npos) << badText.Err;
}

// check scans the tree for GetText calls with a string-literal key and looks each key up in every
// window's data, ignoring case. The call marked lang:optional and the one with a variable key are
// not counted. The call under tests/ is neither counted nor reported, which leaves three calls
// checked. The missing key is reported with its file and line and makes the exit code 1.
TEST_F(LangToolData, CheckFindsKeysTheCodeAsksForAndTheDataLacks) {
  TTempDir root;
  std::filesystem::create_directories(root.File("app/pages"));
  std::filesystem::create_directories(root.File("tests/app"));
  WriteFile(root.File("app/pages/Page.cpp"),
            "void F() {\n"
            "  LangModule().GetText(\"Button_Next\");\n"
            "  m_Lang.GetText( \"Form_Error_title\" );\n"
            "  LangModule().GetText(\"Statut_Nothing\");\n"
            "  Trace().SendWarning(\"Test = \", LangModule().GetText(\"Test_Item\"));  // lang:optional\n"
            "  LangModule().GetText(key);\n"
            "}\n");
  WriteFile(root.File("tests/app/PageTest.cpp"), "GetText(\"OnlyInTests\");\n");
  auto check = Run({"check", root.Path()});
  EXPECT_EQ(check.ExitCode, 1);
  EXPECT_EQ(check.Out, root.File("app/pages/Page.cpp") + ":4: key Statut_Nothing is in no window's data\n"
                       "3 GetText calls checked, 1 missing keys\n");

  // Adding the key in lower case to another window's source is enough for the check to pass.
  WriteFile(dir.File("TFormWait.lang"), "[stStrings]\nstatut_nothing=x\n");
  check = Run({"check", root.Path()});
  EXPECT_EQ(check.ExitCode, 0) << check.Out;
}

// Every malformed command line gives exit 2 and the usage on stderr; this includes an unknown
// option, --sources without a value, and --depfile given to keys. --help prints the usage on
// stdout with exit 0.
TEST(LangTool, WrongUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"compile", "a"}, {"frob"}, {"keys", "a", "b"}, {"--bogus", "keys"},
      {"get"}, {"to-text", "x"}, {"keys", "--sources"}, {"keys", "--depfile", "x"},
  };
  for (const auto& words : cases) {
    const auto result = Lang(words);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_NE(result.Err.find("usage: velnari-lang compile"), std::string::npos);
  }
  const auto help = Lang({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Out.find("usage:"), std::string::npos);
  // The bootstrap compiler has no built-in data to answer from.
  const auto bootstrap = Lang({"keys"}, "velnari-langc");
  EXPECT_EQ(bootstrap.ExitCode, 1);
  EXPECT_NE(bootstrap.Err.find("holds no built-in data"), std::string::npos);
}

// The built-in data of each listed window must survive a load and a write unchanged, byte for
// byte; an unknown window has empty data.
TEST(LangBuiltInData, EveryWindowsDataReadsAndWritesBackUnchanged) {
  for (const char* window : {"TFormWZ", "TFormWait", "TFormSupport", "TForm_Saisi", "TAdapter_Detail"}) {
    const std::string_view data = BuiltInTranslationData(window);
    TLanguageModule module(window);
    module.LoadTranslationData(data);
    EXPECT_EQ(module.WriteTranslationData(), data) << window;
  }
  EXPECT_TRUE(BuiltInTranslationData("TFormNone").empty());
}

}  // namespace
}  // namespace velnari
