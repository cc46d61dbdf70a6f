// The wizard window TFormWZ: fourteen pages in a tab-less page control, the status panel below
// them, the button panel and the status bar. This model holds every control of the window by
// its form name and the window-level logic; the page flow, the device page, the input checks and
// the robot driving are methods of the same window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapters/UAdapter_Detail.h"
#include "app/Frm_Wait.h"
#include "app/SplashIt.h"
#include "app/WindowLanguage.h"
#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "support/LanguageModule.h"
#include "support/WindowModel.h"

namespace velnari {

// The page indexes of PageC.
enum TWizardPage : int {
  TS0 = 0,
  TS1 = 1,
  TS2 = 2,
  TS3 = 3,
  TS4 = 4,
  TS5 = 5,
  TS6 = 6,
  TS7 = 7,
  TS8 = 8,
  TS9 = 9,
  TS10 = 10,
  TS11 = 11,
  TS12 = 12,
  TS13 = 13,
};

// What the status panel showed last while the configuration page was current, so that coming
// back to that page shows it again. The text is either a language key or, for the scenario's own
// success text, literal text; it is shown again the same way.
struct TPage6Memory {
  std::string Text;
  bool TextIsKey = true;
  std::string Picture;
};

// Whether the skin engine draws the windows, and from which file.
struct TSkinChoice {
  bool Active = false;
  // The ".skn" file next to the executable; empty for the built-in skin.
  std::string File;
};

// The platform services the window reaches, held ahead of its controls so that the timer
// control can be bound to the loop when it is built.
struct TFormWZPlatform {
  explicit TFormWZPlatform(TPlatform& platform) : m_Platform(platform) {}
  TPlatform& m_Platform;
};

class TFormWZ : private TFormWZPlatform, public TWindowModel {
 public:
  // `platform` must hold an event loop; it outlives the window.
  TFormWZ(TPlatform& platform, IWindowHost* host);
  ~TFormWZ() override;

  // ---- The page control and its pages ----------------------------------------------------
  TPageControl PageC{*this, "PageC"};

  TTabSheet TS0_Welcome{*this, "TS0_Welcome", PageC};
  TImage PageWelcome_BandoV{*this, "PageWelcome_BandoV", &TS0_Welcome};
  THTMLabel PageWelcome_HTML_Title{*this, "PageWelcome_HTML_Title", &TS0_Welcome};
  THTMLabel PageWelcome_HTML_Text{*this, "PageWelcome_HTML_Text", &TS0_Welcome};

  TTabSheet TS1_SelDevice{*this, "TS1_SelDevice", PageC};
  TImage PageSelAdaptater_BandoH{*this, "PageSelAdaptater_BandoH", &TS1_SelDevice};
  THTMLabel PageSelAdaptater_HTML_Title{*this, "PageSelAdaptater_HTML_Title", &TS1_SelDevice};
  TPageControl PC2{*this, "PC2", &TS1_SelDevice};
  TTabSheet TS_checkDevice{*this, "TS_checkDevice", PC2};
  THTMLabel HTMLCheckDevice{*this, "HTMLCheckDevice", &TS_checkDevice};
  TTabSheet TS_SelDevice{*this, "TS_SelDevice", PC2};
  TPicture AnimChoixDevice{*this, "AnimChoixDevice", &TS_SelDevice};
  THTMLabel HTMLChoixDevice{*this, "HTMLChoixDevice", &TS_SelDevice};
  TComboBox ComboDevice{*this, "ComboDevice", &TS_SelDevice};
  TTabSheet TS_AdptaterOk{*this, "TS_AdptaterOk", PC2};
  TPicture Img1Device{*this, "Img1Device", &TS_AdptaterOk};
  THTMLabel PageSelAdaptater_HTMLDeviceFound{*this, "PageSelAdaptater_HTMLDeviceFound", &TS_AdptaterOk};
  TTabSheet TS_Image{*this, "TS_Image", PC2};
  TPicture ImgDeviceSearch{*this, "ImgDeviceSearch", &TS_Image};
  THTMLabel HTMLSearchDevice{*this, "HTMLSearchDevice", &TS_Image};
  TGroupBox GB_infoCards{*this, "GB_infoCards", &TS1_SelDevice};
  TPicture PInfoAdapter_ConfigInterface_img{*this, "PInfoAdapter_ConfigInterface_img", &GB_infoCards};
  THTMLabel PInfoAdapter_ConfigInterface_Html_Etat{*this, "PInfoAdapter_ConfigInterface_Html_Etat", &GB_infoCards};
  TPicture PInfoAdapter_Detection_routeur_img{*this, "PInfoAdapter_Detection_routeur_img", &GB_infoCards};
  THTMLabel PInfoAdapter_Detection_routeur_Etat{*this, "PInfoAdapter_Detection_routeur_Etat", &GB_infoCards};
  TPicture img_InfoConfigRouteur{*this, "img_InfoConfigRouteur", &GB_infoCards};
  THTMLabel PInfoAdapter_RBox_Html{*this, "PInfoAdapter_RBox_Html", &GB_infoCards};
  TButton PInfoAdapter_BDetails{*this, "PInfoAdapter_BDetails", &GB_infoCards};
  TPicture ImCheckDevice{*this, "ImCheckDevice", &GB_infoCards};
  TButton BCheckReseauAgain{*this, "BCheckReseauAgain", &TS1_SelDevice};
  TButton BRelease{*this, "BRelease", &TS1_SelDevice};
  TButton BRenew{*this, "BRenew", &TS1_SelDevice};
  TButton BReconfiguration_{*this, "BReconfiguration_", &TS1_SelDevice};
  TButton BTest{*this, "BTest", &TS1_SelDevice};

