// The two scenarios shipped with the program: their bytes, the values the engine and the wizard
// rely on, and their presence in the built-in language data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/BuiltInData.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "support/LanguageModule.h"
#include "support/MemIni_Talise.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// The data/scenarios folder, found three levels above this source file, the same way as the lint
// test's Root.
const std::string ScenarioDir =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "scenarios").string();

// Reads raw bytes without the scenario loader, so encoding and line endings can be checked as
// stored.
std::string Bytes(const std::string& name) { return test::ReadFile(ScenarioDir + "/" + name + ".ini"); }

TEST(ShippedScenarios, AreWindows1252WithCrLfLines) {
  for (const char* name : {"Inicontent", "Ini_TestConnection"}) {
    const std::string bytes = Bytes(name);
    ASSERT_FALSE(bytes.empty()) << name;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        // Each LF must follow a CR; an LF at index 0 also fails because i > 0 is required. A lone
        // CR is not checked.
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << " at " << i;
      }
    }
    // "Félicitation !" in Windows-1252, not in UTF-8.
    EXPECT_NE(bytes.find("F\xE9licitation !"), std::string::npos) << name;
    // C3 A9 is "é" in UTF-8, so its absence anywhere shows the file was not saved as UTF-8.
    EXPECT_EQ(bytes.find("\xC3\xA9"), std::string::npos) << name;
  }
  // Lines kept as written: trailing blanks that loading removes, and the commented alternatives.
  const std::string config = Bytes("Inicontent");
  // Searched in the raw bytes because loading trims the trailing blanks that these lines must
  // keep.
  for (const char* line : {"cmd=setmode multi \r\n", "cmd=pppoedel all \r\n", ";cmd=configca * -Ip ",
                           ";cmd=configrg ppp0 [ppp0-IP] -o -port 2427\r\n", "nb_prompt=3\r\n"}) {
    EXPECT_NE(config.find(line), std::string::npos) << line;
  }
}

// One expected value: the scenario's file name without extension, the section, the key, and the
// exact string.
struct TValue {
  const char* Scenario;
  const char* Section;
  const char* Key;
  const char* Expected;
};

// Keys with a leading underscore are listed too, so they must still read back as ordinary keys.
// The "<missing>" default makes an absent key show up in the failure message instead of reading as
// an empty string.
TEST(ShippedScenarios, HoldTheValuesTheRobotReads) {
  const TValue values[] = {
      {"Inicontent", "General", "progessmax", "31"},
      {"Inicontent", "General", "TimerMax", "90"},
      {"Inicontent", "General", "bloc", "1"},
      {"Inicontent", "General", "ftpmode", "binary"},
      {"Inicontent", "General", "prompt2", "Timer Expired"},
      {"Inicontent", "General", "prompt2_action", "106"},
      {"Inicontent", "General", "defaultaction", "103"},
      {"Inicontent", "General", "AlwaysPrompt1", "$"},
      {"Inicontent", "General", "AlwaysPrompt1_action", "++"},
      {"Inicontent", "General", "_DefaultActionWhenTimerExpired", "103"},
      {"Inicontent", "General", "_AlwaysPrompt1", "Command not found"},
      {"Inicontent", "General", "_AlwaysPrompt1_action", "104"},
      {"Inicontent", "General", "bloc4", "<FONT size=\"9\">Redémarrage du terminal....</FONT>"},
      {"Inicontent", "Action_1", "type", "extern"},
      {"Inicontent", "Action_4", "type", "Telnet"},
      {"Inicontent", "Action_5", "cmd", "setmode multi"},
      {"Inicontent", "Action_12", "prompt1", "Not a Ethernet InterfaceDone Successfully"},
      {"Inicontent", "Action_12", "prompt2_action", "104"},
      {"Inicontent", "Action_16", "cmd", "configca * -Domain callagent.velnari.example:2427"},
      {"Inicontent", "Action_20", "prompt2", "r"},
      {"Inicontent", "Action_21", "prompt1", "'Ok'"},
      {"Inicontent", "Action_40", "infocmd", "Commande : @!last_cmd!@"},
      {"Inicontent", "Action_103", "infocmd",
       "<FONT color=\"#FF0000\"><B>Connexion au terminal perdu. </B>La dernière commande n'a pas répondu. Veuillez "
       "vérifier que votre terminal est bien branché.</FONT>"},
      {"Inicontent", "Action_101", "ErrorMsg", "<FONT color=\"#FF0000\"><B>Refus de donné le login/mdp.</B></FONT>"},
      {"Inicontent", "Action_110", "NormalTerminaison", "True"},
      {"Inicontent", "Action_111", "infocmd", "<B>Félicitations : </B><BR>Votre terminal est déjà mis à jour !"},
      {"Ini_TestConnection", "General", "TimerMax", "10"},
      {"Ini_TestConnection", "General", "defaultaction", "100"},
      {"Ini_TestConnection", "Action_3", "prompt2_action", "110"},
      {"Ini_TestConnection", "Action_110", "cmd", "exitTest"},
  };
  for (const auto& v : values) {
    // Each row reloads its file. If loading fails the ini is empty, and every read then returns
    // "<missing>".
    const TMemIni_Talise ini(LoadScenarioFile(ScenarioDir + "/" + v.Scenario + ".ini").value_or(""));
    EXPECT_EQ(ini.ReadString(v.Section, v.Key, "<missing>"), v.Expected) << v.Scenario << " " << v.Section << " "
                                                                           << v.Key;
  }
}

