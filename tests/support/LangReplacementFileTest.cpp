/*
 * Tests the language replacement files, which come in a text form (ini-like, stored as
 * Windows-1252, with backslash escapes) and a binary form headed by LangBinaryIdentification. Both
 * forms are read into and written from TLangReplacement, a list of groups, each holding a module,
 * a section and key/value entries. ApplyLangReplacement merges such a replacement into one
 * TLanguageModule by window name and key. TLanguageDispatcher::LoadFromFile picks a reader by file
 * extension, applies the result to every linked module and reapplies the entries to their targets.
 * FindLangReplacementFile derives the .sib and .sil paths from an executable path and prefers
 * .sib; failed reads leave no groups and give a reason.
 */
#include "support/LangReplacementFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/TraceLog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

using test::TTempDir;
using test::WriteFile;

// Compares group by group in order. The size check is an ASSERT, so it returns before the loop
// indexes past the end of b.
void ExpectSame(const TLangReplacement& a, const TLangReplacement& b) {
  ASSERT_EQ(a.Groups.size(), b.Groups.size());
  for (size_t i = 0; i < a.Groups.size(); ++i) {
    EXPECT_EQ(a.Groups[i].Module, b.Groups[i].Module);
    EXPECT_EQ(a.Groups[i].Section, b.Groups[i].Section);
    EXPECT_EQ(a.Groups[i].Entries, b.Groups[i].Entries) << a.Groups[i].Module;
  }
}

// Values that each form must carry exactly: blanks at the ends, line breaks, backslashes, tabs,
// ini punctuation, letters of the code page.
TLangReplacement Tricky() {
  // Each value tests something the text form must escape or carry: outer blanks, CR LF,
  // backslashes, tabs, '=', ';', '[', '#' and quotes, accented and euro characters, and a control
  // byte. The empty TFormWait group checks that a group with no entries round-trips too.
  TLangReplacement r;
  r.Groups.push_back({"TFormWZ", TLangSection::stStrings,
                      {{"Button_Next", "Suivant >"},
                       {"Padded", "  two blanks each side  "},
                       {"Blank", " "},
                       {"Empty", ""},
                       {"Scenario", "[General]\r\nprompt1=login:\r\n"},
                       {"Path", "Software\\Ombrevale\\"},
                       {"Tabs", "\ta\tb\t"},
                       {"Punctuation", "=;[x] #1 \"q\""},
                       {"Accents", "Système d'exploitation non supporté – œ €"},
                       {"Control", "bell\x07"}}});
  r.Groups.push_back({"TFormSupport", TLangSection::stCaptions, {{"TFormSupport", "Erreur"}}});
  r.Groups.push_back({"TFormWait", TLangSection::stDisplayLabels, {}});
  return r;
}

TEST(LangReplacementFile, BothFormsCarryEveryValueExactly) {
  const TLangReplacement original = Tricky();
  std::string text;
  std::string binary;
  std::string error;
  ASSERT_TRUE(WriteLangReplacementText(original, text, error)) << error;
  ASSERT_TRUE(WriteLangReplacementBinary(original, binary, error)) << error;
  TLangReplacement fromText;
  TLangReplacement fromBinary;
  ASSERT_TRUE(ReadLangReplacementText(text, fromText, error)) << error;
  ASSERT_TRUE(ReadLangReplacementBinary(binary, fromBinary, error)) << error;
  ExpectSame(fromText, original);
  ExpectSame(fromBinary, original);
  // The text form is Windows-1252 on disk.
  EXPECT_NE(text.find("Syst\xE8me"), std::string::npos);
  // Only the outermost blank at each end is escaped: "  two blanks each side  " is written as "\s
  // " at the start and " \s" at the end. That is enough to keep the reader's trimming from
  // removing them, and the line ends in CR LF.
  EXPECT_NE(text.find("Padded=\\s two blanks each side \\s\r\n"), std::string::npos);
}

