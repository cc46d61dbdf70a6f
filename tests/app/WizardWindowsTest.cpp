// The wizard's windows as models, without any toolkit: status panel, page-6 memory, wait window,
// input dialog, settings, activations and the refusal of unsupported systems.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Formsaisi.h"
#include "app/QRV_Velnari.h"
#include "app/frm_support.h"
#include "app/main.h"
#include "app/main_h.h"
#include "data/BuiltInData.h"
#include "platform/RegistryStore.h"
#include "support/TraceLog.h"
#include "tests/common/FakeSingleInstance.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// A window host that shows nothing: it records what was asked and plays a script for modal
// windows.
class TScriptedHost : public IWindowHost {
 public:
  // Shown, Modal, Destroyed, Messages and Pauses record class names, texts and durations in call
  // order, so tests can count them.
  void ShowWindow(TWindowModel& window) override { Shown.push_back(window.ClassName()); }
  // ShowModal runs OnModal while the window counts as shown; it stands for what the user does
  // before the modal call returns.
  void ShowModal(TWindowModel& window) override {
    Modal.push_back(window.ClassName());
    if (OnModal) OnModal(window);
  }
  void WindowDestroyed(TWindowModel& window) override { Destroyed.push_back(window.ClassName()); }
  // Every yes/no question gets yes.
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  // Durations are recorded instead of waited, so splash pauses cost no time.
  void Pause(int milliseconds) override { Pauses.push_back(milliseconds); }

  // Counts how many times a name appears in one of the recorded lists.
  int Count(const std::vector<std::string>& list, const std::string& name) const {
    return static_cast<int>(std::count(list.begin(), list.end(), name));
  }
  std::vector<std::string> Shown, Modal, Destroyed, Messages;
  std::vector<int> Pauses;
  // When OnModal is empty, a modal window returns without any user action.
  std::function<void(TWindowModel&)> OnModal;
};

// A process-wide settings record, language module and trace of its own for each test, and a
// platform with a loop, a registry in a temporary folder and a chosen Windows version.
class WizardWindows : public ::testing::Test {
 protected:
  // Installs this fixture's record and module as the globals. The platform gets a virtual-clock
  // loop, a registry kept in files under the temporary folder, and XP as its Windows version.
  WizardWindows() {
    SetAppData(&m_Data);
    SetLangModule(&m_Lang);
    m_Platform.Loop = MakePollEventLoop(TClockMode::Virtual);
    m_Platform.Registry = MakeFileRegistryStore(m_Dir.Path());
    m_Platform.OSVersion = *WindowsVersionNamed("xp");
    // The program sits in the temporary folder, so PathExe and the replacement files resolve
    // there. Version 2.1.7 build 42 is what the status bar and the registry stamp are checked
    // against.
    m_Platform.Executable.Path = m_Dir.File("QRV_Velnari");
    m_Platform.Executable.HasVersion = true;
    m_Platform.Executable.VersionMajor = 2;
    m_Platform.Executable.VersionMinor = 1;
    m_Platform.Executable.VersionRelease = 7;
    m_Platform.Executable.VersionBuild = 42;
  }
  // The globals are reset so later tests never reach this fixture's destroyed members.
  ~WizardWindows() override {
    SetLangModule(nullptr);
    SetAppData(nullptr);
  }
  // A wizard window whose creation steps ran, as the program makes it.
  std::unique_ptr<TFormWZ> MakeWizard(std::vector<std::string> params = {"QRV_Velnari"}) {
    auto wizard = std::make_unique<TFormWZ>(m_Platform, &m_Host);
    // FormCreate runs the creation steps with the given parameters, of which the first stands for
    // the program path.
    wizard->FormCreate(params);
    return wizard;
  }
  // Texts of the built-in language data.
  static std::string Text(const std::string& key) { return LangModule().GetText(key); }

  // Declared first, so the folder is created before, and removed after, the registry and platform
  // that use its path.
  test::TTempDir m_Dir;
  TAppData m_Data;
  TLanguageModule m_Lang{"TFormWZ"};
  // Built with its defaults; tests that read records switch the trace on themselves.
  TScopedMemoryTrace m_Trace;
  TPlatform m_Platform;
  TScriptedHost m_Host;
};

std::string Line(const THTMLabel& label) { return label.HTMLText().empty() ? "<none>" : label.Html(); }

