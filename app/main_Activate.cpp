// The wizard window's creation, its settings and its activations.
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

#include "app/InitApp.h"
#include "app/main.h"
#include "app/main_h.h"
#include "platform/SystemInfo.h"
#include "support/RegistryEnhanced.h"
#include "support/TVBLOWFISH.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// A protected setting of the language data, decoded. A value that does not decode leaves the
// setting empty: the trace says why and the wizard goes on.
std::string DecodedSetting(const char* key) {
  const std::string stored = LangModule().GetText(key);
  try {
    return DecodeProtectedValue(stored, ProtectedSettingKey);
  } catch (const std::exception& error) {
    Trace().SendError("Protected setting ", key, " not decoded: ", error.what());
    return {};
  }
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The folder of a path, with its trailing separator.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// No enter and exit lines here: the trace is switched on during these steps (by the language
// data or by test mode), so the entry line would be dropped and its exit line left alone.
void TFormWZ::FormCreate(const std::vector<std::string>& params) {
  // The main module applies its captions, hints and properties to this window.
  LangModule().SetTarget(this);
  InitLanguage(m_Dispatcher, m_Platform.Executable.Path);
  ActivateTracer();
  InitSkin();
  InitAppl();
  if (CheckSingleInstance) CheckSingleInstance(AppData().ProductName);
  // The detail window of the device page exists once, owned by this window, with its own module.
  if (!m_AdapterDetail) {
    m_AdapterDetail = std::make_unique<TAdapter_Detail>(Host());
    m_AdapterDetailLang = std::make_unique<TWindowLanguage>(*m_AdapterDetail, &m_Dispatcher);
  }
  Trace().SendNote("Current User = Admin");
  if (PrepareRobot) PrepareRobot();
  StartMode(params);
}

void TFormWZ::InitSkin() {
  TTraceMethod method("TFormWZ - InitSkin");
  GetOS(m_Platform.OSVersion);
  m_Skin = {};
  if (!SwitchIs(LangModule().GetText("Skin_Active"), "Yes")) {
    Trace().SendMsg("Active Skin = No");
    return;
  }
  Trace().SendMsg("Active Skin = Yes");
  const std::string skin = SiblingFilePath(m_Platform.Executable.Path, ".skn");
  if (!m_Platform.Executable.Path.empty() && FileExists(skin)) {
    Trace().SendMsg("Use External Skin : ", skin);
    m_Skin.File = skin;
  }
  if (AppData().ModeXP) {
    if (SwitchIs(LangModule().GetText("Skin_Active_XP"), "Yes")) {
      Trace().SendMsg("XP Mode - Use Skin Engine (Not XP Theme)");
      m_Skin.Active = true;
    } else {
      Trace().SendMsg("XP Mode - Use XP Theme (Not Skin Engine)");
    }
  } else {
    m_Skin.Active = true;
  }
  Trace().SendBoolean("Skin Activated", m_Skin.Active);
}

void TFormWZ::InitAppl() {
  TTraceMethod method("TFormWZ - InitAppl");
  InitAppVars();
  initReg();
  InitStrings();
  InitGraph();
}

void TFormWZ::InitAppVars() {
  TTraceMethod method("TFormWZ - InitAppVars");
  TAppData& data = AppData();
  data.ProductName = LangModule().GetText("ProductName");
  data.PathExe = FolderOf(m_Platform.Executable.Path);
  Trace().SendMsg("AppData.PathExe = ", data.PathExe);
  data.ISPName = DecodedSetting("__AppBF_VispName");
  Trace().SendMsg("ISPName = ", data.ISPName);
  Trace().SendMsg("Product Name = ", data.ProductName);
  data.RegKeyISP = "Software\\Ombrevale\\" + data.ISPName;
  data.RegKeyProduct = data.RegKeyISP + "\\" + data.ProductName;
  data.VispConfigFile = DecodedSetting("__AppBF_VispConfigFile");
  data.VispReg = DecodedSetting("__APPBF_VispReg");
  data.VispMain = DecodedSetting("__AppBF_VispMain");
  data.FormOnTop = SwitchIs(LangModule().GetText("Form_OnTop"), "yes");
  Trace().SendBoolean("Form OnTop", data.FormOnTop);
  GetOS(m_Platform.OSVersion);
  InitVersion();
}

void TFormWZ::InitVersion() {
  TVersion& version = AppData().Version;
  version = {};
  const TExecutableInfo& exe = m_Platform.Executable;
  if (!exe.HasVersion) return;
  version.VersionMajor = std::to_string(exe.VersionMajor);
  version.VersionMinor = std::to_string(exe.VersionMinor);
  version.VersionRelease = std::to_string(exe.VersionRelease);
  version.VersionBuild = std::to_string(exe.VersionBuild);
}

void TFormWZ::initReg() {
  TTraceMethod method("TFormWZ - initReg");
  if (!m_Platform.Registry) return;
  const TAppData& data = AppData();
  TRegistryEnhanced registry(*m_Platform.Registry);
  registry.SetAccess(TRegAccess::kWrite);
  if (data.ModeNT) {
    Trace().SendMsg("WriteRegistryData - RootKey := hkCurrentUser");
    registry.SetRootKey(TRootKey::hkCurrentUser);
  } else {
    registry.SetRootKey(TRootKey::hkLocalMachine);
  }
  registry.SetKey(data.RegKeyProduct);
  const TVersion& v = data.Version;
  registry.WriteRegistryData("Version", v.VersionMajor + "." + v.VersionMinor + "." +
                                            v.VersionRelease + "." + v.VersionBuild);
}

void TFormWZ::InitStrings() {
  TTraceMethod method("TFormWZ - InitStrings");
  const TAppData& data = AppData();
  if (SetApplicationTitle) SetApplicationTitle(data.ProductName);
  const TVersion& v = data.Version;
  StatusBar1.SetPanelText(1, StatusBar1.PanelText(1) + " " + v.VersionMajor + "." + v.VersionMinor +
                                 "." + v.VersionRelease + " [" + v.VersionBuild + "]");
  ChargeText(PageRebootOk_HTML_Text, "PageRebootOk_HTML_Text", true);
  ChargeText(PageRebootOk_HTML_Title, "PageRebootOk_HTML_Title", true);
  ChargeText(HTMLabelLogin, "HtmlLabellogin", true);
  ChargeText(HTMLabelPWD, "HtmlLabelPWD", true);
  ChargeText(HTMlLabelEmail, "HTMLlabelEmail", true);
  ChargeText(HTMlLabelEmailPass, "HTMLlabelEmailPass", true);
  // The shipped data leaves the fields empty; a replacement file may fill them in advance.
  EditLogin.SetText(LangModule().GetText("EditloginDefault"));  // lang:optional
  EditPWD.SetText(LangModule().GetText("EditPWDDefault"));      // lang:optional
  BNext.SetCaption(LangModule().GetText("Button_Next"));
  BPrev.SetCaption(LangModule().GetText("Button_Prev"));
}

int TFormWZ::SplashTime(const std::string& setting) {
  std::string digits = "0";
  for (char c : setting) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  // A splash longer than a minute is a typing slip in the data, never a wish: it would look
  // like a hung program.
  constexpr int Longest = 60000;
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  if (digits.size() - first > 5) return Longest;
  return std::min(std::stoi(digits), Longest);
}

void TFormWZ::FormActivate() {
  if (!m_FirstActivate && m_FormWait) {
    m_FormWait->BringToFront();
    m_FormWait->Show();
  }
  const bool firstInstance = !IsFirstInstance || IsFirstInstance();
  // Showing the splash, or the pause after it, can activate this window again before the first
  // activation is over: that activation is an ordinary one.
  if (m_FirstActivate && firstInstance && !m_InFirstActivation) {
    m_InFirstActivation = true;
    if (CreateDesktopShortcut) CreateDesktopShortcut();
    Trace().SendMsg("FormWZ - FormActivate - First Instance");
    const int splashTime = SplashTime(LangModule().GetText("SplashScreen_Activate_Time"));
    ShowSplash(splashTime);
    m_FirstActivate = false;
    m_FormWait.reset();
    SavedAdapterName.clear();
    // The diagnostic buttons of the device page are for test mode only.
    const bool testMode = AppData().TestMode;
    BRelease.SetVisible(testMode);
    BRenew.SetVisible(testMode);
    BReconfiguration_.SetVisible(testMode);
    if (!ResumeAfterReboot || !ResumeAfterReboot()) {
      Trace().SendMsg("Normal Activate (not after reboot)");
      PageC.SetActivePageIndex(TS0);
      BPrev.Hide();
      FillStatut("");
    }
    EndSplash(splashTime);
    if (AppData().FormOnTop) SetStayOnTop(true);
    m_InFirstActivation = false;
  } else {
    Trace().SendMsg("FormWZ - FormActivate");
  }
  BTest.SetVisible(AppData().TestMode);
  if (SwitchIs(LangModule().GetText("PConfig_ProgressBar_Activate"), "Yes")) ProgressScenar.Show();
  RememberSize();
}

void TFormWZ::ShowSplash(int time) {
  if (time == 0) {
    Trace().SendMsg("SplashScreen Not activate !");
    return;
  }
  Trace().SendMsg("SplashScreen is activate for ", time, " ms!");
  // The splash window exists once: the one made at start-up is taken when there is one.
  if (!m_Splash) m_Splash = std::make_unique<TSplashScreen>(Host());
  m_Splash->Activate_Splash();
}

void TFormWZ::EndSplash(int time) {
  if (time == 0 || !m_Splash) return;
  Trace().SendMsg("SplashScreen sleep for ", time, " ms!");
  if (!AppData().TestMode && Host()) Host()->Pause(time);
  m_Splash->Hide();
  m_Splash.reset();
}

void TFormWZ::AdoptStartupWindows(std::unique_ptr<TFormWait> wait,
                                  std::unique_ptr<TSplashScreen> splash) {
  m_FormWait = std::move(wait);
  if (m_FormWait) m_FormWait->CanClose = [this] { return CanCloseWait; };
  m_Splash = std::move(splash);
}

}  // namespace velnari