  TTabSheet TS2_GOReboot{*this, "TS2_GOReboot", PageC};
  TImage PageGOReboot_BandoV{*this, "PageGOReboot_BandoV", &TS2_GOReboot};
  THTMLabel PageGOReboot_HTML_Title{*this, "PageGOReboot_HTML_Title", &TS2_GOReboot};
  THTMLabel PageGOReboot_HTML_Text{*this, "PageGOReboot_HTML_Text", &TS2_GOReboot};

  TTabSheet TS3_RebootOk{*this, "TS3_RebootOk", PageC};
  TImage PageRebootOk_BandoV{*this, "PageRebootOk_BandoV", &TS3_RebootOk};
  THTMLabel PageRebootOk_HTML_Title{*this, "PageRebootOk_HTML_Title", &TS3_RebootOk};
  THTMLabel PageRebootOk_HTML_Text{*this, "PageRebootOk_HTML_Text", &TS3_RebootOk};

  TTabSheet TS4_CollectInfo{*this, "TS4_CollectInfo", PageC};
  TImage PageInfoADSL_BandoH{*this, "PageInfoADSL_BandoH", &TS4_CollectInfo};
  THTMLabel PageInfoADSL_HTML_Title{*this, "PageInfoADSL_HTML_Title", &TS4_CollectInfo};
  TImage img_SaisieInfo{*this, "img_SaisieInfo", &TS4_CollectInfo};
  THTMLabel HtmlLabelCollectInfo{*this, "HtmlLabelCollectInfo", &TS4_CollectInfo};
  TImage img_SaisieInfoADSL{*this, "img_SaisieInfoADSL", &TS4_CollectInfo};
  THTMLabel HTMLabelLogin{*this, "HTMLabelLogin", &TS4_CollectInfo};
  TEdit EditLogin{*this, "EditLogin", &TS4_CollectInfo};
  THTMLabel HTMLabelPWD{*this, "HTMLabelPWD", &TS4_CollectInfo};
  TEdit EditPWD{*this, "EditPWD", &TS4_CollectInfo};