TEST_F(WizardWindows, FillStatutShowsTheTextAndPictureOfEveryPageAndKey) {
  auto w = MakeWizard();
  struct TCase {
    int Page;
    std::string Key;
    std::string Text;  // language key of the status text
    std::string Picture;
    bool Animate;
  };
  // Page 0 ignores the key, and only pages 1 to 3 animate the picture. ChooseAnotherDevice reuses
  // the NoDevice text, and InfoFilled_but_reconfig shows the InfoFilled text with a warning
  // picture. Pages 4, 10, 11 and 12 share a table indexed by numbers 0 to 11, and pages 5 and 13
  // show the recap whatever the key.
  const TCase cases[] = {
      {0, "", "Status_PageWelcome_Text", "statut_PWelcome", false},
      {0, "Statut_NoDevice", "Status_PageWelcome_Text", "statut_PWelcome", false},
      {1, "Status_CheckReseau", "Status_CheckReseau", "statut_PAdapter_Wait", true},
      {1, "Statut_NoDevice", "Statut_NoDevice", "statut_PAdapter_Error", true},
      {1, "Statut_ChooseAnotherDevice", "Statut_NoDevice", "statut_PAdapter_Error", true},
      {1, "Statut_NoDevice_rescan", "Statut_NoDevice_rescan", "statut_PAdapter_Error", true},
      {1, "Statut_InfoFilled_but_reconfig", "Statut_InfoFilled", "statut_PAdapter_Warning", true},
      {1, "Statut_InfoFilled", "Statut_InfoFilled", "statut_PAdapter_Ok", true},
      {1, "Statut_CannotReconfig", "Statut_CannotReconfig", "statut_PAdapter_Error", true},
      {2, "", "Statut_GoReboot", "statut_PGoReboot", true},
      {2, "Statut_CannotReboot", "Statut_CannotReboot", "Error", true},
      {3, "Statut_RebootOk_DeviceOk", "Statut_RebootOk_DeviceOk", "statut_PReboot_DeviceOk", true},
      {3, "Statut_RebootOk_DeviceNotOk", "Statut_RebootOk_DeviceNotOk", "statut_PReboot_DeviceError", true},
      {3, "", "", "statut_PReboot_CheckDevice", true},
      {4, "", "Statut_askFillinfo", "statut_PCollectInfo_init", false},
      {4, "0", "Statut_askFillinfo", "statut_PCollectInfo_init", false},
      {4, "1", "Statut_EditLoginEmpty", "statut_PCollectInfo_infoError", false},
      {4, "2", "Statut_EditPWDEmpty", "statut_PCollectInfo_infoError", false},
      {11, "3", "Statut_EditemailEmpty", "statut_PCollectInfo_infoError", false},
      {11, "4", "Statut_EditemailpassEmpty", "statut_PCollectInfo_infoError", false},
      {10, "5", "Statut_EditNameEmpty", "statut_PCollectInfo_infoError", false},
      {10, "6", "Statut_EditFirstNameEmpty", "statut_PCollectInfo_infoError", false},
      {11, "7", "Statut_EditemailloginEmpty", "statut_PCollectInfo_infoError", false},
      {12, "8", "Statut_EdittelnumEmpty", "statut_PCollectInfo_infoError", false},
      {12, "9", "Statut_EditVoIPIDEmpty", "statut_PCollectInfo_infoError", false},
      {12, "10", "Statut_askFillinfo", "statut_PCollectInfo_infoOk", false},
      {12, "11", "Statut_EditVoIPID_NotRight", "statut_PCollectInfo_infoError", false},
      {5, "", "Statut_Recap", "statut_PRecap", false},
      {13, "x", "Statut_Recap", "statut_PRecap", false},
      {7, "", "Statut_Check", "Img_Help", false},
      {8, "", "Statut_EndError", "statut_PFinErreur", false},
      {9, "", "Statut_Felicitation", "statut_PFinSucceed", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.Page) + " key '" + c.Key + "'");
    // The panel is cleared and the picture set to "before" ahead of each case, so the checks see
    // only what FillStatut wrote.
    w->Status_HTML_Text.Clear();
    w->Status_Img.SetPicture("before");
    w->PageC.SetActivePageIndex(c.Page);
    w->FillStatut(c.Key);
    // HTMLText holds the label's lines; exactly one line, the looked-up text, is expected.
    EXPECT_EQ(w->Status_HTML_Text.HTMLText(), std::vector<std::string>{Text(c.Text)});
    EXPECT_EQ(w->Status_Img.Picture(), c.Picture);
    EXPECT_EQ(w->Status_Img.Animate(), c.Animate);
  }
  // Every status text the table names exists in the built-in data.
  for (const TCase& c : cases) {
    // Cases that name no status text are skipped.
    if (!c.Text.empty()) {
      EXPECT_FALSE(Text(c.Text).empty()) << c.Text;
    }
  }
}

TEST_F(WizardWindows, FillStatutLeavesThePanelForKeysOutsideItsTables) {
  auto w = MakeWizard();
  // An unknown named key, an empty key on page 1, and numbers outside 0 to 11 or with non-digits
  // on the numbered pages all fall outside the tables.
  const std::pair<int, std::string> cases[] = {
      {1, "Statut_Whatever"}, {1, ""}, {4, "12"}, {4, "abc"}, {12, "-1"}, {10, "0x"}, {11, "1000"},
  };
  for (const auto& [page, key] : cases) {
    SCOPED_TRACE("page " + std::to_string(page) + " key '" + key + "'");
    w->PageC.SetActivePageIndex(page);
    w->Status_HTML_Text.SetHTMLText({"kept"});
    w->Status_Img.SetPicture("kept");
    w->FillStatut(key);
    // Neither the text nor the picture is touched by these keys.
    EXPECT_EQ(Line(w->Status_HTML_Text), "kept");
    EXPECT_EQ(w->Status_Img.Picture(), "kept");
  }
}