TEST(LangReplacementFile, ReadsAHandWrittenTextFile) {
  // Blanks around the brackets, the key and the value are trimmed, and \s keeps a blank: "
  // Suivant \s  " trims to "Suivant \s" and reads as "Suivant" plus two spaces. A line ending in
  // LF alone is accepted. \r\n gives CR LF, a doubled backslash gives one backslash, \x41 gives
  // 'A', and \xE9 and \x80 are code-page bytes that come out as é and €.
  const std::string text =
      "; comment\r\n"
      "[ TFormWZ.stStrings ]\r\n"
      "  Button_Next =  Suivant \\s  \r\n"
      "FormWait_checkreso=Premi\xE8re ligne\\r\\nSeconde ligne\n"
      "Path=C:\\\\Velnari\\x41\r\n"
      "Summer=\\xE9t\\xE9 \\x80\r\n"
      "\r\n"
      "[tformwz.STCAPTIONS]\r\n"
      "BNext=Suivant\r\n";
  TLangReplacement r;
  std::string error;
  ASSERT_TRUE(ReadLangReplacementText(text, r, error)) << error;
  ASSERT_EQ(r.Groups.size(), 2u);
  EXPECT_EQ(r.Groups[0].Module, "TFormWZ");
  EXPECT_EQ(r.Groups[0].Section, TLangSection::stStrings);
  EXPECT_EQ(r.Groups[0].Entries,
            (std::vector<TLangReplacementEntry>{{"Button_Next", "Suivant  "},
                                                {"FormWait_checkreso", "Première ligne\r\nSeconde ligne"},
                                                {"Path", "C:\\VelnariA"},
                                                {"Summer", "été €"}}));
  // The module name keeps its spelling, but the section name is matched in any letter case
  // ("STCAPTIONS").
  EXPECT_EQ(r.Groups[1].Module, "tformwz");
  EXPECT_EQ(r.Groups[1].Section, TLangSection::stCaptions);
}