  TTabSheet TS5_Recap{*this, "TS5_Recap", PageC};
  TImage PageRecap_BandoH{*this, "PageRecap_BandoH", &TS5_Recap};
  THTMLabel PageRecap_HTML_Title{*this, "PageRecap_HTML_Title", &TS5_Recap};
  TPicture AnimRecapInfoAdsl{*this, "AnimRecapInfoAdsl", &TS5_Recap};
  TGroupBox Recap_GB_adsl{*this, "Recap_GB_adsl", &TS5_Recap};
  TLabel Recap_Cx_Login{*this, "Recap_Cx_Login", &Recap_GB_adsl};
  TLabel Recap_Cx_Login_Data{*this, "Recap_Cx_Login_Data", &Recap_GB_adsl};
  TLabel Recap_Cx_Pwd{*this, "Recap_Cx_Pwd", &Recap_GB_adsl};
  TLabel Recap_Cx_Pwd_Data{*this, "Recap_Cx_Pwd_Data", &Recap_GB_adsl};
  TGroupBox Recap_GB_Email{*this, "Recap_GB_Email", &TS5_Recap};
  TLabel Recap_Mail_Email{*this, "Recap_Mail_Email", &Recap_GB_Email};
  TLabel Recap_Mail_Email_Data{*this, "Recap_Mail_Email_Data", &Recap_GB_Email};
  TLabel Recap_Mail_Login{*this, "Recap_Mail_Login", &Recap_GB_Email};
  TLabel Recap_Mail_Login_Data{*this, "Recap_Mail_Login_Data", &Recap_GB_Email};
  TLabel Recap_Mail_Pwd{*this, "Recap_Mail_Pwd", &Recap_GB_Email};
  TLabel Recap_Mail_Pwd_Data{*this, "Recap_Mail_Pwd_Data", &Recap_GB_Email};
  TGroupBox Recap_GB_EmailSrv{*this, "Recap_GB_EmailSrv", &TS5_Recap};
  TLabel Recap_Svr_Pop3{*this, "Recap_Svr_Pop3", &Recap_GB_EmailSrv};
  TLabel Recap_Svr_Pop3_Data{*this, "Recap_Svr_Pop3_Data", &Recap_GB_EmailSrv};
  TLabel Recap_Svr_SMTP{*this, "Recap_Svr_SMTP", &Recap_GB_EmailSrv};
  TLabel Recap_Svr_SMTP_Data{*this, "Recap_Svr_SMTP_Data", &Recap_GB_EmailSrv};
  TLabel Recap_Svr_NNTP{*this, "Recap_Svr_NNTP", &Recap_GB_EmailSrv};
  TLabel Recap_Svr_NNTP_Data{*this, "Recap_Svr_NNTP_Data", &Recap_GB_EmailSrv};

  TTabSheet TS6_Config{*this, "TS6_Config", PageC};
  TImage PageConfig_BandoH{*this, "PageConfig_BandoH", &TS6_Config};
  THTMLabel PageConfig_HTML_Title{*this, "PageConfig_HTML_Title", &TS6_Config};
  TPicture Animbloc1{*this, "Animbloc1", &TS6_Config};
  THTMLabel ProgressHTML_bloc1{*this, "ProgressHTML_bloc1", &TS6_Config};
  TPicture Animbloc2{*this, "Animbloc2", &TS6_Config};
  THTMLabel ProgressHTML_bloc2{*this, "ProgressHTML_bloc2", &TS6_Config};
  TPicture Animbloc3{*this, "Animbloc3", &TS6_Config};
  THTMLabel ProgressHTML_bloc3{*this, "ProgressHTML_bloc3", &TS6_Config};
  TPicture Animbloc4{*this, "Animbloc4", &TS6_Config};
  THTMLabel ProgressHTML_bloc4{*this, "ProgressHTML_bloc4", &TS6_Config};
  TProgressBar ProgressScenar{*this, "ProgressScenar", &TS6_Config};
  TButton BTelnetAgain{*this, "BTelnetAgain", &TS6_Config};

  TTabSheet TS7_Check{*this, "TS7_Check", PageC};
  TImage PageCheck_BandoH{*this, "PageCheck_BandoH", &TS7_Check};
  THTMLabel PageCheck_HTML_Title{*this, "PageCheck_HTML_Title", &TS7_Check};
  THTMLabel PageCheck_HTML_Text{*this, "PageCheck_HTML_Text", &TS7_Check};

  TTabSheet TS8_EndErreur{*this, "TS8_EndErreur", PageC};
  TImage PageEnd_BandoV{*this, "PageEnd_BandoV", &TS8_EndErreur};
  THTMLabel PageEnd_HTML_Title{*this, "PageEnd_HTML_Title", &TS8_EndErreur};
  THTMLabel PageEnd_HTML_Text{*this, "PageEnd_HTML_Text", &TS8_EndErreur};

  TTabSheet TS9_EndOk{*this, "TS9_EndOk", PageC};
  TImage PageEndOk_BandoV{*this, "PageEndOk_BandoV", &TS9_EndOk};
  THTMLabel PageEndOk_HTML_Title{*this, "PageEndOk_HTML_Title", &TS9_EndOk};
  THTMLabel PageEndOk_HTML_Text{*this, "PageEndOk_HTML_Text", &TS9_EndOk};