// The built-in "TFormWZ" translation data holds each scenario under its file name. That text must
// equal the file as LoadScenarioFile returns it, so the built-in copy and the file cannot drift
// apart.
TEST(ShippedScenarios, AreTheBuiltInLanguageTexts) {
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  for (const char* name : {"Inicontent", "Ini_TestConnection"}) {
    const std::string text = module.GetText(name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_EQ(text, LoadScenarioFile(ScenarioDir + "/" + name + ".ini").value_or("")) << name;
  }
}

TEST(ShippedScenarios, TheIniFileNextToTheProgramIsPlayedInstead) {
  test::TTempDir dir;
  const std::string exe = dir.File("QRV_Velnari.exe");
  // The extension is replaced when present ("QRV_Velnari.exe" gives "QRV_Velnari.ini") and
  // appended when absent ("velnari" gives "velnari.ini").
  EXPECT_EQ(ScenarioFilePath(exe), dir.File("QRV_Velnari.ini"));
  EXPECT_EQ(ScenarioFilePath(dir.File("velnari")), dir.File("velnari.ini"));
  // A Windows-1252 file is read as text: "é" is one byte there.
  test::WriteFile(dir.File("QRV_Velnari.ini"), "[General]\r\ninfocmd=D\xE9marrage\r\nTimerMax=x\r\n");
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  TTelnetScenar robot(*loop);
  robot.SetExecutablePath(exe);
  robot.InitScenarFromFile("192.0.2.1");
  // The file was played: its faulty TimerMax ends the run before any connection.
  EXPECT_EQ(robot.statut(), statut_wrongaction);
  // The error text names the faulty key, which shows the robot read this file and not the built-in
  // scenario.
  EXPECT_NE(robot.infocmd().find("TimerMax"), std::string::npos);
  // The byte E9 comes back as this source's "é", so loading converts Windows-1252 text rather than
  // passing the byte through unchanged.
  EXPECT_EQ(LoadScenarioFile(dir.File("QRV_Velnari.ini")).value_or(""), "[General]\r\ninfocmd=Démarrage\r\nTimerMax=x\r\n");
  // A missing file gives no value at all, which is different from an empty file's empty string.
  EXPECT_FALSE(LoadScenarioFile(dir.File("missing.ini")).has_value());
}

}  // namespace
}  // namespace velnari