TEST_F(WizardWindows, PageTwoAndThreeChangeButtonsAndPageTexts) {
  auto w = MakeWizard();
  // Page TS2 turns Next into Reboot and Cancel into Quit, with the quit glyph.
  w->PageC.SetActivePageIndex(TS2);
  w->FillStatut("");
  EXPECT_EQ(w->BNext.Caption(), Text("Button_Reboot"));
  EXPECT_EQ(w->BCancel.Caption(), Text("Button_Quit"));
  EXPECT_EQ(w->BCancel.Glyph(), "BQuit");

  w->PageC.SetActivePageIndex(TS3);
  // On TS3 the key also chooses the reboot page's own title and text, besides the status panel.
  w->FillStatut("Statut_RebootOk_DeviceNotOk");
  EXPECT_EQ(Line(w->PageRebootOk_HTML_Text), Text("PageRebootOk_HTML_TextDeviceNotOk"));
  EXPECT_EQ(Line(w->PageRebootOk_HTML_Title), Text("PageRebootOk_HTML_TitleDeviceNotOk"));
  w->FillStatut("Statut_RebootOk_DeviceOk");
  EXPECT_EQ(Line(w->PageRebootOk_HTML_Text), Text("PageRebootOk_HTML_Text"));
  EXPECT_EQ(Line(w->PageRebootOk_HTML_Title), Text("PageRebootOk_HTML_Title"));
}

TEST_F(WizardWindows, PageSixShowsAgainWhatItLastShowedWithoutAnimation) {
  auto w = MakeWizard();
  w->PageC.SetActivePageIndex(TS6);
  // The robot's display during a run: a key, then the scenario's own success text.
  w->ChargeText(w->Status_HTML_Text, "Statut_ConfigInProgress", true);
  w->ChargeImage(w->Status_Img, "PConfig_Operation2_Progress", true);
  w->ChargeImage(w->Status_Img, "@@@VideImage@@@", false);  // emptying is not remembered
  EXPECT_EQ(w->Page6Memory().Picture, "PConfig_Operation2_Progress");
  w->ChargeText(w->Status_HTML_Text, "<b>Terminal configuré</b>", false);
  // Loads into other controls, or on other pages, leave the memory alone.
  w->ChargeText(w->ProgressHTML_bloc1, "Statut_ConfigErreur", true);
  // Another page shows its own text in the shared panel, replacing what page 6 displayed.
  w->PageC.SetActivePageIndex(TS8);
  w->FillStatut("");
  EXPECT_EQ(Line(w->Status_HTML_Text), Text("Statut_EndError"));

  // Back on TS6, FillStatut shows the remembered text and picture again, with the animation off.
  w->PageC.SetActivePageIndex(TS6);
  w->FillStatut("");
  EXPECT_EQ(Line(w->Status_HTML_Text), "<b>Terminal configuré</b>");
  EXPECT_EQ(w->Status_Img.Picture(), "PConfig_Operation2_Progress");
  EXPECT_FALSE(w->Status_Img.Animate());

  // A new load on page 6 replaces the memory, so FillStatut then shows the new text.
  w->ChargeText(w->Status_HTML_Text, "Statut_ConfigErreur", true);
  w->FillStatut("");
  EXPECT_EQ(Line(w->Status_HTML_Text), Text("Statut_ConfigErreur"));
}

// The "@@@VideImage@@@" name clears the picture and stops the animation, whatever flag is passed.
TEST_F(WizardWindows, ChargeImageEmptiesWithTheEmptyName) {
  auto w = MakeWizard();
  w->ChargeImage(w->Animbloc1, "PConfig_Operation1_Progress", true);
  EXPECT_EQ(w->Animbloc1.Picture(), "PConfig_Operation1_Progress");
  EXPECT_TRUE(w->Animbloc1.Animate());
  w->ChargeImage(w->Animbloc1, "@@@VideImage@@@", false);
  EXPECT_EQ(w->Animbloc1.Picture(), "");
  EXPECT_FALSE(w->Animbloc1.Animate());
}