  TTabSheet TS10_CollectUser{*this, "TS10_CollectUser", PageC};
  THTMLabel PageUser_HTML_Title{*this, "PageUser_HTML_Title", &TS10_CollectUser};
  THTMLabel HtmlLabelName{*this, "HtmlLabelName", &TS10_CollectUser};
  TEdit EditName{*this, "EditName", &TS10_CollectUser};
  THTMLabel HtmlLabelFirstName{*this, "HtmlLabelFirstName", &TS10_CollectUser};
  TEdit EditFirstName{*this, "EditFirstName", &TS10_CollectUser};

  TTabSheet TS11_CollectInfoMail{*this, "TS11_CollectInfoMail", PageC};
  TImage PageInfoMail_BandoH{*this, "PageInfoMail_BandoH", &TS11_CollectInfoMail};
  THTMLabel PageInfoMail_HTML_Title{*this, "PageInfoMail_HTML_Title", &TS11_CollectInfoMail};
  TImage img_saisieInfoMailGeneral{*this, "img_saisieInfoMailGeneral", &TS11_CollectInfoMail};
  THTMLabel HtmlLabelCollectMail{*this, "HtmlLabelCollectMail", &TS11_CollectInfoMail};
  TImage img_saisieInfoMail{*this, "img_saisieInfoMail", &TS11_CollectInfoMail};
  THTMLabel HTMlLabelEmail{*this, "HTMlLabelEmail", &TS11_CollectInfoMail};
  TEdit EditEmail{*this, "EditEmail", &TS11_CollectInfoMail};
  TImage img_saisieInfoMaillogin{*this, "img_saisieInfoMaillogin", &TS11_CollectInfoMail};
  THTMLabel HTMlLabelEmaillogin{*this, "HTMlLabelEmaillogin", &TS11_CollectInfoMail};
  TEdit EditEmaillogin{*this, "EditEmaillogin", &TS11_CollectInfoMail};
  TImage img_saisieInfoMailpass{*this, "img_saisieInfoMailpass", &TS11_CollectInfoMail};
  THTMLabel HTMlLabelEmailPass{*this, "HTMlLabelEmailPass", &TS11_CollectInfoMail};
  TEdit EditEmailPass{*this, "EditEmailPass", &TS11_CollectInfoMail};

  TTabSheet TS12_CollectVOIP{*this, "TS12_CollectVOIP", PageC};
  TImage PageVOIP_ImgBandoH{*this, "PageVOIP_ImgBandoH", &TS12_CollectVOIP};
  THTMLabel PageVOIP_HTML_Title{*this, "PageVOIP_HTML_Title", &TS12_CollectVOIP};
  TImage PageVOIP_ImgText{*this, "PageVOIP_ImgText", &TS12_CollectVOIP};
  THTMLabel PageVOIP_HTML_Text{*this, "PageVOIP_HTML_Text", &TS12_CollectVOIP};
  TImage PageVOIP_ImgEdit{*this, "PageVOIP_ImgEdit", &TS12_CollectVOIP};
  THTMLabel PageVOIP_HTML_NumTel{*this, "PageVOIP_HTML_NumTel", &TS12_CollectVOIP};
  TEdit PageVOIP_ENumTel{*this, "PageVOIP_ENumTel", &TS12_CollectVOIP};
  TLabel PageVOIP_LNumTel1{*this, "PageVOIP_LNumTel1", &TS12_CollectVOIP};
  TEdit PageVOIP_ENumTel2{*this, "PageVOIP_ENumTel2", &TS12_CollectVOIP};
  TLabel PageVOIP_LNumTel2{*this, "PageVOIP_LNumTel2", &TS12_CollectVOIP};
  TEdit PageVOIP_ENumTel3{*this, "PageVOIP_ENumTel3", &TS12_CollectVOIP};
  TLabel PageVOIP_LNumTel3{*this, "PageVOIP_LNumTel3", &TS12_CollectVOIP};
  TEdit PageVOIP_ENumTel4{*this, "PageVOIP_ENumTel4", &TS12_CollectVOIP};
  TLabel PageVOIP_LNumTel4{*this, "PageVOIP_LNumTel4", &TS12_CollectVOIP};
  TEdit PageVOIP_ENumTel5{*this, "PageVOIP_ENumTel5", &TS12_CollectVOIP};
  THTMLabel PageVOIP_HTML_ID{*this, "PageVOIP_HTML_ID", &TS12_CollectVOIP};
  TEdit PageVOIP_EID1{*this, "PageVOIP_EID1", &TS12_CollectVOIP};
  TLabel PageVOIP_LID1{*this, "PageVOIP_LID1", &TS12_CollectVOIP};
  TEdit PageVOIP_EID2{*this, "PageVOIP_EID2", &TS12_CollectVOIP};
  TLabel PageVOIP_LID2{*this, "PageVOIP_LID2", &TS12_CollectVOIP};
  TEdit PageVOIP_EID3{*this, "PageVOIP_EID3", &TS12_CollectVOIP};
  TLabel PageVOIP_LID3{*this, "PageVOIP_LID3", &TS12_CollectVOIP};
  TEdit PageVOIP_EID4{*this, "PageVOIP_EID4", &TS12_CollectVOIP};
  TLabel PageVOIP_LID4{*this, "PageVOIP_LID4", &TS12_CollectVOIP};
  TEdit PageVOIP_EID5{*this, "PageVOIP_EID5", &TS12_CollectVOIP};

