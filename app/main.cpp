/*
 * Builds the wizard window model. The constructor sets the window style, lays out every control
 * with fixed bounds derived from the geometry constants, binds the activation and key handlers and
 * gives spoken names to controls without readable text. Layout is split by page kind:
 * welcome-style pages with a vertical band on the left, header pages with a band across the top,
 * then the device, input, recap and configuration pages and the bands below the pages. The
 * destructor releases the small windows in a set order. PageName and RememberSize report the
 * current page and size.
 */
#include "app/main.h"

namespace velnari {

namespace {

// The window's geometry: client area, the bands below the pages, and the parts of a page.
constexpr int FormClientWidth = 499;
constexpr int FormClientHeight = 426;
constexpr int StatusBarHeight = 19;
constexpr int PanelHeight = 41;
// The pages get what the status bar and the two 41-pixel panels (status, buttons) leave: 426 - 19
// - 82.
constexpr int PagesHeight = FormClientHeight - StatusBarHeight - 2 * PanelHeight;  // 325
constexpr int BandVWidth = 130;
constexpr int BandHHeight = 52;
constexpr int ContentLeft = 72;

// Copies the control's font, sets only the bold flag and writes the copy back, so size and face
// stay as they were.
void MakeBold(TControl& control) {
  TFont font = control.Font();
  font.Bold = true;
  control.SetFont(font);
}

}  // namespace

// TFormWZPlatform is the first base, so m_Platform is set before TWindowModel and every member are
// built; Timer2's initializer reads m_Platform.Loop.
TFormWZ::TFormWZ(TPlatform& platform, IWindowHost* host)
    : TFormWZPlatform(platform), TWindowModel("TFormWZ", host) {
  SetCaption("Assistant de configuration");
  SetBorderStyle(TBorderStyle::Single);
  SetStayOnTop(true);
  SetCentered(true);
  SetClientSize(FormClientWidth, FormClientHeight);
  LayOut();
  BindHandlers();
  NameForScreenReaders();
  Timer2.SetInterval(TLoopDuration(1000));
}

TFormWZ::~TFormWZ() {
  // The small windows go before the window and its language dispatcher they are linked to.
  m_FormWait.reset();
  m_Splash.reset();
  // The detail window's language object goes first: its destructor unlinks the module and clears
  // its target while the window it points at still exists.
  m_AdapterDetailLang.reset();
  m_AdapterDetail.reset();
  // Clears the module's target only when it still points at this window, leaving a module aimed
  // elsewhere untouched.
  if (LangModule().Target() == this) LangModule().SetTarget(nullptr);
}

// Every sheet of PageC gets the same 499x325 area at the origin; the helpers then place the bands
// and titles of the welcome-style and header pages, and the rest place each page's own controls
// and the bottom bands.
void TFormWZ::LayOut() {
  PageC.SetBounds({0, 0, FormClientWidth, PagesHeight});
  for (TTabSheet* page : PageC.Pages()) page->SetBounds({0, 0, FormClientWidth, PagesHeight});
  LayOutWelcomePage(PageWelcome_BandoV, PageWelcome_HTML_Title, PageWelcome_HTML_Text);
  LayOutWelcomePage(PageGOReboot_BandoV, PageGOReboot_HTML_Title, PageGOReboot_HTML_Text);
  LayOutWelcomePage(PageRebootOk_BandoV, PageRebootOk_HTML_Title, PageRebootOk_HTML_Text);
  LayOutWelcomePage(PageEnd_BandoV, PageEnd_HTML_Title, PageEnd_HTML_Text);
  LayOutWelcomePage(PageEndOk_BandoV, PageEndOk_HTML_Title, PageEndOk_HTML_Text);
  LayOutHeaderPage(PageSelAdaptater_BandoH, PageSelAdaptater_HTML_Title);
  LayOutHeaderPage(PageInfoADSL_BandoH, PageInfoADSL_HTML_Title);
  LayOutHeaderPage(PageRecap_BandoH, PageRecap_HTML_Title);
  LayOutHeaderPage(PageConfig_BandoH, PageConfig_HTML_Title);
  LayOutHeaderPage(PageCheck_BandoH, PageCheck_HTML_Title);
  LayOutHeaderPage(PageInfoMail_BandoH, PageInfoMail_HTML_Title);
  LayOutHeaderPage(PageVOIP_ImgBandoH, PageVOIP_HTML_Title);
  LayOutHeaderPage(PageRecapStd_ImgBandoH, PageRecapStd_HTML_Title);
  // The user page has no band, so its title is placed on its own at the top.
  PageUser_HTML_Title.SetBounds({16, 14, 467, 36});
  // The check text starts at y=68, below the 52-pixel header band.
  PageCheck_HTML_Text.SetBounds({16, 68, 467, 240});
  LayOutDevicePage();
  LayOutInputPages();
  LayOutRecapPages();
  LayOutConfigPage();
  LayOutBottom();
}

// Worked: the band is 130x325; the title starts at x=146 and is 499-130-32 = 337 wide, a 16-pixel
// margin on each side; the text starts at y=70 and is 325-86 = 239 high, ending 16 pixels above
// the page bottom.
void TFormWZ::LayOutWelcomePage(TImage& band, THTMLabel& title, THTMLabel& text) {
  band.SetBounds({0, 0, BandVWidth, PagesHeight});
  band.SetStretch(true);
  title.SetBounds({BandVWidth + 16, 18, FormClientWidth - BandVWidth - 32, 44});
  text.SetBounds({BandVWidth + 16, 70, FormClientWidth - BandVWidth - 32, PagesHeight - 86});
}

// Worked: the band is 499x52; the title at (14,8) is 409x38, ending 6 pixels above the band's
// bottom and 76 short of its right edge.
void TFormWZ::LayOutHeaderPage(TImage& band, THTMLabel& title) {
  band.SetBounds({0, 0, FormClientWidth, BandHHeight});
  band.SetStretch(true);
  // The title is written on the band.
  title.SetBounds({14, 8, FormClientWidth - 90, BandHHeight - 14});
}

void TFormWZ::LayOutDevicePage() {
  // PC2's four sheets share one 483x92 area under the header band, from y=58 to 150; the active
  // sheet decides which one shows.
  PC2.SetBounds({8, 58, 483, 92});
  for (TTabSheet* page : PC2.Pages()) page->SetBounds({0, 0, 483, 92});
  HTMLCheckDevice.SetBounds({8, 8, 467, 76});
  AnimChoixDevice.SetBounds({4, 4, 48, 48});
  HTMLChoixDevice.SetBounds({60, 2, 415, 40});
  ComboDevice.SetBounds({60, 48, 330, 21});
  Img1Device.SetBounds({4, 4, 48, 48});
  PageSelAdaptater_HTMLDeviceFound.SetBounds({60, 2, 415, 84});
  ImgDeviceSearch.SetBounds({4, 4, 64, 48});
  HTMLSearchDevice.SetBounds({76, 8, 399, 60});

  // The info group runs from y=152 to 264, just above the re-check button at 268.
  GB_infoCards.SetBounds({8, 152, 483, 112});
  PInfoAdapter_ConfigInterface_img.SetBounds({10, 20, 16, 16});
  PInfoAdapter_ConfigInterface_Html_Etat.SetBounds({32, 19, 340, 20});
  PInfoAdapter_Detection_routeur_img.SetBounds({10, 42, 16, 16});
  PInfoAdapter_Detection_routeur_Etat.SetBounds({32, 41, 340, 20});
  img_InfoConfigRouteur.SetBounds({10, 68, 32, 32});
  PInfoAdapter_RBox_Html.SetBounds({48, 64, 330, 44});
  ImCheckDevice.SetBounds({404, 14, 64, 48});
  PInfoAdapter_BDetails.SetBounds({384, 80, 88, 23});
  PInfoAdapter_BDetails.SetCaption("Détails >");

  BCheckReseauAgain.SetBounds({8, 268, 300, 25});
  BCheckReseauAgain.SetCaption("Analyser la configuration réseau à nouveau");
  // The diagnostic buttons of test mode take the row below.
  BRelease.SetBounds({8, 297, 72, 25});
  BRelease.SetCaption("Release");
  // Each diagnostic button is 72 wide with a 4-pixel gap, at x = 8, 84, 160, 236, so the row ends
  // at 308, the right edge of the re-check button above it.
  BRenew.SetBounds({84, 297, 72, 25});
  BRenew.SetCaption("Renew");
  BReconfiguration_.SetBounds({160, 297, 72, 25});
  BReconfiguration_.SetCaption("Reconfig");
  BTest.SetBounds({236, 297, 72, 25});
  BTest.SetCaption("Test");
  // The diagnostic buttons are shown only in test mode (first activation).
  for (TButton* b : {&BRelease, &BRenew, &BReconfiguration_, &BTest}) b->Hide();
}

void TFormWZ::LayOutInputPages() {
  // Pictures sit at x=12, labels at ContentLeft (72) and edits 176 further, at 248, so a 230-wide
  // edit ends at 478.
  img_SaisieInfo.SetBounds({12, 62, 48, 48});
  HtmlLabelCollectInfo.SetBounds({ContentLeft, 62, 411, 64});
  img_SaisieInfoADSL.SetBounds({12, 150, 48, 48});
  HTMLabelLogin.SetBounds({ContentLeft, 146, 170, 20});
  EditLogin.SetBounds({ContentLeft + 176, 144, 230, 21});
  HTMLabelPWD.SetBounds({ContentLeft, 180, 170, 20});
  EditPWD.SetBounds({ContentLeft + 176, 178, 230, 21});
  EditPWD.SetPassword(true);

  HtmlLabelName.SetBounds({ContentLeft, 84, 170, 20});
  EditName.SetBounds({ContentLeft + 176, 82, 230, 21});
  HtmlLabelFirstName.SetBounds({ContentLeft, 118, 170, 20});
  EditFirstName.SetBounds({ContentLeft + 176, 116, 230, 21});

  img_saisieInfoMailGeneral.SetBounds({12, 60, 48, 48});
  HtmlLabelCollectMail.SetBounds({ContentLeft, 60, 411, 48});
  // Each mail row binds a picture, a label and an edit by reference, so the loop places the
  // members themselves.
  const struct {
    TImage& Picture;
    THTMLabel& Label;
    TEdit& Edit;
  } mailRows[] = {
      {img_saisieInfoMail, HTMlLabelEmail, EditEmail},
      {img_saisieInfoMaillogin, HTMlLabelEmaillogin, EditEmaillogin},
      {img_saisieInfoMailpass, HTMlLabelEmailPass, EditEmailPass},
  };
  // Rows start at y=116 and step 62: pictures at 116, 178 and 240, each label 14 lower and each
  // edit 12 lower, near the middle of the 48-pixel picture; edits start at x=268 and end at 478.
  int top = 116;
  for (const auto& row : mailRows) {
    row.Picture.SetBounds({12, top, 48, 48});
    row.Label.SetBounds({ContentLeft, top + 14, 190, 20});
    row.Edit.SetBounds({ContentLeft + 196, top + 12, 210, 21});
    top += 62;
  }
  EditEmailPass.SetPassword(true);

  PageVOIP_ImgText.SetBounds({12, 60, 48, 48});
  PageVOIP_HTML_Text.SetBounds({ContentLeft, 60, 411, 60});
  PageVOIP_ImgEdit.SetBounds({12, 150, 48, 48});
  PageVOIP_HTML_NumTel.SetBounds({ContentLeft, 132, 400, 20});
  PageVOIP_HTML_ID.SetBounds({ContentLeft, 196, 400, 20});
  // Five two-digit number groups, then the 4+4+4+4+2 digits of the security key, each group an
  // edit of its own with a "-" between groups.
  TEdit* number[] = {&PageVOIP_ENumTel, &PageVOIP_ENumTel2, &PageVOIP_ENumTel3, &PageVOIP_ENumTel4,
                     &PageVOIP_ENumTel5};
  TLabel* numberDash[] = {&PageVOIP_LNumTel1, &PageVOIP_LNumTel2, &PageVOIP_LNumTel3,
                          &PageVOIP_LNumTel4};
  // Worked: the number edits sit at x = 72, 114, 156, 198, 240, each 28 wide; after each of the
  // first four, left passes the edit (28) and a 14-pixel gap, the dash drawn at left+3 (103, 145,
  // 187, 229).
  int left = ContentLeft;
  for (int i = 0; i < 5; ++i) {
    number[i]->SetBounds({left, 156, 28, 21});
    number[i]->SetMaxLength(2);
    left += 28;
    // Five edits take four dashes, so none follows the last group.
    if (i < 4) {
      numberDash[i]->SetBounds({left + 3, 158, 8, 16});
      numberDash[i]->SetCaption("-");
      left += 14;
    }
  }
  TEdit* key[] = {&PageVOIP_EID1, &PageVOIP_EID2, &PageVOIP_EID3, &PageVOIP_EID4, &PageVOIP_EID5};
  TLabel* keyDash[] = {&PageVOIP_LID1, &PageVOIP_LID2, &PageVOIP_LID3, &PageVOIP_LID4};
  left = ContentLeft;
  for (int i = 0; i < 5; ++i) {
    // The first four key groups are 44 wide for 4 digits, the last 28 wide for 2: edits at x = 72,
    // 130, 188, 246 and 304, ending at 332; 4+4+4+4+2 gives 18 digits.
    const int width = i < 4 ? 44 : 28;
    key[i]->SetBounds({left, 220, width, 21});
    key[i]->SetMaxLength(i < 4 ? 4 : 2);
    left += width;
    if (i < 4) {
      keyDash[i]->SetBounds({left + 3, 222, 8, 16});
      keyDash[i]->SetCaption("-");
      left += 14;
    }
  }
}

void TFormWZ::LayOutRecapPages() {
  AnimRecapInfoAdsl.SetBounds({12, 62, 48, 48});
  AnimRecapInfoAdsl_Std.SetBounds({12, 62, 48, 48});
  // A group box of caption/value rows; the values are filled from the input fields.
  const auto rows = [](TGroupBox& box, TBounds bounds, std::initializer_list<std::pair<TLabel*, TLabel*>> lines) {
    box.SetBounds(bounds);
    // Rows start 20 below the box top and step 20; values start at x=176 and are bounds.Width -
    // 186 wide, so in a 411-wide box they are 225 wide and end 10 short of its edge. Three rows
    // end at 76 in an 86-high box, two at 56 in a 66-high one.
    int top = 20;
    for (const auto& [caption, value] : lines) {
      caption->SetBounds({10, top, 160, 16});
      value->SetBounds({176, top, bounds.Width - 186, 16});
      // Only the values are bold; captions keep the font they had.
      MakeBold(*value);
      top += 20;
    }
  };
  // The recap page's boxes stack at y=58, 128 and 218, each 4 below the end of the one above
  // (58+66 = 124, 128+86 = 214).
  rows(Recap_GB_adsl, {ContentLeft, 58, 411, 66},
       {{&Recap_Cx_Login, &Recap_Cx_Login_Data}, {&Recap_Cx_Pwd, &Recap_Cx_Pwd_Data}});
  rows(Recap_GB_Email, {ContentLeft, 128, 411, 86},
       {{&Recap_Mail_Email, &Recap_Mail_Email_Data},
        {&Recap_Mail_Login, &Recap_Mail_Login_Data},
        {&Recap_Mail_Pwd, &Recap_Mail_Pwd_Data}});
  rows(Recap_GB_EmailSrv, {ContentLeft, 218, 411, 86},
       {{&Recap_Svr_Pop3, &Recap_Svr_Pop3_Data},
        {&Recap_Svr_SMTP, &Recap_Svr_SMTP_Data},
        {&Recap_Svr_NNTP, &Recap_Svr_NNTP_Data}});
  // On the standard recap the login box ends at 58+86 = 144 and the VoIP box starts 8 lower, at
  // 152.
  rows(RecapStd_GB_adsl, {ContentLeft, 58, 411, 86},
       {{&RecapStd_Cx_Name, &RecapStd_Cx_Name_Data},
        {&RecapStd_Cx_Login, &RecapStd_Cx_Login_Data},
        {&RecapStd_Cx_Pwd, &RecapStd_Cx_Pwd_Data}});
  rows(RecapVOIP_GB, {ContentLeft, 152, 411, 66},
       {{&RecapVOIP_NumTel, &RecapVOIP_Data_VoIPNumTel},
        {&RecapVOIP_Code, &RecapVOIP_Data_VopIPCode}});
}

void TFormWZ::LayOutConfigPage() {
  TPicture* pictures[] = {&Animbloc1, &Animbloc2, &Animbloc3, &Animbloc4};
  THTMLabel* lines[] = {&ProgressHTML_bloc1, &ProgressHTML_bloc2, &ProgressHTML_bloc3,
                        &ProgressHTML_bloc4};
  for (int i = 0; i < 4; ++i) {
    pictures[i]->SetBounds({20, 62 + 50 * i, 32, 32});
    lines[i]->SetBounds({64, 60 + 50 * i, 419, 40});
  }
  // The progress bar and the retry button are laid out here but start hidden.
  ProgressScenar.SetBounds({20, 266, 463, 16});
  ProgressScenar.Hide();
  BTelnetAgain.SetBounds({20, 292, 130, 25});
  BTelnetAgain.SetCaption("Recommencer...");
  BTelnetAgain.Hide();
}

void TFormWZ::LayOutBottom() {
  // Worked: the status panel starts at y=325, the button panel at 325+41 = 366 and the status bar
  // at 426-19 = 407, and 366+41 = 407, so the three bands fill the client area below the pages
  // without a gap.
  PanelStatus.SetBounds({0, PagesHeight, FormClientWidth, PanelHeight});
  Status_Img.SetBounds({6, 4, 32, 32});
  Status_HTML_Title.SetBounds({44, 1, 449, 14});
  Status_HTML_Text.SetBounds({44, 13, 449, 27});

  PanelButton.SetBounds({0, PagesHeight + PanelHeight, FormClientWidth, PanelHeight});
  BSupport.SetBounds({8, 8, 90, 25});
  BSupport.SetCaption("Support");
  BSupport.Hide();
  // Prev, Next and Cancel span x = 240-320, 324-404 and 412-492, leaving 7 pixels at the right
  // edge.
  BPrev.SetBounds({240, 8, 80, 25});
  BPrev.SetCaption("<");
  BNext.SetBounds({324, 8, 80, 25});
  BNext.SetCaption(">");
  BNext.SetGlyphOnRight(true);
  BCancel.SetBounds({412, 8, 80, 25});
  BCancel.SetCaption("Annuler");

  StatusBar1.SetBounds({0, FormClientHeight - StatusBarHeight, FormClientWidth, StatusBarHeight});
  // 359 + 140 = 499, the client width, so the two status-bar panels fill the bar.
  StatusBar1.SetPanelWidth(0, 359);
  StatusBar1.SetPanelWidth(1, 140);
}

void TFormWZ::BindHandlers() {
  OnActivate = [this] { FormActivate(); };
  // Enter presses Next, Escape presses Cancel, from anywhere in the window.
  SetKeyPreview(true);
  // A key is cleared only when its button takes it; if the button is hidden or disabled, Enter or
  // Escape passes through unchanged.
  OnKeyDown = [this](int& key) {
    if (key == VK_RETURN && BNext.Visible() && BNext.Enabled()) {
      key = 0;
      BNext.Click();
    } else if (key == VK_ESCAPE && BCancel.Visible() && BCancel.Enabled()) {
      key = 0;
      BCancel.Click();
    }
  };
}

void TFormWZ::NameForScreenReaders() {
  // Buttons that show only a sign or a picture, fields whose label is an HTML text and the
  // picture of the status panel get a spoken name of their own. The status texts get none: a
  // label is announced by what it says, and the status is what the user must hear.
  BPrev.SetAccessibleName("Précédent");
  BNext.SetAccessibleName("Suivant");
  BCancel.SetAccessibleName("Annuler");
  BSupport.SetAccessibleName("Support technique");
  Status_Img.SetAccessibleName("Image d'état");
  EditLogin.SetAccessibleName("Identifiant de connexion");
  EditPWD.SetAccessibleName("Mot de passe de connexion");
  EditName.SetAccessibleName("Nom");
  EditFirstName.SetAccessibleName("Prénom");
  EditEmail.SetAccessibleName("Adresse e-mail");
  EditEmaillogin.SetAccessibleName("Identifiant de messagerie");
  EditEmailPass.SetAccessibleName("Mot de passe de messagerie");
  ComboDevice.SetAccessibleName("Carte réseau");
  ProgressScenar.SetAccessibleName("Progression de la configuration");
  // The first name of each list names the whole field and the rest name only their digits; the
  // counts (2 per number group, 4, 4, 4, 4, 2 for the key) match the maximum lengths set in
  // LayOutInputPages.
  const char* numberNames[] = {"Numéro de téléphone, chiffres 1 et 2", "chiffres 3 et 4",
                               "chiffres 5 et 6", "chiffres 7 et 8", "chiffres 9 et 10"};
  TEdit* number[] = {&PageVOIP_ENumTel, &PageVOIP_ENumTel2, &PageVOIP_ENumTel3, &PageVOIP_ENumTel4,
                     &PageVOIP_ENumTel5};
  const char* keyNames[] = {"Clé de sécurité, chiffres 1 à 4", "chiffres 5 à 8", "chiffres 9 à 12",
                            "chiffres 13 à 16", "chiffres 17 et 18"};
  TEdit* key[] = {&PageVOIP_EID1, &PageVOIP_EID2, &PageVOIP_EID3, &PageVOIP_EID4, &PageVOIP_EID5};
  // Both lists have five entries, one per edit, so one loop names the two groups together.
  for (int i = 0; i < 5; ++i) {
    number[i]->SetAccessibleName(numberNames[i]);
    key[i]->SetAccessibleName(keyNames[i]);
  }
}

std::string TFormWZ::PageName() const {
  const TTabSheet* page = PageC.ActivePage();
  // Empty when PageC has no active page.
  return page ? page->Name() : std::string();
}

void TFormWZ::RememberSize() {
  // Overwrites the pair kept from the previous call; SavedWidth and SavedHeight read it back.
  m_SavedWidth = Width();
  m_SavedHeight = Height();
}

}  // namespace velnari