TEST_F(WizardWindows, TheWaitWindowComesGoesAndCannotBeClosedByTheUser) {
  auto w = MakeWizard();
  Trace().SetEnabled(true);
  // Activation ends with no wait window, so this test starts without one.
  w->Activate();
  ASSERT_EQ(w->FormWait(), nullptr);
  // The width before the wait window appears, to compare with what FinAffichageFormwait restores.
  const int width = w->Width();
  w->AffichageFormwait("FormWait_checkreso");
  TFormWait* wait = w->FormWait();
  ASSERT_NE(wait, nullptr);
  // CanCloseWait stays false for as long as the wait window is up.
  EXPECT_FALSE(w->CanCloseWait);
  EXPECT_TRUE(wait->Visible());
  EXPECT_TRUE(wait->StayOnTop());
  EXPECT_EQ(wait->LAnalyzing.Caption(), Text("FormWait_checkreso"));
  // The wait animation is a 10-column strip cut from the AnimWait bitmap.
  EXPECT_EQ(wait->AnimWait.Columns(), 10);
  EXPECT_EQ(wait->AnimWait.Bitmap(), "AnimWait");
  EXPECT_EQ(wait->Caption(), "Veuillez patienter");

  // Again while shown: only the text changes.
  w->AffichageFormwait("FormWait_reboot");
  // A second call reuses the window already shown rather than making another.
  EXPECT_EQ(w->FormWait(), wait);
  EXPECT_EQ(wait->LAnalyzing.Caption(), Text("FormWait_reboot"));

  // The close box does nothing.
  EXPECT_EQ(wait->RequestClose(), TCloseAction::None);
  EXPECT_TRUE(wait->Visible());

  // The wizard is resized while waiting; FinAffichageFormwait puts back the saved size, frees the
  // wait window once and sets CanCloseWait again.
  w->SetClientSize(width + 80, 500);
  w->FinAffichageFormwait();
  EXPECT_EQ(w->FormWait(), nullptr);
  EXPECT_TRUE(w->CanCloseWait);
  EXPECT_EQ(w->Width(), w->SavedWidth());
  EXPECT_EQ(w->Height(), w->SavedHeight());
  EXPECT_EQ(m_Host.Count(m_Host.Destroyed, "TFormWait"), 1);

  // Without a wait window the size is still restored.
  w->SetClientSize(100, 100);
  w->FinAffichageFormwait();
  EXPECT_EQ(w->Width(), w->SavedWidth());
  // Freeing the wait window is traced under this text.
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "TFormWait - Close=free"));
}

TEST_F(WizardWindows, TheInputDialogKeepsTypedValuesOnlyWhenConfirmed) {
  TLanguageDispatcher dispatcher;
  // Each run makes a new dialog. The script types both fields and then performs the given user
  // action, and the lambda returns whether the input was confirmed, both texts and the modal
  // result.
  const auto run = [&](const std::function<void(TForm_Saisi&)>& user) {
    auto dialog = std::make_unique<TForm_Saisi>(&m_Host, &dispatcher);
    m_Host.OnModal = [&](TWindowModel&) {
      dialog->FS_edit_defaultvalue.UserSetText("admin");
      dialog->FS_edit_defaultvalue2.UserSetText("s3cret");
      user(*dialog);
    };
    // ShowModal passes through the host, which runs the script before returning.
    dialog->ShowModal();
    return std::make_tuple(dialog->SaisiValidated(), dialog->FS_edit_defaultvalue.Text(),
                           dialog->FS_edit_defaultvalue2.Text(), dialog->ModalResult());
  };
  // Return confirms: the typed values are kept and the result is mrOk.
  EXPECT_EQ(run([](TForm_Saisi& d) { d.KeyDown(VK_RETURN); }),
            std::make_tuple(true, std::string("admin"), std::string("s3cret"), mrOk));
  // A dialog after a confirmed one starts unconfirmed: Escape hands back nothing.
  EXPECT_EQ(run([](TForm_Saisi& d) { d.KeyDown(VK_ESCAPE); }),
            std::make_tuple(false, std::string(), std::string(), mrCancel));
  // Closing the window counts as cancelling.
  EXPECT_EQ(run([](TForm_Saisi& d) { d.RequestClose(); }),
            std::make_tuple(false, std::string(), std::string(), mrCancel));
  // Clicking OK confirms, just as Return does.
  EXPECT_EQ(run([](TForm_Saisi& d) { d.FS_HTML_BOk.Click(); }),
            std::make_tuple(true, std::string("admin"), std::string("s3cret"), mrOk));
  // Other keys reach the fields.
  TForm_Saisi dialog(&m_Host, &dispatcher);
  EXPECT_EQ(dialog.KeyDown('A'), 'A');
  // The caption and the info text are already set before the dialog is shown.
  EXPECT_EQ(dialog.Caption(), "Veuillez saisir les informations demandées...");
  EXPECT_FALSE(dialog.FS_HTML_txtinfo.HTMLText().empty());
}

TEST_F(WizardWindows, SplashTimeKeepsOnlyTheDigits) {
  // Only the digits are kept and joined, so "1x5" gives 15, "-250" gives 250 and "5 000 ms" gives
  // 5000. Input with no digits, or digits that are only zeros, gives 0, and oversized values are
  // capped at 60000.
  const std::pair<const char*, int> cases[] = {
      {"5000", 5000}, {"abc", 0}, {"", 0},        {"1x5", 15},           {"5 000 ms", 5000},
      {"0", 0},       {"000", 0}, {"-250", 250},  {"99999999999999", 60000},
  };
  for (const auto& [setting, time] : cases) EXPECT_EQ(TFormWZ::SplashTime(setting), time) << setting;
}