  TTabSheet TS13_RecapStd{*this, "TS13_RecapStd", PageC};
  TImage PageRecapStd_ImgBandoH{*this, "PageRecapStd_ImgBandoH", &TS13_RecapStd};
  THTMLabel PageRecapStd_HTML_Title{*this, "PageRecapStd_HTML_Title", &TS13_RecapStd};
  TPicture AnimRecapInfoAdsl_Std{*this, "AnimRecapInfoAdsl_Std", &TS13_RecapStd};
  TGroupBox RecapStd_GB_adsl{*this, "RecapStd_GB_adsl", &TS13_RecapStd};
  TLabel RecapStd_Cx_Name{*this, "RecapStd_Cx_Name", &RecapStd_GB_adsl};
  TLabel RecapStd_Cx_Name_Data{*this, "RecapStd_Cx_Name_Data", &RecapStd_GB_adsl};
  TLabel RecapStd_Cx_Login{*this, "RecapStd_Cx_Login", &RecapStd_GB_adsl};
  TLabel RecapStd_Cx_Login_Data{*this, "RecapStd_Cx_Login_Data", &RecapStd_GB_adsl};
  TLabel RecapStd_Cx_Pwd{*this, "RecapStd_Cx_Pwd", &RecapStd_GB_adsl};
  TLabel RecapStd_Cx_Pwd_Data{*this, "RecapStd_Cx_Pwd_Data", &RecapStd_GB_adsl};
  TGroupBox RecapVOIP_GB{*this, "RecapVOIP_GB", &TS13_RecapStd};
  TLabel RecapVOIP_NumTel{*this, "RecapVOIP_NumTel", &RecapVOIP_GB};
  TLabel RecapVOIP_Data_VoIPNumTel{*this, "RecapVOIP_Data_VoIPNumTel", &RecapVOIP_GB};
  TLabel RecapVOIP_Code{*this, "RecapVOIP_Code", &RecapVOIP_GB};
  TLabel RecapVOIP_Data_VopIPCode{*this, "RecapVOIP_Data_VopIPCode", &RecapVOIP_GB};

  // ---- Below the pages ---------------------------------------------------------------------
  TPanel PanelStatus{*this, "PanelStatus"};
  TPicture Status_Img{*this, "Status_Img", &PanelStatus};
  THTMLabel Status_HTML_Title{*this, "Status_HTML_Title", &PanelStatus};
  THTMLabel Status_HTML_Text{*this, "Status_HTML_Text", &PanelStatus};

  TPanel PanelButton{*this, "PanelButton"};
  TButton BSupport{*this, "BSupport", &PanelButton};
  TButton BPrev{*this, "BPrev", &PanelButton};
  TButton BNext{*this, "BNext", &PanelButton};
  TButton BCancel{*this, "BCancel", &PanelButton};

  TStatusBar StatusBar1{*this, "StatusBar1", 2};

  // The window's timer: after a reboot it runs the one-shot device re-check, during the router
  // reboot it drives the progress bar.
  TLoopTimer Timer2{*m_Platform.Loop};

  // ---- Status panel and loaders --------------------------------------------------------------
  // Puts one line into an HTML label: the language text of `key`, or `key` itself as text.
  void ChargeText(THTMLabel& label, const std::string& key, bool fromModule);
  // Loads a GIF picture by resource name ("@@@VideImage@@@" or a missing name empties it).
  void ChargeImage(TPicture& picture, const std::string& resource, bool animate);
  void ChargeBitmap(TImage& image, const std::string& resource);
  // Fills the status panel for the current page and a status key (a language key, the empty
  // string or, on the input pages, a field-check code in decimal).
  void FillStatut(const std::string& statusKey);
  const TPage6Memory& Page6Memory() const { return m_Page6; }
  // The name of the current page, as the traces give it ("TS4_CollectInfo").
  std::string PageName() const;
  void InitGraph();

