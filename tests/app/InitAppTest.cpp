// The start-up: Windows detection, test mode, the trace switch and the language data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "app/InitApp.h"
#include "app/QRV_Velnari.h"
#include "app/main_h.h"
#include "tests/common/TestKit.h"
#include "data/BuiltInData.h"
#include "support/LangReplacementFile.h"
#include "support/LanguageModule.h"
#include "support/TraceLog.h"

namespace velnari {
namespace {

// Translation data in its byte layout with one stStrings section.
std::string StringsData(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The section name comes first, on its own line. Each entry follows as key, '\x01', value,
  // '\x01', CRLF. For example, {{"Active_Tracer", "yes"}} gives
  // "stStrings\r\nActive_Tracer\x01yes\x01\r\n". An empty list gives only the section line, which
  // the tests use when a key must be absent.
  std::string bytes = "stStrings\r\n";
  for (const auto& [key, value] : entries) bytes += key + '\x01' + value + "\x01\r\n";
  return bytes;
}

// Gives each test its own settings record, main language module and memory trace.
class StartupTest : public ::testing::Test {
 protected:
  // Installs this fixture's record and module as the process-wide ones, so GetOS, ActivateTracer,
  // StartMode and InitLanguage act on them through the globals.
  StartupTest() {
    SetAppData(&m_Data);
    SetLangModule(&m_Lang);
  }
  // Both globals go back to nullptr, so no later test can reach members of a destroyed fixture.
  ~StartupTest() override {
    SetAppData(nullptr);
    SetLangModule(nullptr);
  }
  // Gives the main module translation data whose only stStrings entry is Active_Tracer with the
  // given value, which ActivateTracer and StartMode read.
  void SetActiveTracer(const std::string& value) {
    m_Lang.LoadTranslationData(StringsData({{"Active_Tracer", value}}));
  }
  // The memory sink records every trace call, so tests can check kinds, texts and order.
  TTraceMemorySink& Sink() { return m_Trace.Sink(); }