TEST_F(WizardWindows, FirstActivationDoesTheStartUpWorkOnceAndASecondOneDoesNot) {
  auto w = MakeWizard();
  int shortcuts = 0;
  int resumes = 0;
  // The two hooks only count their calls. ResumeAfterReboot answers false, so activation takes the
  // normal path rather than resuming.
  w->CreateDesktopShortcut = [&] { ++shortcuts; };
  w->ResumeAfterReboot = [&] {
    ++resumes;
    return false;
  };
  // Hands the wizard a start-up wait window and a splash screen, as the program does before the
  // first activation.
  w->AdoptStartupWindows(std::make_unique<TFormWait>(&m_Host, &w->Dispatcher()),
                         std::make_unique<TSplashScreen>(&m_Host));
  // A stale adapter name and page TS4 are set so the test can show that the first activation
  // resets them.
  w->SavedAdapterName = "stale";
  w->PageC.SetActivePageIndex(TS4);
  Trace().SetEnabled(true);
  w->Activate();

  // FirstActivate reads false once the start-up work has run.
  EXPECT_FALSE(w->FirstActivate());
  EXPECT_EQ(shortcuts, 1);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(m_Host.Count(m_Host.Shown, "TSplashScreen"), 1);
  // The splash pause comes from the shipped SplashScreen_Activate_Time of 5000.
  EXPECT_EQ(m_Host.Pauses, std::vector<int>{5000});
  EXPECT_EQ(w->SplashScreen(), nullptr);  // released after its pause
  EXPECT_EQ(w->FormWait(), nullptr);      // the start-up wait window is gone
  EXPECT_EQ(w->SavedAdapterName, "");
  EXPECT_EQ(w->PageC.ActivePageIndex(), TS0);
  EXPECT_FALSE(w->BPrev.Visible());
  EXPECT_EQ(Line(w->Status_HTML_Text), Text("Status_PageWelcome_Text"));
  EXPECT_EQ(w->Status_Img.Picture(), "statut_PWelcome");
  // The diagnostic buttons stay hidden outside test mode.
  for (TButton* b : {&w->BRelease, &w->BRenew, &w->BReconfiguration_, &w->BTest}) {
    EXPECT_FALSE(b->Visible()) << b->Name();
  }
  EXPECT_TRUE(w->ProgressScenar.Visible());
  // The size at the first activation is the one later restored after a wait window.
  EXPECT_EQ(w->SavedWidth(), w->Width());
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "Normal Activate (not after reboot)"));
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "SplashScreen is activate for 5000 ms!"));

  // Switching back to the wizard: no splash, no shortcut, no marker check; a running wait
  // window comes back to the front.
  w->AffichageFormwait("FormWait_checkreso");
  const int shown = m_Host.Count(m_Host.Shown, "TFormWait");
  w->Activate();
  EXPECT_EQ(shortcuts, 1);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(m_Host.Pauses.size(), 1u);
  // The second activation shows the wait window once more and repeats none of the start-up work.
  EXPECT_EQ(m_Host.Count(m_Host.Shown, "TFormWait"), shown + 1);
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "FormWZ - FormActivate"));
}

TEST_F(WizardWindows, TestModeShowsTheDiagnosticButtonsAndSkipsThePause) {
  // "-T" sets test mode during FormCreate, before any activation.
  auto w = MakeWizard({"QRV_Velnari", "-T"});
  ASSERT_TRUE(AppData().TestMode);
  // FormOnTop is set after creation and the window's stay-on-top is cleared, so activation must
  // apply the setting again.
  AppData().FormOnTop = true;
  w->SetStayOnTop(false);
  w->Activate();
  // Test mode skips the splash pause, though the splash is still shown once.
  EXPECT_TRUE(m_Host.Pauses.empty());
  EXPECT_EQ(m_Host.Count(m_Host.Shown, "TSplashScreen"), 1);
  for (TButton* b : {&w->BRelease, &w->BRenew, &w->BReconfiguration_, &w->BTest}) {
    EXPECT_TRUE(b->Visible()) << b->Name();
  }
  EXPECT_TRUE(w->StayOnTop());
}

TEST_F(WizardWindows, ANonFirstInstanceDoesNoStartUpWork) {
  auto w = MakeWizard();
  int shortcuts = 0;
  w->CreateDesktopShortcut = [&] { ++shortcuts; };
  // When this is not the first instance, activation creates no shortcut and makes no pause, and
  // FirstActivate stays true.
  w->IsFirstInstance = [] { return false; };
  w->Activate();
  EXPECT_EQ(shortcuts, 0);
  EXPECT_TRUE(w->FirstActivate());
  EXPECT_TRUE(m_Host.Pauses.empty());
}