TEST(LangReplacementFile, MalformedTextIsRefusedWithItsReason) {
  struct Case {
    std::string_view text;
    std::string_view reason;
  };
  // The cases are: a section with no ".st" part, an unknown section, an empty window name, an
  // unknown escape, a trailing backslash, a single hex digit, a control byte given by \x, a line
  // without '=', a key repeated in another letter case, and an empty key.
  const Case cases[] = {
      {"[TFormWZ]\r\nA=1\r\n", "is not a window class and a section name"},
      {"[TFormWZ.stNothing]\r\nA=1\r\n", "is not a window class and a section name"},
      {"[.stStrings]\r\nA=1\r\n", "is not a window class and a section name"},
      {"[TFormWZ.stStrings]\r\nA=C:\\Velnari\r\n", "unknown escape \\V"},
      {"[TFormWZ.stStrings]\r\nA=end\\\r\n", "a backslash ends the value"},
      {"[TFormWZ.stStrings]\r\nA=\\x4\r\n", "two hexadecimal digits"},
      {"[TFormWZ.stStrings]\r\nA=\\x01\r\n", "0x01"},
      {"[TFormWZ.stStrings]\r\nA=1\r\nstray words\r\n", "is not key=value"},
      {"[TFormWZ.stStrings]\r\nA=1\r\na=2\r\n", "given twice"},
      {"[TFormWZ.stStrings]\r\n=1\r\n", "the key is empty"},
  };
  for (const Case& c : cases) {
    TLangReplacement r;
    std::string error;
    EXPECT_FALSE(ReadLangReplacementText(c.text, r, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
    // Even when valid groups come before the error, the output stays empty: a failed read leaves
    // no partial result.
    EXPECT_TRUE(r.Groups.empty());
  }
}

TEST(LangReplacementFile, KeysTheTextFormCannotHoldAreRefusedWhenWriting) {
  // These keys would be misread in the text form: '=' inside, a leading ';' or '[', a leading or
  // trailing blank, a control byte. Only the text writer refuses them, naming "the key"; the
  // binary writer carries them.
  for (const std::string_view key : {"a=b", ";a", "[a", " a", "a\t", "a\x02"}) {
    TLangReplacement r;
    r.Groups.push_back({"TFormWZ", TLangSection::stStrings, {{std::string(key), "v"}}});
    std::string out;
    std::string error;
    EXPECT_FALSE(WriteLangReplacementText(r, out, error)) << key;
    EXPECT_NE(error.find("the key"), std::string::npos) << error;
    EXPECT_TRUE(WriteLangReplacementBinary(r, out, error)) << key;
  }
  TLangReplacement r;
  // The character U+2603 has no code-page byte, so both writers refuse it and the error names
  // Windows-1252.
  r.Groups.push_back({"TFormWZ", TLangSection::stStrings, {{"Snow", "\xE2\x98\x83"}}});
  std::string out;
  std::string error;
  EXPECT_FALSE(WriteLangReplacementText(r, out, error));
  EXPECT_FALSE(WriteLangReplacementBinary(r, out, error));
  EXPECT_NE(error.find("Windows-1252"), std::string::npos);
}

TEST(LangReplacementFile, BinaryWithAnotherIdentificationIsAnUnrecognizedStream) {
  std::string good;
  std::string error;
  ASSERT_TRUE(WriteLangReplacementBinary(Tricky(), good, error));
  // An empty stream, the identification without the byte after it, another identification, a text
  // file, and a good stream shifted by one byte all give the same fixed message.
  for (const std::string& bad : {std::string(), std::string("VelnariLangReplacement/1"),
                                 std::string("VelnariLangReplacement/2\0", 25),
                                 std::string("[TFormWZ.stStrings]\r\nA=1\r\n"),
                                 "x" + good}) {
    TLangReplacement r;
    EXPECT_FALSE(ReadLangReplacementBinary(bad, r, error));
    EXPECT_EQ(error, "Unrecognized stream format!");
  }
}

TEST(LangReplacementFile, EveryTruncationAndForgeryOfTheBinaryFormIsRefused) {
  std::string good;
  std::string error;
  ASSERT_TRUE(WriteLangReplacementBinary(Tricky(), good, error));
  // The header counts the identification plus the one byte after it. Every cut from the header
  // length up to one byte short of the whole stream is refused and leaves no groups.
  const size_t header = LangBinaryIdentification.size() + 1;
  for (size_t length = header; length < good.size(); ++length) {
    TLangReplacement r;
    EXPECT_FALSE(ReadLangReplacementBinary(good.substr(0, length), r, error)) << length;
    EXPECT_TRUE(r.Groups.empty());
  }
  TLangReplacement r;
  // Even one extra byte after the last group is refused, with its own message.
  EXPECT_FALSE(ReadLangReplacementBinary(good + "x", r, error));
  EXPECT_EQ(error, "bytes follow the last group");

  std::string hugeCount = good;
  // The four bytes after the header hold the group count. Overwriting them with a count far beyond
  // what the remaining bytes can hold must make the read fail.
  hugeCount.replace(header, 4, "\xFF\xFF\xFF\x7F");
  EXPECT_FALSE(ReadLangReplacementBinary(hugeCount, r, error));

  // The first group: the length of "TFormWZ", the name, then the section number.
  std::string badSection = good;
  // The offset goes past the header, the 4-byte group count, the 4-byte name length and the 7
  // bytes of "TFormWZ", which lands on the first group's section number; 12 is out of range and is
  // named in the error.
  badSection[header + 4 + 4 + 7] = 12;
  EXPECT_FALSE(ReadLangReplacementBinary(badSection, r, error));
  EXPECT_NE(error.find("section number 12"), std::string::npos) << error;
}

TEST(LangReplacementFile, AppliesEntriesByKeyAndAddsTheNewOnes) {
  // Module names match in any letter case, so "tformwz" reaches this module. "testitem" replaces
  // the value of TestItem but keeps the stored key spelling, while "Test_Item" differs by its
  // underscore and is appended after B. The absent stFonts section is created, and the TFormWait
  // group is ignored.
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(
      "stCaptions\r\nBNext\x01Suivant\x01\r\nstStrings\r\nTestItem\x01old\x01\r\nB\x01" "b\x01\r\n");
  TLangReplacement r;
  r.Groups.push_back({"tformwz", TLangSection::stStrings, {{"testitem", "new"}, {"Test_Item", "added"}}});
  r.Groups.push_back({"TFormWZ", TLangSection::stFonts, {{"Label1", "Tahoma"}}});
  r.Groups.push_back({"TFormWait", TLangSection::stCaptions, {{"BNext", "not for this window"}}});
  ApplyLangReplacement(module, r);
  EXPECT_EQ(module.Entries(TLangSection::stStrings),
            (std::vector<std::string>{"TestItem\x01new\x01", "B\x01" "b\x01", "Test_Item\x01" "added\x01"}));
  EXPECT_EQ(module.GetText("TESTITEM"), "new");
  EXPECT_EQ(module.GetText("test_item"), "added");
  EXPECT_EQ(module.Entries(TLangSection::stCaptions), std::vector<std::string>{"BNext\x01Suivant\x01"});
  EXPECT_EQ(module.Entries(TLangSection::stFonts), std::vector<std::string>{"Label1\x01Tahoma\x01"});
}

// Keeps only caption entries, with the last value per key, so a test can see what a module pushed
// to its window.
class TCaptionTarget : public ILangTarget {
 public:
  void ApplyLangEntry(TLangSection section, const std::string& key,
                      const std::string& value) override {
    if (section == TLangSection::stCaptions) Captions[key] = value;
  }
  std::map<std::string, std::string> Captions;
};

class LangDispatcherFile : public ::testing::Test {
 protected:
  // The main module gets a target before language 1 is activated, so the built-in caption is
  // already applied before any file loads; the support module has no target.
  void SetUp() override {
    main.LoadTranslationData("stCaptions\r\nBNext\x01Suivant\x01\r\nstStrings\r\nTestItem\x01old\x01\r\n");
    support.LoadTranslationData("stStrings\r\nForm_Error_title\x01" "Erreur\x01\r\n");
    main.SetTarget(&mainTarget);
    dispatcher.Link(main);
    dispatcher.Link(support);
    dispatcher.SetActiveLanguage(1);
  }
  // Builds the replacement through the text writer, so a test depends on writer and reader
  // agreeing rather than on a hand-written text.
  std::string Replacement() const {
    TLangReplacement r;
    r.Groups.push_back({"TFormWZ", TLangSection::stStrings, {{"Test_Item", "from file"}}});
    r.Groups.push_back({"TFormWZ", TLangSection::stCaptions, {{"BNext", "Next >"}}});
    r.Groups.push_back({"TFormSupport", TLangSection::stStrings, {{"Form_Error_title", "Fehler"}}});
    std::string text;
    std::string error;
    EXPECT_TRUE(WriteLangReplacementText(r, text, error));
    return text;
  }
  // The built-in state: Test_Item is absent, the built-in caption is in force, and FileName is
  // empty because no file has been loaded.
  void ExpectBuiltIn() {
    EXPECT_EQ(main.GetText("Test_Item"), "");
    EXPECT_EQ(mainTarget.Captions["BNext"], "Suivant");
    EXPECT_EQ(support.GetText("Form_Error_title"), "Erreur");
    EXPECT_EQ(dispatcher.FileName(), "");
  }
  // TestItem keeps "old" because the file's key Test_Item differs by its underscore; the caption
  // change reaching the target shows that entries were reapplied after loading.
  void ExpectReplaced() {
    EXPECT_EQ(main.GetText("Test_Item"), "from file");
    EXPECT_EQ(main.GetText("TestItem"), "old");
    EXPECT_EQ(mainTarget.Captions["BNext"], "Next >");
    EXPECT_EQ(support.GetText("form_error_title"), "Fehler");
  }

  TTempDir dir;
  TLanguageModule main{"TFormWZ"};
  TLanguageModule support{"TFormSupport"};
  TCaptionTarget mainTarget;
  TLanguageDispatcher dispatcher;
};

TEST_F(LangDispatcherFile, TextFileReplacesEntriesOfEveryWindowAndReappliesThem) {
  const std::string path = dir.File("QRV_Velnari.sil");
  WriteFile(path, Replacement());
  // The error string starts non-empty so the test can show that a successful load clears it.
  std::string error = "stale";
  ASSERT_TRUE(dispatcher.LoadFromFile(path, &error)) << error;
  EXPECT_EQ(error, "");
  ExpectReplaced();
  EXPECT_EQ(dispatcher.FileName(), path);
}

TEST_F(LangDispatcherFile, TheExtensionSibInAnyCaseChoosesTheBinaryReader) {
  TLangReplacement r;
  std::string error;
  // The binary file is built from the parsed text, so it holds the same groups that ExpectReplaced
  // checks.
  ASSERT_TRUE(ReadLangReplacementText(Replacement(), r, error));
  std::string binary;
  ASSERT_TRUE(WriteLangReplacementBinary(r, binary, error));
  WriteFile(dir.File("a.SiB"), binary);
  ASSERT_TRUE(dispatcher.LoadFromFile(dir.File("a.SiB"), &error)) << error;
  ExpectReplaced();
  // A text file named ".sib" is read as binary, and so refused.
  WriteFile(dir.File("b.sib"), Replacement());
  EXPECT_FALSE(dispatcher.LoadFromFile(dir.File("b.sib"), &error));
  EXPECT_EQ(error, "Unrecognized stream format!");
}

TEST_F(LangDispatcherFile, ABadFileLeavesTheBuiltInDataInForceAndSaysWhy) {
  TScopedMemoryTrace trace;
  const std::string text = Replacement();
  struct Case {
    std::string name;
    std::string content;
    std::string reason;
  };
  // Cases: a missing file, a text file whose bad escape follows valid groups (none of which may be
  // applied), a foreign header, and a binary stream cut short. After each failure the built-in
  // data must still be in force.
  const std::vector<Case> cases = {
      {"missing.sil", "", "cannot read"},
      {"half.sil", text + "[TFormWZ.stStrings]\r\nBroken=\\q\r\n", "unknown escape"},
      {"wrong.sib", "MZ\x90\0\x03", "Unrecognized stream format!"},
      {"cut.sib", std::string(LangBinaryIdentification) + std::string("\0\x02\0", 3), "truncated"},
  };
  for (const Case& c : cases) {
    // "missing.sil" is never written, so reading it must fail.
    if (c.name != "missing.sil") WriteFile(dir.File(c.name), c.content);
    std::string error;
    EXPECT_FALSE(dispatcher.LoadFromFile(dir.File(c.name), &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << " gave: " << error;
    ExpectBuiltIn();
  }
  // At least one of the failed loads must have been traced as an error.
  EXPECT_FALSE(trace.Sink().Texts(TTraceKind::Error).empty());
  // A directory path, with no error pointer passed, must still return false.
  EXPECT_FALSE(dispatcher.LoadFromFile(dir.Path()));  // a folder, and no error wanted
}

TEST(LangReplacementSearch, SibWinsOverSilAndEveryExeIsReplaced) {
  TTempDir dir;
  // The executable sits in "Setup.EXE.d", and the expected paths point into sibling folders:
  // ".EXE" in the folder name and ".Exe" in the file name are both replaced whatever their letter
  // case. Example: Setup.EXE.d/QRV_Velnari.Exe gives Setup.sib.d/QRV_Velnari.sib.
  const std::string folder = dir.File("Setup.EXE.d");
  std::filesystem::create_directory(dir.File("Setup.sib.d"));
  std::filesystem::create_directory(dir.File("Setup.sil.d"));
  const std::string exe = folder + "/QRV_Velnari.Exe";

  TLangReplacementSearch search = FindLangReplacementFile(exe);
  EXPECT_EQ(search.SibPath, dir.File("Setup.sib.d/QRV_Velnari.sib"));
  EXPECT_EQ(search.SilPath, dir.File("Setup.sil.d/QRV_Velnari.sil"));
  // Found is empty while neither file exists. It becomes the .sil file when that file is alone,
  // and the .sib file once both exist.
  EXPECT_EQ(search.Found, "");

  WriteFile(search.SilPath, "");
  EXPECT_EQ(FindLangReplacementFile(exe).Found, search.SilPath);
  WriteFile(search.SibPath, "");
  EXPECT_EQ(FindLangReplacementFile(exe).Found, search.SibPath);

  // A Linux executable has no ".exe": the extension is appended.
  const TLangReplacementSearch plain = FindLangReplacementFile("/opt/velnari/QRV_Velnari");
  EXPECT_EQ(plain.SibPath, "/opt/velnari/QRV_Velnari.sib");
  EXPECT_EQ(plain.SilPath, "/opt/velnari/QRV_Velnari.sil");
}

}  // namespace
}  // namespace velnari