  TAppData m_Data;
  // The module carries the wizard window's name; InitLanguage fills this module when it finds a
  // replacement file.
  TLanguageModule m_Lang{"TFormWZ"};
  // Built with true. GetOSTracesTheNumbersAndTheFlags reads records without switching the trace on
  // first.
  TScopedMemoryTrace m_Trace{true};
};

// --- GetOS ---

struct TOSCase {
  const char* name;
  // The version record handed to GetOS.
  TOSVersionInfo version;
  std::vector<bool TAppData::*> set;  // every other flag must be clear
  // The UnsupportedOS answer expected once GetOS has set the flags.
  bool refused;
};

// The result of WindowsVersionNamed is dereferenced without a check, so only names it knows are
// passed in.
TOSVersionInfo Named(const char* name) { return *WindowsVersionNamed(name); }
// Builds a version record field by field; the service-pack text defaults to empty.
TOSVersionInfo Version(std::uint32_t platform, std::uint32_t major, std::uint32_t minor,
                       std::uint32_t build, const char* csd = "") {
  return {.MajorVersion = major, .MinorVersion = minor, .BuildNumber = build,
          .PlatformId = platform, .CSDVersion = csd};
}

using F = TAppData;
constexpr auto NT = TOSVersionInfo::PlatformWin32NT;
constexpr auto W9x = TOSVersionInfo::PlatformWin32Windows;

// Each case must leave set exactly the flags it lists and clear all the others among the nine.
TEST_F(StartupTest, GetOSSetsExactlyTheFlagsOfEachFamily) {
  // These are the nine family flags the test checks; every case is compared against all of them.
  const std::vector<bool TAppData::*> all = {&F::ModeNT, &F::ModeNT4, &F::Mode95, &F::Mode95R2,
                                             &F::Mode98, &F::Mode98SE, &F::ModeMe, &F::Mode2000,
                                             &F::ModeXP};
  // The service-pack text decides between 95 and OSR2 ("B" alone stays 95, " C" gives OSR2). NT
  // 3.51 is grouped with NT4, and every NT version from 5.1 up counts as XP. The refused cases are
  // 95, OSR2, NT4 and 3.51.
  const std::vector<TOSCase> cases = {
      {"95", Named("95"), {&F::Mode95}, true},
      {"95 OSR2 (B)", Named("95osr2"), {&F::Mode95R2}, true},
      {"95 OSR2 (C)", Version(W9x, 4, 0, 0x04000457, " C"), {&F::Mode95R2}, true},
      {"95 with a short service-pack text", Version(W9x, 4, 0, 0x040003B6, "B"), {&F::Mode95}, true},
      {"98", Named("98"), {&F::Mode98}, false},
      {"98 SE", Named("98se"), {&F::Mode98SE}, false},
      {"Me", Named("me"), {&F::ModeMe}, false},
      {"NT4", Named("nt4"), {&F::ModeNT, &F::ModeNT4}, true},
      {"NT 3.51", Version(NT, 3, 51, 1057), {&F::ModeNT, &F::ModeNT4}, true},
      {"2000", Named("2000"), {&F::ModeNT, &F::Mode2000}, false},
      {"XP", Named("xp"), {&F::ModeNT, &F::ModeXP}, false},
      {"NT 5.2", Version(NT, 5, 2, 3790), {&F::ModeNT, &F::ModeXP}, false},
      {"NT 6.0 counts as XP, not 2000", Version(NT, 6, 0, 6002), {&F::ModeNT, &F::ModeXP}, false},
      {"NT 10.0", Version(NT, 10, 0, 19045), {&F::ModeNT, &F::ModeXP}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Start from every flag set, so that a flag left over from another detection shows.
    for (auto flag : all) m_Data.*flag = true;
    // GetOS writes the flags into the record installed by the fixture.
    GetOS(c.version);
    for (auto flag : all) {
      // A flag is expected set only if the case lists it.
      const bool expected = std::find(c.set.begin(), c.set.end(), flag) != c.set.end();
      EXPECT_EQ(m_Data.*flag, expected);
    }
    // Refusal is decided from the flags GetOS has just written.
    EXPECT_EQ(UnsupportedOS(m_Data), c.refused);
  }
}

// For 98 the trace holds fifteen Information lines: the four raw version numbers, the build number
// split in two, then each of the nine flags as True or False. A separator comes before and after,
// and the routine's entry and exit are also traced.
TEST_F(StartupTest, GetOSTracesTheNumbersAndTheFlags) {
  GetOS(Named("98"));
  // Texts gives the texts of every record of that kind, in the order they were written.
  const auto info = Sink().Texts(TTraceKind::Information);
  const std::vector<std::string> expected = {
      "Major = 4", "Minor = 10", "Build = 67766222", "ID = 1", "BuildNumber High= 7",
      "BuildNumber Low= 206", "95 Mode = False", "95R2 Mode = False", "98 Mode = True",
      "98SE Mode = False", "Me Mode = False", "NT/2000 Mode = False", "NT4 Mode = False",
      "2000 Mode = False", "XP Mode = False"};
  // The comparison is ordered and exact, so adding, dropping or reordering any traced line fails
  // it.
  EXPECT_EQ(info, expected);
  EXPECT_EQ(Sink().Texts(TTraceKind::Separator).size(), 2u);
  EXPECT_TRUE(Sink().Has(TTraceKind::EnterMethod, "InitApp - GetOS"));
  EXPECT_TRUE(Sink().Has(TTraceKind::ExitMethod, "InitApp - GetOS"));
}

// --- ActivateTracer and StartMode ---

TEST_F(StartupTest, ActivateTracerFollowsActiveTracerOrTestMode) {
  struct TCase {
    const char* value;  // nullptr: the key is missing
    bool testMode;
    bool on;
  };
  // "yes" matches in any letter case but nothing else does, not even with a trailing space. An
  // empty or missing key leaves the trace off, and test mode switches it on whatever the key
  // holds.
  const TCase cases[] = {
      {"yes", false, true},  {"YES", false, true}, {"Yes", false, true}, {"yes ", false, false},
      {"No", false, false},  {"", false, false},   {nullptr, false, false}, {"No", true, true},
      {nullptr, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "(missing)") + (c.testMode ? " test" : ""));
    if (c.value) {
      SetActiveTracer(c.value);
    } else {
      // Data holding only the section line leaves Active_Tracer missing.
      m_Lang.LoadTranslationData(StringsData({}));
    }
    m_Data.TestMode = c.testMode;
    // Cleared so the checks see only what this ActivateTracer call wrote.
    Sink().Clear();
    ActivateTracer();
    EXPECT_EQ(Trace().Enabled(), c.on);
    EXPECT_EQ(Sink().Has(TTraceKind::Warning, "Tracer Activé"), c.on);
    // Switching on writes four separators around the "Tracer Activé" warning; staying off writes
    // neither.
    EXPECT_EQ(Sink().Texts(TTraceKind::Separator).size(), c.on ? 4u : 0u);
  }
}

TEST_F(StartupTest, ATraceWhoseSinkFailedStaysOffEvenInTestMode) {
  // The trace starts off, and the sink is made to fail when opened, so any attempt to switch the
  // trace on fails.
  Trace().SetEnabled(false);
  Sink().SetFailOpen(true);
  SetActiveTracer("yes");
  // Even with "yes", the trace stays off and SinkFailed reports the failed open.
  ActivateTracer();
  EXPECT_FALSE(Trace().Enabled());
  EXPECT_TRUE(Trace().SinkFailed());

  // Neither test mode nor a "-t" StartMode gets the trace on again once its sink has failed, and
  // nothing at all reaches the sink.
  m_Data.TestMode = true;
  ActivateTracer();
  StartMode({"/opt/velnari/QRV_Velnari", "-t"});
  EXPECT_TRUE(m_Data.TestMode);
  EXPECT_FALSE(Trace().Enabled());
  EXPECT_TRUE(Sink().Records().empty());
}

TEST_F(StartupTest, StartModeRecognisesOnlyTheTestSwitches) {
  struct TCase {
    std::vector<std::string> params;
    bool testMode;
  };
  // "-t" and "-test" match in any letter case, and in any position after the program path.
  // Prefixes, doubled dashes, slashes and trailing spaces do not match. An empty list, or one
  // holding only the path, gives no test mode.
  const TCase cases[] = {
      {{"/opt/velnari/QRV_Velnari", "-T"}, true},
      {{"/opt/velnari/QRV_Velnari", "-test"}, true},
      {{"/opt/velnari/QRV_Velnari", "-TeSt"}, true},
      {{"/opt/velnari/QRV_Velnari", "-x", "-t"}, true},
      {{"/opt/velnari/QRV_Velnari", "--t"}, false},
      {{"/opt/velnari/QRV_Velnari", "-te"}, false},
      {{"/opt/velnari/QRV_Velnari", "/t"}, false},
      {{"/opt/velnari/QRV_Velnari", "-t "}, false},
      {{"/opt/velnari/QRV_Velnari"}, false},
      {{}, false},
  };
  // With Active_Tracer "No", the trace state after StartMode shows whether test mode alone
  // switched it on.
  SetActiveTracer("No");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.empty() ? "(none)" : c.params.back());
    m_Data.TestMode = !c.testMode;  // StartMode clears what an earlier run left
    // The trace is on before each run, so finding it off shows that StartMode itself switched it
    // off.
    Trace().SetEnabled(true);
    Sink().Clear();
    StartMode(c.params);
    EXPECT_EQ(m_Data.TestMode, c.testMode);
    // Test mode forces the trace on; without it the trace follows Active_Tracer ("No").
    EXPECT_EQ(Trace().Enabled(), c.testMode);
    // Every parameter, the program path at index 0 included, is traced even in cases that end with
    // the trace off. StartMode therefore traces them before it settles the trace state.
    for (std::size_t i = 0; i < c.params.size(); ++i) {
      EXPECT_TRUE(Sink().Has(TTraceKind::Information,
                             "Params n°" + std::to_string(i) + " = " + c.params[i]));
    }
    // The test-mode warning and "Test Mode = True" appear only when a switch matched.
    EXPECT_EQ(Sink().Has(TTraceKind::Warning, "Dectection TEST MODE"), c.testMode);
    EXPECT_EQ(Sink().Has(TTraceKind::Information, "Test Mode = True"), c.testMode);
  }
}