TEST_F(WizardWindows, CreationFillsTheSettingsStampsTheVersionAndSetsTheTexts) {
  auto w = MakeWizard();
  const TAppData& data = AppData();
  EXPECT_EQ(data.ProductName, "Velnari - Assistant de configuration");
  // PathExe is the program's folder with a trailing slash, and the product key is the provider key
  // joined to the product name.
  EXPECT_EQ(data.PathExe, m_Dir.Path() + "/");
  EXPECT_EQ(data.RegKeyProduct, data.RegKeyISP + "\\" + data.ProductName);
  EXPECT_EQ(data.RegKeyISP.rfind("Software\\Ombrevale\\", 0), 0u);
  EXPECT_EQ(data.Version.VersionMajor, "2");
  EXPECT_EQ(data.Version.VersionBuild, "42");
  EXPECT_FALSE(data.FormOnTop);
  // The panel's own "Version : " is followed by " 2.1.7 [42]", which gives the double space.
  EXPECT_EQ(w->StatusBar1.PanelText(1), "Version :  2.1.7 [42]");
  EXPECT_EQ(w->BNext.Caption(), "Suivant");
  EXPECT_EQ(w->BPrev.Caption(), "Précédent");
  EXPECT_EQ(Line(w->HTMLabelLogin), Text("HtmlLabellogin"));
  EXPECT_EQ(w->PageWelcome_BandoV.Bitmap(), "BandoV");
  EXPECT_EQ(w->PageSelAdaptater_BandoH.Bitmap(), "BandoH");
  EXPECT_EQ(w->BNext.Glyph(), "BNext");
  EXPECT_EQ(w->AnimRecapInfoAdsl_Std.Picture(), "PRecap_imgtxt");
  EXPECT_TRUE(w->AnimRecapInfoAdsl_Std.Animate());
  EXPECT_NE(w->Adapter_Detail(), nullptr);
  EXPECT_EQ(w->Adapter_Detail()->Caption(), "Détails...");
  // The language data's captions reached the window by control name.
  EXPECT_EQ(w->BCheckReseauAgain.Caption(), "Analyser la configuration réseau à nouveau");
  EXPECT_FALSE(w->PageWelcome_HTML_Text.HTMLText().empty());

  // The version stamp: HKEY_CURRENT_USER on the NT family...
  const auto value = m_Platform.Registry->ReadValue(THive::CurrentUser, data.RegKeyProduct, "Version");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Text, "2.1.7.42");
  EXPECT_FALSE(m_Platform.Registry->ReadValue(THive::LocalMachine, data.RegKeyProduct, "Version"));
}

TEST_F(WizardWindows, On9xTheVersionGoesToTheMachineAndWithoutVersionItIsDots) {
  m_Platform.OSVersion = *WindowsVersionNamed("98se");
  // 98 SE puts the stamp under the local machine, and with no version data the four empty parts
  // joined by dots give "...".
  m_Platform.Executable.HasVersion = false;
  auto w = MakeWizard();
  const auto value =
      m_Platform.Registry->ReadValue(THive::LocalMachine, AppData().RegKeyProduct, "Version");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Text, "...");
  EXPECT_FALSE(m_Platform.Registry->ReadValue(THive::CurrentUser, AppData().RegKeyProduct, "Version"));
}

TEST_F(WizardWindows, SkinFollowsTheSettingsAndTheSknFile) {
  {
    auto w = MakeWizard();
    // The shipped data switches the skin on; with no .skn file no file is chosen.
    EXPECT_TRUE(w->Skin().Active);
    EXPECT_EQ(w->Skin().File, "");
  }
  test::WriteFile(m_Dir.File("QRV_Velnari.skn"), "QWidget { color: red; }\n");
  {
    auto w = MakeWizard();
    EXPECT_TRUE(w->Skin().Active);
    // A .skn file next to the program becomes the skin file.
    EXPECT_EQ(w->Skin().File, m_Dir.File("QRV_Velnari.skn"));
  }
  // On XP, Skin_Active_XP other than "Yes" gives the system theme.
  std::vector<std::string> lines = m_Lang.Entries(TLangSection::stStrings);
  // The line is rewritten in the stored layout: name, delimiter, value, delimiter.
  for (std::string& line : lines) {
    if (TLanguageModule::Field(line, 0) == "Skin_Active_XP") {
      line = std::string("Skin_Active_XP") + TLanguageModule::LangDelim + "No" + TLanguageModule::LangDelim;
    }
  }
  // The edited lines go back into the module in place of the whole stStrings section.
  m_Lang.ReplaceSection(TLangSection::stStrings, lines);
  // This wizard is built without FormCreate, so InitSkin runs alone on the edited data.
  TFormWZ w(m_Platform, &m_Host);
  w.InitSkin();
  EXPECT_FALSE(w.Skin().Active);
}

TEST_F(WizardWindows, CreationStepsRunInTheirOrder) {
  // A replacement file next to the program switches the trace on from the start.
  test::WriteFile(m_Dir.File("QRV_Velnari.sil"), "[TFormWZ.stStrings]\r\nActive_Tracer=yes\r\n");
  auto w = MakeWizard({"QRV_Velnari", "-test"});
  std::vector<std::string> order;
  // Entries, notes and warnings matching the listed texts are kept in the order traced. Language
  // loading comes first, and the user name and the test-mode warning come after the seven creation
  // routines.
  for (const TTraceRecord& record : m_Trace.Sink().Records()) {
    for (const char* step : {"InitApp - InitLanguage", "TFormWZ - InitSkin", "TFormWZ - InitAppl",
                             "TFormWZ - InitAppVars", "TFormWZ - initReg", "TFormWZ - InitStrings",
                             "TFormWZ - InitGraph", "Current User = Admin", "Dectection TEST MODE"}) {
      if (record.Text == step && (record.Kind == TTraceKind::EnterMethod || record.Kind == TTraceKind::Note ||
                                  record.Kind == TTraceKind::Warning)) {
        order.push_back(step);
      }
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"InitApp - InitLanguage", "TFormWZ - InitSkin",
                                             "TFormWZ - InitAppl", "TFormWZ - InitAppVars",
                                             "TFormWZ - initReg", "TFormWZ - InitStrings",
                                             "TFormWZ - InitGraph", "Current User = Admin",
                                             "Dectection TEST MODE"}));
}

