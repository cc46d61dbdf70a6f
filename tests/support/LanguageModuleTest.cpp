/*
 * Tests TLanguageModule, which loads translation data as CR LF lines. Section-name lines start
 * sections, and each entry line holds fields split by the \x01 byte: the key first, then one value
 * per language. Key lookups ignore letter case only, and WriteTranslationData gives the bytes back
 * with sections in a fixed order. Activating a language pushes the entries of certain sections to
 * an ILangTarget, and TLanguageDispatcher passes activation on to each linked module. The file
 * also covers the process-wide module, SwitchIs, key ordering, and Windows-1252/UTF-8 conversion.
 */
#include "support/LanguageModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace velnari {
namespace {

// Translation data from lines, each ended by CR LF as the layout wants.
std::string Data(std::initializer_list<std::string_view> lines) {
  // Appends CR LF after every line, the last one included, so the data ends with a line break.
  std::string bytes;
  for (std::string_view line : lines) bytes.append(line).append("\r\n");
  return bytes;
}

// The SectionsAreWrittenInTheirFixedOrder test shows that MakeEntryLine writes a value's CR LF as
// \x19\x1A and ends the key and the value each with \x01.
std::string Entry(std::string_view key, std::string_view value) {
  return TLanguageModule::MakeEntryLine(key, value);
}

// The stStrings keys of the main window's shipped data, in no particular order: mixed case,
// underscores and digits, which is where a sort and a search that disagree lose keys.
const std::vector<std::string>& MainWindowKeys() {
  // Built once on first call and returned by reference, so each test copies it before shuffling.
  static const std::vector<std::string> keys = {
      "Active_Tracer", "Form_OnTop", "Skin_Active", "Skin_Active_XP", "SplashScreen_Activate_Time",
      "PConfig_ProgressBar_Activate", "PlanCheckActive", "PlanCollectMail", "PlanRecap",
      "SearchUSBAndExcludeOthersDeviceIfFound", "ChangeDeviceName", "Liste_DeviceName_to_Filtre",
      "USB_Default_Gateway", "ProductName", "EmailEnd", "Profile_SvrPop3", "Profile_SvrSMTP",
      "Profile_SvrNNTP", "Profile_HomePage", "Inicontent", "Ini_TestConnection", "__AppBF_VispName",
      "__AppBF_VispMain", "__APPBF_VispReg", "__AppBF_VispConfigFile", "__TelnetLogin",
      "__TelnetPass", "Button_Cancel", "Button_Next", "Button_Prev", "Felicitation_Status",
      "Form_Error_title", "FormInfoAdapter_Info_Gateway", "FormWait_checkreso", "HTMLLabel_RecapLogin",
      "HTMLLabel_RecapPWD", "HtmlLabelCollectInfo", "HTMlLabelDomainName", "HTMLLabelDomainNameError",
      "HTMLlabelEmail", "HTMLlabelEmailError", "HTMlLabelEmaillogin", "HtmlLabellogin",
      "HtmlLabelloginError", "IPVide", "PageRebootOk_HTML_Text", "PageRebootOk_HTML_TextDeviceNotOk",
      "PConfig_Op_Done", "PInfoAdapter_ConfigInterface", "PInfoAdapter_ConfigInterface_NoDevice",
      "PInfoAdapter_ConfigInterfaceError", "resultError", "resultOk", "Status_CheckReseau",
      "status_chooseDevice", "Statut_1Device", "Statut_askFillinfo", "Statut_EditVoIPID_NotRight",
      "Statut_EditVoIPIDEmpty", "TestItem", "TitreInfoNoDevice", "UnknowRouter", "UserNT_NotAdminMsg",
  };
  return keys;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(LanguageModule, EveryKeyIsFoundInAnyLetterCase) {
  std::vector<std::string> keys = MainWindowKeys();
  // The fixed seed gives an order that is the same on every run yet unsorted, so a lookup that
  // depends on the input order would fail.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  std::string bytes = Data({"stStrings"});
  for (const std::string& key : keys) bytes.append(Entry(key, "value of " + key)).append("\r\n");
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(bytes);
  for (const std::string& key : keys) {
    const std::string expected = "value of " + key;
    EXPECT_EQ(module.GetText(key), expected) << key;
    EXPECT_EQ(module.GetText(Lower(key)), expected) << key;
    EXPECT_EQ(module.GetText(Upper(key)), expected) << key;
  }
  // Keys are otherwise exact: an underscore counts, and a prefix is not the key.
  EXPECT_EQ(module.GetText("Test_Item"), "");
  EXPECT_EQ(module.GetText("Ini"), "");
  EXPECT_EQ(module.GetText("Inicontents"), "");
  EXPECT_EQ(module.GetText(""), "");
}

TEST(LanguageModule, ReadsTheByteLayout) {
  TLanguageModule module;
  // A line before any section is ignored, and section names match in any case. In values, \x19\x1A
  // becomes CR LF, a lone \x19 CR and a lone \x1A LF. A line with no delimiter is kept as an
  // entry, index 3 after Two, LoneCR and LoneLF, but has no text. Code-page bytes come back as
  // UTF-8, and only the first value field is returned.
  module.LoadTranslationData(Data({
      "Before\x01ignored\x01",            // outside any section
      "stCaptions",
      "TFormWZ\x01" "Assistant\x01",
      "STSTRINGS",                        // section names ignore letter case
      "Two\x01line one\x19\x1Aline two\x01",
      "LoneCR\x01" "a\x19" "b\x01",
      "LoneLF\x01" "a\x1A" "b\x01",
      "NoDelimiter",
      "Accent\x01" "Syst\xE8me \x80\x01",
      "Fields\x01one\x01two\x01",
      "stHints",
  }));
  EXPECT_EQ(module.GetText("Two"), "line one\r\nline two");
  EXPECT_EQ(module.GetText("LoneCR"), "a\rb");
  EXPECT_EQ(module.GetText("LoneLF"), "a\nb");
  EXPECT_EQ(module.GetText("NoDelimiter"), "");
  EXPECT_EQ(module.Entries(TLangSection::stStrings)[3], "NoDelimiter");
  EXPECT_EQ(module.GetText("Accent"), "Système €");
  EXPECT_EQ(module.GetText("Fields"), "one");
  EXPECT_EQ(module.GetText("Before"), "");
  ASSERT_EQ(module.Entries(TLangSection::stCaptions).size(), 1u);
  // A section heading with no entries still counts as present; an absent section and an empty one
  // both give no entries.
  EXPECT_TRUE(module.HasSection(TLangSection::stHints));
  EXPECT_TRUE(module.Entries(TLangSection::stHints).empty());
  EXPECT_FALSE(module.HasSection(TLangSection::stFonts));
  EXPECT_TRUE(module.Entries(TLangSection::stFonts).empty());
}

TEST(LanguageModule, ALaterSectionLineStartsTheSectionAfreshAndLoadingDropsTheOldData) {
  TLanguageModule module;
  module.LoadTranslationData(Data({"stFonts", "Label1\x01Tahoma\x01"}));
  // The second load drops the earlier stFonts data. Its second "stStrings" line starts that
  // section afresh, so A is lost and only B remains.
  module.LoadTranslationData(Data({"stStrings", "A\x01" "1\x01", "stHints", "stStrings", "B\x01" "2\x01"}));
  EXPECT_FALSE(module.HasSection(TLangSection::stFonts));
  EXPECT_EQ(module.GetText("A"), "");
  EXPECT_EQ(module.GetText("B"), "2");
}

TEST(LanguageModule, OfTwoEntriesWithOneKeyTheFirstIsFound) {
  TLanguageModule module;
  // Lookup returns the earlier of two entries whose keys differ only in letter case.
  module.LoadTranslationData(Data({"stStrings", "Key\x01" "first\x01", "KEY\x01second\x01"}));
  EXPECT_EQ(module.GetText("key"), "first");
}

TEST(LanguageModule, AnyBytesLoadWithoutHarm) {
  TLanguageModule module;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // Every byte value, together with stray and trailing line breaks, must load without a crash;
  // empty and blank-line data must load too.
  module.LoadTranslationData("stStrings\r\n" + bytes + "\r\n\r\n\r");
  module.LoadTranslationData("");
  module.LoadTranslationData("\r\n\r\n");
  EXPECT_EQ(module.GetText("x"), "");
}

TEST(LanguageModule, WritingGivesBackTheBytesRead) {
  // Every byte a value can hold in the layout, and line breaks through their escapes.
  std::string value;
  // Starts at 2, leaving out byte 0 and the \x01 delimiter, and skips CR, LF, \x19 and \x1A
  // because those stand for line breaks in the layout.
  for (int i = 2; i < 256; ++i) {
    if (i != '\r' && i != '\n' && i != 0x19 && i != 0x1A) value.push_back(static_cast<char>(i));
  }
  const std::string bytes = Data({
      "stCaptions", "TFormWZ\x01" "Assistant\x01",
      "stDisplayLabels",
      "stStrings", "Scenario\x01[General]\x19\x1Ax=1\x19\x1A\x01", "All\x01" + value + "\x01",
      "Empty\x01\x01", "NoDelimiter",
      "stCharSets", "Label1\x01" "DEFAULT_CHARSET\x01",
  });
  TLanguageModule module;
  module.LoadTranslationData(bytes);
  // The written bytes equal the input exactly, including the empty stDisplayLabels section, the
  // empty value and the line with no delimiter. GetText returns UTF-8, so converting it back to
  // the code page recovers the value.
  EXPECT_EQ(module.WriteTranslationData(), bytes);
  TLanguageModule again;
  again.LoadTranslationData(module.WriteTranslationData());
  EXPECT_EQ(again.GetText("Scenario"), "[General]\r\nx=1\r\n");
  EXPECT_EQ(Utf8ToCp1252(again.GetText("All")), value);
}

TEST(LanguageModule, SectionsAreWrittenInTheirFixedOrder) {
  TLanguageModule module;
  // Sections are replaced out of order but written in the fixed order. The empty stCaptions
  // section is still written as a heading, and CR LF in a value is written as \x19\x1A.
  module.ReplaceSection(TLangSection::stCharSets, {Entry("A", "ANSI_CHARSET")});
  module.ReplaceSection(TLangSection::stStrings, {Entry("Key", "x\r\ny")});
  module.ReplaceSection(TLangSection::stCaptions, {});
  EXPECT_EQ(module.WriteTranslationData(),
            Data({"stCaptions", "stStrings", "Key\x01x\x19\x1Ay\x01", "stCharSets",
                  "A\x01" "ANSI_CHARSET\x01"}));
  EXPECT_EQ(module.GetText("KEY"), "x\r\ny");
}

TEST(LanguageModule, FieldExtraction) {
  struct Case {
    std::string_view line;
    int k;
    std::string_view field;
  };
  // Field(line, k) returns the k-th \x01-separated field. A field past the end or a negative k
  // gives "", and a missing final delimiter still yields the last field.
  const Case cases[] = {
      {"Key\x01" "French\x01", 0, "Key"},
      {"Key\x01" "French\x01", 1, "French"},
      {"Key\x01" "French\x01", 2, ""},
      {"Key\x01" "French\x01" "English\x01", 2, "English"},
      {"Key\x01" "French", 1, "French"},
      {"Key", 0, "Key"},
      {"Key", 1, ""},
      {"\x01value\x01", 0, ""},
      {"\x01value\x01", 1, "value"},
      {"Key\x01\x01", 1, ""},
      {"Key\x01" "French\x01", -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TLanguageModule::Field(c.line, c.k), c.field) << c.line << " field " << c.k;
  }
}

class TRecordingTarget : public ILangTarget {
 public:
  void ApplyLangEntry(TLangSection section, const std::string& key,
                      const std::string& value) override {
    // Records "section key=value" strings so that a test can compare both the order and the values
    // applied.
    Applied.push_back(std::string(LangSectionName(section)) + " " + key + "=" + value);
  }
  std::vector<std::string> Applied;
};

// Twelve sections with one or two entries each, used to show which sections activation sends to a
// target.
const std::string kEverySection = Data({
    "stCaptions", "TFormWZ\x01" "Assistant\x01", "BNext\x01Suivant\x01",
    "stHints", "BNext\x01" "Etape suivante\x01",
    "stDisplayLabels", "Field\x01label\x01",
    "stFonts", "Label1\x01Tahoma\x01",
    "stMultiLines", "ComboDevice.Items\x01\"a\",\"b\"\x01",
    "stDlgsCaptions", "Dlg\x01x\x01",
    "stStrings", "Key\x01text\x01",
    "stOtherStrings", "ShellLink.LinkName\x01Velnari\x01",
    "stLocales", "Loc\x01x\x01",
    "stCollections", "StatusBar1.Panels[1].Text\x01Version : \x01",
    "stCharSets", "Label1\x01" "ANSI_CHARSET\x01",
    "stListView_TreeView_Items", "Item\x01x\x01",
});

TEST(LanguageModule, ActivationAppliesTheWindowSectionsToTheTarget) {
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(kEverySection);
  TRecordingTarget target;
  module.SetTarget(&target);
  module.SetActiveLanguage(1);
  // Eight entries from seven sections arrive, in the order of the data; stDisplayLabels,
  // stDlgsCaptions, stStrings, stLocales and stListView_TreeView_Items are not sent to the target.
  EXPECT_EQ(target.Applied, (std::vector<std::string>{
                                "stCaptions TFormWZ=Assistant",
                                "stCaptions BNext=Suivant",
                                "stHints BNext=Etape suivante",
                                "stFonts Label1=Tahoma",
                                "stMultiLines ComboDevice.Items=\"a\",\"b\"",
                                "stOtherStrings ShellLink.LinkName=Velnari",
                                "stCollections StatusBar1.Panels[1].Text=Version : ",
                                "stCharSets Label1=ANSI_CHARSET",
                            }));
  // A language the data has no value for applies empty texts and finds nothing.
  target.Applied.clear();
  // The data has no second value field, so language 2 still applies every entry, but with empty
  // values.
  module.SetActiveLanguage(2);
  EXPECT_EQ(target.Applied.front(), "stCaptions TFormWZ=");
  EXPECT_EQ(module.GetText("Key"), "");
}

TEST(LanguageDispatcher, ActiveLanguageReachesEveryLinkedModule) {
  TLanguageModule main("TFormWZ");
  TLanguageModule wait("TFormWait");
  main.LoadTranslationData(Data({"stCaptions", "TFormWZ\x01" "Assistant\x01"}));
  wait.LoadTranslationData(Data({"stCaptions", "TFormWait\x01" "Patientez\x01"}));
  TRecordingTarget mainTarget;
  TRecordingTarget waitTarget;
  main.SetTarget(&mainTarget);
  wait.SetTarget(&waitTarget);
  TLanguageDispatcher dispatcher;
  dispatcher.Link(main);
  dispatcher.Link(wait);
  // The duplicate Link is ignored, so a single activation applies each module's caption exactly
  // once.
  dispatcher.Link(main);  // linking twice applies once
  EXPECT_EQ(dispatcher.LanguageNames(), std::vector<std::string>{"French"});
  EXPECT_EQ(dispatcher.LanguageCount(), 1);
  dispatcher.SetActiveLanguage(1);
  EXPECT_EQ(mainTarget.Applied, std::vector<std::string>{"stCaptions TFormWZ=Assistant"});
  EXPECT_EQ(waitTarget.Applied, std::vector<std::string>{"stCaptions TFormWait=Patientez"});
  // After Unlink, only main receives the second activation, so its target holds 2 entries while
  // the wait target keeps 1.
  dispatcher.Unlink(wait);
  dispatcher.SetActiveLanguage(1);
  EXPECT_EQ(mainTarget.Applied.size(), 2u);
  EXPECT_EQ(waitTarget.Applied.size(), 1u);
}

TEST(LanguageModule, TheProcessWideModuleCanBeReplacedAndRestored) {
  // LangModule is shared by the whole process, so the test ends with SetLangModule(nullptr), which
  // returns to the original module; otherwise later tests would read from other.
  TLanguageModule& original = LangModule();
  EXPECT_EQ(original.Name(), "TFormWZ");
  TLanguageModule other("TFormWZ");
  other.LoadTranslationData(Data({"stStrings", "Key\x01other\x01"}));
  SetLangModule(&other);
  EXPECT_EQ(LangModule().GetText("key"), "other");
  SetLangModule(nullptr);
  EXPECT_EQ(&LangModule(), &original);
}

TEST(LanguageText, Switches) {
  struct Case {
    std::string_view value;
    std::string_view literal;
    bool on;
  };
  // Matching is against the whole value in any letter case: a trailing blank, extra text or a
  // shorter word does not count as on.
  const Case cases[] = {
      {"Yes", "Yes", true},   {"yes", "Yes", true},    {"YES", "yes", true},
      {"No", "yes", false},   {"Yes ", "Yes", false},  {"", "yes", false},
      {"true", "True", true}, {"False/True (False par defaut)", "True", false},
      {"Tru", "True", false}, {"Trueish", "True", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SwitchIs(c.value, c.literal), c.on) << c.value;
}

TEST(LanguageText, KeyOrderFoldsLetterCaseOnly) {
  // Letter case is folded, è included. Otherwise bytes are compared in order: '_' (0x5F) sorts
  // before 'c' (0x63), so Ini_TestConnection comes first, even against INICONTENT, which shows
  // that keys are folded to lower case before comparing.
  EXPECT_EQ(LangCompareKeys("Inicontent", "INICONTENT"), 0);
  EXPECT_EQ(LangCompareKeys("Système", "SYSTÈME"), 0);
  EXPECT_LT(LangCompareKeys("Ini_TestConnection", "Inicontent"), 0);
  EXPECT_LT(LangCompareKeys("Ini_TestConnection", "INICONTENT"), 0);
  EXPECT_LT(LangCompareKeys("Test", "Test_Item"), 0);
  EXPECT_NE(LangCompareKeys("Test_Item", "TestItem"), 0);
  // Two different high bytes stay distinct rather than folding together.
  EXPECT_NE(LangCompareKeys("a\xFF", "a\xFE"), 0);
}

TEST(LanguageText, Cp1252AndUtf8) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Every byte survives the round trip from the code page to UTF-8 and back.
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Cp1252ToUtf8("\xE9t\xE9 \x80 \x9C \x85"), "été € œ …");
  EXPECT_EQ(Utf8ToCp1252("Système d'exploitation"), "Syst\xE8me d'exploitation");

  struct Case {
    std::string_view utf8;
    std::string_view lossy;
    size_t badOffset;  // npos when the strict form succeeds
  };
  // The lossy form gives one '?' for each well-formed character outside the code page and one for
  // each byte of an ill-formed sequence. The strict form returns false and sets badOffset to the
  // byte offset of the first failing sequence.
  const Case cases[] = {
      {"snow \xE2\x98\x83!", "snow ?!", 5},      // U+2603 has no place in the code page
      {"\xC0\x80", "??", 0},                     // overlong NUL
      {"a\xED\xA0\x80", "a???", 1},              // a surrogate
      {"\xE9t\xE9", "?t?", 0},                   // Windows-1252 bytes, not UTF-8
      {"\xC3", "?", 0},                          // cut short
      {"\xF0\x9F\x98\x80", "?", 0},              // beyond the code page
      {"ok \xC5\x92", "ok \x8C", std::string_view::npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.lossy) << c.utf8;
    std::string out;
    size_t bad = std::string_view::npos;
    // On success the strict form must return true and leave bad at npos.
    EXPECT_EQ(TryUtf8ToCp1252(c.utf8, out, &bad), c.badOffset == std::string_view::npos);
    EXPECT_EQ(bad, c.badOffset) << c.utf8;
  }
}

}  // namespace
}  // namespace velnari