// With only the program path, Active_Tracer "YES" alone switches the trace on, and the start-up
// traces "Test Mode = False".
TEST_F(StartupTest, WithoutParametersTheTraceFollowsActiveTracerAlone) {
  SetActiveTracer("YES");
  Trace().SetEnabled(false);
  StartMode({"/opt/velnari/QRV_Velnari"});
  EXPECT_FALSE(m_Data.TestMode);
  EXPECT_TRUE(Trace().Enabled());
  EXPECT_TRUE(Sink().Has(TTraceKind::Information, "Test Mode = False"));
}

// --- The built-in language data ---

TEST(BuiltInLanguageData, AnswersTheShippedSwitchesAndSettings) {
  TLanguageModule module("TFormWZ");
  // Loads the data shipped for the wizard window, with no replacement file involved.
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  EXPECT_TRUE(SwitchIs(module.GetText("PlanRecap"), "True"));
  // The stored value is a hint text rather than "True", as the next line shows, so the switch
  // reads as off.
  EXPECT_FALSE(SwitchIs(module.GetText("PlanCheckActive"), "True"));
  EXPECT_EQ(module.GetText("PlanCheckActive"), "False/True (False par defaut)");
  EXPECT_FALSE(SwitchIs(module.GetText("PlanCollectMail"), "True"));
  // Active_Tracer and Form_OnTop are off in the shipped data, so a plain start is untraced and not
  // kept on top unless something else switches them.
  EXPECT_FALSE(SwitchIs(module.GetText("Active_Tracer"), "yes"));
  EXPECT_FALSE(SwitchIs(module.GetText("Form_OnTop"), "yes"));
  EXPECT_TRUE(SwitchIs(module.GetText("Skin_Active"), "Yes"));
  EXPECT_TRUE(SwitchIs(module.GetText("Skin_Active_XP"), "Yes"));
  EXPECT_TRUE(SwitchIs(module.GetText("PConfig_ProgressBar_Activate"), "Yes"));
  EXPECT_TRUE(SwitchIs(module.GetText("SearchUSBAndExcludeOthersDeviceIfFound"), "True"));
  // Numeric settings are kept as text; SplashTime turns this one into milliseconds.
  EXPECT_EQ(module.GetText("SplashScreen_Activate_Time"), "5000");
  // Lists are kept as semicolon-terminated items in a single string.
  EXPECT_EQ(module.GetText("ChangeDeviceName"), "RNDIS nic device=ADSL ETH/USB RTR;");
  EXPECT_EQ(module.GetText("Liste_DeviceName_to_Filtre"), "PPP Adapter.;PPP Adapter;");
  EXPECT_EQ(module.GetText("USB_Default_Gateway"), "192.168.2.1");
  EXPECT_EQ(module.GetText("ProductName"), "Velnari - Assistant de configuration");
  // The data holds "TestItem": the start-up's "Test_Item" lookup finds nothing.
  EXPECT_EQ(module.GetText("Test_Item"), "");
  EXPECT_NE(module.GetText("TestItem"), "");
  // Keys are found in any letter case; the code asks for some in another case than stored.
  EXPECT_EQ(module.GetText("PConfig_Op_Notdone"), "%s<br>Opération Non Effectuée.");
  EXPECT_NE(module.GetText("Statut_EditLoginEmpty"), "");
}