  // ---- Creation, settings and activation -----------------------------------------------------
  // The creation steps, in their order. Run once, by the program, right after construction;
  // `params` is the command line, the program path first.
  void FormCreate(const std::vector<std::string>& params);
  void InitSkin();
  void InitAppl();
  void InitAppVars();
  void initReg();
  void InitStrings();
  void InitVersion();
  // Every activation of the window; the first one of the first instance does the start-up work.
  void FormActivate();
  bool FirstActivate() const { return m_FirstActivate; }
  const TSkinChoice& Skin() const { return m_Skin; }
  // The window's size remembered at the last activation or page change.
  void RememberSize();
  int SavedWidth() const { return m_SavedWidth; }
  int SavedHeight() const { return m_SavedHeight; }
  // The splash time of SplashScreen_Activate_Time: its decimal digits, "0" in front, as an
  // integer; 0 for no digits. Absurdly long values are capped at a minute.
  static int SplashTime(const std::string& setting);

  // ---- The small windows ---------------------------------------------------------------------
  void AffichageFormwait(const std::string& textKey);
  void FinAffichageFormwait();
  bool CanCloseWait = false;
  TFormWait* FormWait() const { return m_FormWait.get(); }
  // The windows the program created at start-up and hands over: the wait window (destroyed at
  // the first activation) and the splash window (shown then, and released after its pause).
  void AdoptStartupWindows(std::unique_ptr<TFormWait> wait, std::unique_ptr<TSplashScreen> splash);
  TSplashScreen* SplashScreen() const { return m_Splash.get(); }
  TAdapter_Detail* Adapter_Detail() const { return m_AdapterDetail.get(); }

  // ---- Shared with the other parts of the wizard ---------------------------------------------
  TEventLoop& Loop() { return *m_Platform.Loop; }
  TPlatform& Platform() { return m_Platform; }
  TLanguageDispatcher& Dispatcher() { return m_Dispatcher; }
  // The interface name kept across a reboot ("carte rezo").
  std::string SavedAdapterName;

  // Services the program wires in; each is optional, so that a test sets only what it needs.
  // True while this process is the first instance of the wizard.
  std::function<bool()> IsFirstInstance;
  // The single-instance check with the application title (creation step 5).
  std::function<void(const std::string& title)> CheckSingleInstance;
  // Creates the desktop link to the wizard (first activation).
  std::function<void()> CreateDesktopShortcut;
  // Reads the reboot marker; when the wizard had asked for the reboot, resumes on the reboot
  // page and returns true.
  std::function<bool()> ResumeAfterReboot;
  // Gives the application its title (the name of the desktop link and of the other instance's
  // window).
  std::function<void(const std::string& title)> SetApplicationTitle;
  // Prepares the scenario robot (creation step 8).
  std::function<void()> PrepareRobot;
  // Ends the application.
  std::function<void()> Terminate;

 private:
  void LayOut();
  void LayOutWelcomePage(TImage& band, THTMLabel& title, THTMLabel& text);
  void LayOutHeaderPage(TImage& band, THTMLabel& title);
  void LayOutDevicePage();
  void LayOutInputPages();
  void LayOutRecapPages();
  void LayOutConfigPage();
  void LayOutBottom();
  void BindHandlers();
  void NameForScreenReaders();
  void FillStatutPage1(const std::string& statusKey);
  void FillStatutPage3(const std::string& statusKey);
  void FillStatutInput(const std::string& statusKey);
  void ShowSplash(int time);
  void EndSplash(int time);

  TLanguageDispatcher m_Dispatcher;
  TPage6Memory m_Page6;
  TSkinChoice m_Skin;
  bool m_FirstActivate = true;
  bool m_InFirstActivation = false;
  int m_SavedWidth = 0;
  int m_SavedHeight = 0;
  std::unique_ptr<TFormWait> m_FormWait;
  std::unique_ptr<TSplashScreen> m_Splash;
  std::unique_ptr<TAdapter_Detail> m_AdapterDetail;
  std::unique_ptr<TWindowLanguage> m_AdapterDetailLang;
};

}  // namespace velnari