TEST_F(WizardWindows, TheReplacementFileReachesTheWindowsMadeAfterIt) {
  // The file is loaded while the wizard is created; the small windows come later and must still
  // take their entries from it.
  test::WriteFile(m_Dir.File("QRV_Velnari.sil"),
                  "[TFormWait.stCaptions]\r\nTFormWait=Un instant\r\n"
                  "[TForm_Saisi.stCaptions]\r\nTForm_Saisi=Identification\r\nFS_HTML_BOk=Valider\r\n"
                  "[TFormSupport.stCaptions]\r\nTFormSupport=Assistance\r\n"
                  "[TAdapter_Detail.stCaptions]\r\nTAdapter_Detail=Carte\r\n");
  auto w = MakeWizard();
  ASSERT_NE(w->Adapter_Detail(), nullptr);
  EXPECT_EQ(w->Adapter_Detail()->Caption(), "Carte");
  w->AffichageFormwait("FormWait_checkreso");
  ASSERT_NE(w->FormWait(), nullptr);
  EXPECT_EQ(w->FormWait()->Caption(), "Un instant");
  TForm_Saisi dialog(&m_Host, &w->Dispatcher());
  EXPECT_EQ(dialog.Caption(), "Identification");
  EXPECT_EQ(dialog.FS_HTML_BOk.Caption(), "Valider");
  // Entries the file does not name keep their built-in values.
  EXPECT_EQ(dialog.FS_HTML_bCancel.Caption(), "Annuler");
  TFormSupport support(&m_Host, &w->Dispatcher());
  EXPECT_EQ(support.Caption(), "Assistance");
}

TEST_F(WizardWindows, EveryTracedRoutineOfTheStartUpPairsItsEntryAndExit) {
  // The program starts with the trace off; test mode (the last creation step) or the language
  // data (the second one) switch it on while the window is being created.
  for (const char* mode : {"-t", "-x"}) {
    SCOPED_TRACE(mode);
    if (std::string(mode) == "-x") {
      test::WriteFile(m_Dir.File("QRV_Velnari.sil"), "[TFormWZ.stStrings]\r\nActive_Tracer=yes\r\n");
    }
    m_Trace.Sink().Clear();
    // Each pass starts from an empty sink with the trace off, as the program does.
    Trace().SetEnabled(false);
    auto w = MakeWizard({"QRV_Velnari", mode});
    w->Activate();
    std::vector<std::string> open;
    for (const TTraceRecord& record : m_Trace.Sink().Records()) {
      // Entries are pushed; each exit must close the most recent open entry, so an exit traced
      // without its entry, or out of order, fails.
      if (record.Kind == TTraceKind::EnterMethod) open.push_back(record.Text);
      if (record.Kind != TTraceKind::ExitMethod) continue;
      ASSERT_FALSE(open.empty()) << "exit without entry: " << record.Text;
      EXPECT_EQ(open.back(), record.Text);
      open.pop_back();
    }
    // Every routine entered has also been left, and the trace did record something.
    EXPECT_TRUE(open.empty());
    EXPECT_FALSE(m_Trace.Sink().Records().empty());
  }
}