TEST(BuiltInLanguageData, HoldsTheQuotedTextsAsTheProgramUsesThem) {
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  // Texts keep their CRLF line breaks and their HTML markup, as stored.
  EXPECT_EQ(module.GetText("FormWait_checkreso"),
            "Analyse de votre réseau en cours.\r\nVeuillez patienter...");
  EXPECT_EQ(module.GetText("FormWait_reboot"), "Redémarrage du terminal.\r\nVeuillez patienter...");
  EXPECT_EQ(module.GetText("Form_Error_title"), "Erreur : ");
  EXPECT_EQ(module.GetText("Button_Quit"), "Quitter");
  EXPECT_EQ(module.GetText("Button_Cancel"), "Annuler");
  EXPECT_EQ(module.GetText("Button_Reboot"), "Redémarrer");
  EXPECT_EQ(module.GetText("MsgQuit_Text"),
            "Voulez-vous quitter l'assistant de configuration maintenant?");
  EXPECT_EQ(module.GetText("Statut_Check"),
            "Fonction non Implémentée...  <br> Cliquez sur le bouton \"Suivant\" !");
  EXPECT_EQ(module.GetText("PConfig_Op_Processing"), "%s<br><b>Opération En Cours....</b>");
  std::string panel1;
  // Each stCollections line holds a control property path in field 0 and its value in field 1. The
  // loop keeps the last match.
  for (const auto& line : module.Entries(TLangSection::stCollections)) {
    if (TLanguageModule::Field(line, 0) == "StatusBar1.Panels[1].Text") {
      panel1 = TLanguageModule::Field(line, 1);
    }
  }
  EXPECT_EQ(panel1, "Version : ");
}

TEST(BuiltInLanguageData, SupportWindowHoldsTheRefusalTexts) {
  TLanguageModule module("TFormSupport");
  // The support window has its own module name and its own built-in data.
  module.LoadTranslationData(BuiltInTranslationData("TFormSupport"));
  EXPECT_EQ(module.GetText("Form_Error_title"), "Erreur : Système d'exploitation non supporté");
  // HtmlToPlainText strips the markup, so the comparison checks only the wording.
  EXPECT_EQ(HtmlToPlainText(module.GetText("Form_Error_HtmlText_W95")),
            "Erreur : Cette application n'est pas gérée sous Windows 95 !");
  EXPECT_EQ(HtmlToPlainText(module.GetText("Form_Error_HtmlText_WNT4")),
            "Erreur : Cette application n'est pas gérée sous Windows NT4 !");
  // The raw text still carries the red colour markup that the plain form drops.
  EXPECT_NE(module.GetText("Form_Error_HtmlText_W95").find("#FF0000"), std::string::npos);
}

// --- InitLanguage and its replacement files ---

class InitLanguageTest : public StartupTest {
 protected:
  // The program is named with ".exe"; the replacement files sit beside it under the same stem with
  // ".sib" or ".sil".
  std::string ExePath() const { return m_Dir.File("QRV_Velnari.exe"); }
  std::string Sib() const { return m_Dir.File("QRV_Velnari.sib"); }
  std::string Sil() const { return m_Dir.File("QRV_Velnari.sil"); }

  // Each test gets a fresh temporary folder, so replacement files never leak from one test to
  // another.
  test::TTempDir m_Dir;
  // The dispatcher remembers which replacement file was loaded; it stays empty when none was
  // loaded.
  TLanguageDispatcher m_Dispatcher;
};