TEST_F(WizardWindows, UnsupportedSystemsAreRefusedWithTheSupportWindow) {
  struct TCase {
    const char* Version;
    bool Accepted;
    const char* Message;
    const char* Shown;  // the refused system as the message names it
  };
  const TCase cases[] = {
      {"95", false, "Form_Error_HtmlText_W95", "95"},
      {"95osr2", false, "Form_Error_HtmlText_W95", "95"},
      {"nt4", false, "Form_Error_HtmlText_WNT4", "NT4"},
      {"98", true, "", ""},
      {"98se", true, "", ""},
      {"me", true, "", ""},
      {"2000", true, "", ""},
      {"xp", true, "", ""},
  };
  TLanguageModule support("TFormSupport");
  support.LoadTranslationData(BuiltInTranslationData("TFormSupport"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    // A fresh record for each case, so flags set by the previous case do not carry over.
    m_Data = TAppData();
    m_Host.Modal.clear();
    m_Platform.OSVersion = *WindowsVersionNamed(c.Version);
    std::string shownCaption;
    std::string shownText;
    bool bandShown = true;
    // The script captures what the support window shows, then clicks OK to close it.
    m_Host.OnModal = [&](TWindowModel& window) {
      auto& form = static_cast<TFormSupport&>(window);
      shownCaption = form.Caption();
      shownText = form.TextHTML_Support.Html();
      bandShown = form.FormSupport_BandoVmini.Visible();
      form.BOk.Click();
    };
    TQRV_Velnari program(m_Platform, &m_Host, {"QRV_Velnari"});
    // Initialize answers whether the system is accepted.
    EXPECT_EQ(program.Initialize(), c.Accepted);
    if (c.Accepted) {
      // An accepted system shows no window yet; the wizard is made only by CreateWindows.
      EXPECT_TRUE(m_Host.Modal.empty());
      EXPECT_EQ(program.Wizard(), nullptr);
      EXPECT_EQ(program.RefusalText(), "");
      continue;
    }
    EXPECT_EQ(m_Host.Modal, std::vector<std::string>{"TFormSupport"});
    EXPECT_EQ(shownCaption, support.GetText("Form_Error_title"));
    EXPECT_EQ(shownText, support.GetText(c.Message));
    EXPECT_FALSE(bandShown);
    // The refusal text is the title line followed by the message in plain text, each ending with a
    // newline.
    EXPECT_EQ(program.RefusalText(),
              "Erreur : Système d'exploitation non supporté\nErreur : Cette application n'est pas "
              "gérée sous Windows " + std::string(c.Shown) + " !\n");
    EXPECT_TRUE(program.Terminated());
    EXPECT_EQ(program.Wizard(), nullptr);
  }
}

TEST_F(WizardWindows, TheProgramCreatesItsWindowsAndActivatesTheWizard) {
  TQRV_Velnari program(m_Platform, &m_Host, {"QRV_Velnari"});
  ASSERT_TRUE(program.Initialize());
  bool skinChosen = false;
  // The hook is set before CreateWindows, which reports the chosen skin through it.
  program.OnSkinChosen = [&](const TSkinChoice& skin) { skinChosen = skin.Active; };
  program.CreateWindows();
  ASSERT_NE(program.Wizard(), nullptr);
  ASSERT_NE(program.Support(), nullptr);
  EXPECT_TRUE(skinChosen);
  EXPECT_TRUE(program.Wizard()->Visible());
  // Creating the windows also ran the wizard's first activation.
  EXPECT_FALSE(program.Wizard()->FirstActivate());
  EXPECT_EQ(program.Wizard()->PageC.ActivePageIndex(), TS0);
  EXPECT_EQ(program.Support()->Caption(), "Support Technique");
  // Quitting ends the loop at once.
  program.Wizard()->Terminate();
  EXPECT_TRUE(program.Terminated());
  // Run returns 0 at once because the program is already terminated.
  EXPECT_EQ(program.Run(), 0);
}

TEST_F(WizardWindows, ClosingTheWizardWindowEndsTheProgramUnlessTheWindowRefuses) {
  TQRV_Velnari program(m_Platform, &m_Host, {"QRV_Velnari"});
  ASSERT_TRUE(program.Initialize());
  program.CreateWindows();
  TFormWZ& wizard = *program.Wizard();
  // The handler vetoes closing, so the wizard stays visible and the program keeps running.
  wizard.OnCloseQuery = [](bool& canClose) { canClose = false; };
  wizard.RequestClose();
  EXPECT_FALSE(program.Terminated());
  EXPECT_TRUE(wizard.Visible());
  // With no handler the close goes through and ends the program.
  wizard.OnCloseQuery = nullptr;
  wizard.RequestClose();
  EXPECT_TRUE(program.Terminated());
  EXPECT_EQ(program.Run(), 0);
}

TEST_F(WizardWindows, ASecondStartHandsOverItsWordsAndShowsNoWindow) {
  for (const TInstanceClaim claim : {TInstanceClaim::First, TInstanceClaim::Other}) {
    const bool first = claim == TInstanceClaim::First;
    SCOPED_TRACE(first ? "first start" : "second start");
    m_Data = TAppData();
    m_Host.Shown.clear();
    // The fake channel answers the instance claim with the scripted result.
    auto channel = std::make_unique<test::TFakeChannel>();
    channel->Claims = {claim};
    // A reference is kept before ownership moves to the platform, so the test can still read what
    // was claimed and handed over.
    test::TFakeChannel& fake = *channel;
    m_Platform.Instance = std::move(channel);
    TQRV_Velnari program(m_Platform, &m_Host, {"QRV_Velnari", "-t"});
    ASSERT_TRUE(program.Initialize());
    program.CreateWindows();
    // The claim is made under the product name, which is the wizard's title.
    EXPECT_EQ(fake.ClaimedTitles, std::vector<std::string>{"Velnari - Assistant de configuration"});
    EXPECT_EQ(program.Terminated(), !first);
    EXPECT_EQ(m_Host.Count(m_Host.Shown, "TFormWZ"), first ? 1 : 0);
    if (first) {
      EXPECT_TRUE(fake.HandOvers.empty());
    } else {
      // A second start hands over the title together with the parameters after the program path,
      // each followed by a space, which gives "-t ".
      EXPECT_EQ(fake.HandOvers, (std::vector<std::pair<std::string, std::string>>{
                                    {"Velnari - Assistant de configuration", "-t "}}));
    }
  }
  // Releases the fake channel before the fixture ends.
  m_Platform.Instance.reset();
}

}  // namespace
}  // namespace velnari