// When neither file exists, Path reports the last candidate tried, the .sil file. The built-in
// texts stay, language 1 is active, and a warning names the missing file.
TEST_F(InitLanguageTest, WithoutReplacementFileTheBuiltInDataIsInForce) {
  const TInitLanguageResult result = InitLanguage(m_Dispatcher, ExePath());
  EXPECT_FALSE(result.Found);
  EXPECT_FALSE(result.Loaded);
  EXPECT_EQ(result.Path, Sil());
  EXPECT_EQ(m_Lang.GetText("ProductName"), "Velnari - Assistant de configuration");
  EXPECT_EQ(m_Dispatcher.FileName(), "");
  EXPECT_EQ(m_Lang.ActiveLanguage(), 1);
  EXPECT_TRUE(Sink().Has(TTraceKind::Warning, "External Sib or Sil File not Found : " + Sil()));
  // The start-up traces the value of its Test_Item lookup; it is empty here because the built-in
  // data has none.
  EXPECT_TRUE(Sink().Has(TTraceKind::Warning, "Test = "));
  EXPECT_TRUE(Sink().Has(TTraceKind::EnterMethod, "InitApp - InitLanguage"));
  EXPECT_TRUE(Sink().Has(TTraceKind::ExitMethod, "InitApp - InitLanguage"));
}

// An existing .sib file is taken even when it cannot be read. The .sil file is then never tried,
// the built-in data stays, Error explains the failure and exactly one Error record is traced.
TEST_F(InitLanguageTest, ABadSibFileWinsOverTheSilFileAndLeavesTheBuiltInData) {
  test::WriteFile(Sib(), std::string("not a language file\0\x01\x02", 24));
  // The .sil form is text with bracketed section headers and key=value lines.
  test::WriteFile(Sil(), "[stStrings]\r\nProductName=Autre produit\r\n");
  const TInitLanguageResult result = InitLanguage(m_Dispatcher, ExePath());
  EXPECT_TRUE(result.Found);
  EXPECT_FALSE(result.Loaded);
  EXPECT_EQ(result.Path, Sib());
  EXPECT_FALSE(result.Error.empty());
  EXPECT_EQ(m_Lang.GetText("ProductName"), "Velnari - Assistant de configuration");
  EXPECT_EQ(m_Dispatcher.FileName(), "");
  EXPECT_TRUE(Sink().Has(TTraceKind::Note, "Load Sib From = " + Sib()));
  EXPECT_TRUE(Sink().Has(TTraceKind::Note, "Loading SIB/SIL : " + Sib()));
  EXPECT_FALSE(Sink().Has(TTraceKind::Note, "Load Sil From = " + Sil()));
  EXPECT_EQ(Sink().Texts(TTraceKind::Error).size(), 1u);
}

// A section header can name the module as well as the section. Test_Item=essai makes the start-up
// trace "Test = essai".
TEST_F(InitLanguageTest, ASilFileReplacesTheBuiltInEntries) {
  test::WriteFile(Sil(), "[TFormWZ.stStrings]\r\nProductName=Autre produit\r\nTest_Item=essai\r\n");
  const TInitLanguageResult result = InitLanguage(m_Dispatcher, ExePath());
  EXPECT_TRUE(result.Loaded) << result.Error;
  EXPECT_EQ(result.Path, Sil());
  EXPECT_EQ(m_Dispatcher.FileName(), Sil());
  EXPECT_EQ(m_Lang.GetText("ProductName"), "Autre produit");
  // Entries the file does not name keep their built-in values.
  EXPECT_EQ(m_Lang.GetText("Button_Next"), "Suivant");
  EXPECT_TRUE(Sink().Has(TTraceKind::Note, "Load Sil From = " + Sil()));
  EXPECT_TRUE(Sink().Has(TTraceKind::Warning, "Test = essai"));
}

// WriteLangReplacementBinary builds a readable .sib from groups of module, section and entries.
// With both files present, the .sib is loaded and the .sil is ignored.
TEST_F(InitLanguageTest, AGoodSibFileIsTakenBeforeTheSilFile) {
  TLangReplacement replacement;
  replacement.Groups.push_back({"TFormWZ", TLangSection::stStrings, {{"ProductName", "Depuis le sib"}}});
  std::string bytes, error;
  ASSERT_TRUE(WriteLangReplacementBinary(replacement, bytes, error)) << error;
  test::WriteFile(Sib(), bytes);
  test::WriteFile(Sil(), "[TFormWZ.stStrings]\r\nProductName=Depuis le sil\r\n");
  const TInitLanguageResult result = InitLanguage(m_Dispatcher, ExePath());
  EXPECT_TRUE(result.Loaded) << result.Error;
  EXPECT_EQ(m_Dispatcher.FileName(), Sib());
  EXPECT_EQ(m_Lang.GetText("ProductName"), "Depuis le sib");
}

// A folder with the .sib name does not count as the file, so the search goes on to the .sil path.
TEST_F(InitLanguageTest, AFolderNamedLikeTheSibFileIsPassedOver) {
  std::filesystem::create_directory(Sib());
  const TInitLanguageResult result = InitLanguage(m_Dispatcher, ExePath());
  EXPECT_FALSE(result.Found);
  EXPECT_EQ(result.Path, Sil());
}

// With an empty program path no file name is derived: Path stays empty and the built-in data stays
// in force.
TEST_F(InitLanguageTest, AnUnknownExecutablePathLooksForNoFile) {
  const TInitLanguageResult result = InitLanguage(m_Dispatcher, "");
  EXPECT_FALSE(result.Found);
  EXPECT_EQ(result.Path, "");
  EXPECT_EQ(m_Lang.GetText("ProductName"), "Velnari - Assistant de configuration");
}

TEST_F(InitLanguageTest, TheSupportWindowModuleGetsItsOwnData) {
  TLanguageModule support("TFormSupport");
  // InitLanguage_Error fills the module it is given and looks for the same replacement files.
  const TInitLanguageResult result = InitLanguage_Error(support, ExePath());
  EXPECT_FALSE(result.Found);
  EXPECT_EQ(support.GetText("Form_Error_title"), "Erreur : Système d'exploitation non supporté");
  // The wizard window's module is left alone.
  EXPECT_EQ(m_Lang.GetText("Form_Error_title"), "");

  // BadOSMessage chooses its text from the flags in the installed record: the OSR2 flag gives the
  // Windows 95 text and traces "95 Not Supported!".
  m_Data.Mode95R2 = true;
  EXPECT_EQ(HtmlToPlainText(BadOSMessage(support).HtmlText),
            "Erreur : Cette application n'est pas gérée sous Windows 95 !");
  EXPECT_TRUE(Sink().Has(TTraceKind::Information, "95 Not Supported!"));
  // The OSR2 flag is cleared so that only NT4 is set for the second lookup.
  m_Data.Mode95R2 = false;
  m_Data.ModeNT4 = true;
  EXPECT_EQ(BadOSMessage(support).Title, "Erreur : Système d'exploitation non supporté");
  EXPECT_TRUE(Sink().Has(TTraceKind::Information, "NT4 Not Supported!"));
}

TEST(HtmlToPlainText, KeepsWhatALabelWouldShow) {
  // Tags are dropped, and br, BR/ and closing P tags become line breaks with the spaces around
  // them trimmed. Known named and numeric entities are decoded, while unknown or malformed ones
  // stay as they are. CRLF and runs of spaces collapse to one space, a '<' with no closing '>' is
  // kept, and empty input stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"<B><FONT color=\"#FF0000\">Erreur : </FONT></B>Texte", "Erreur : Texte"},
      {"Fonction non Implémentée...  <br> Cliquez !", "Fonction non Implémentée...\nCliquez !"},
      {"<P align=\"center\">Titre</P>Suite<BR/>Fin", "Titre\nSuite\nFin"},
      {"a&nbsp;&amp;&lt;b&gt;&quot;&#233;&#xE0;", "a &<b>\"éà"},
      {"AT&T &unknown; &#xZZ;", "AT&T &unknown; &#xZZ;"},
      {"deux\r\nlignes   serrées", "deux lignes serrées"},
      {"5 < 6 sans fin de balise", "5 < 6 sans fin de balise"},
      {"", ""},
  };
  for (const auto& [html, plain] : cases) EXPECT_EQ(HtmlToPlainText(html), plain) << html;
}

}  // namespace
}  // namespace velnari
