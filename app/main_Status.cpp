// The status panel and the loaders that put language texts and pictures into the window.
#include <algorithm>
#include <cctype>

#include "app/main.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// The name that empties a picture control.
constexpr const char* EmptyPicture = "@@@VideImage@@@";

struct TStatusRow {
  const char* Text;
  const char* Picture;
};

// The field-check codes of the input pages, by code.
constexpr TStatusRow FieldCheckRows[] = {
    {"Statut_askFillinfo", "statut_PCollectInfo_init"},
    {"Statut_EditLoginEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EditPWDEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EditemailEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EditemailpassEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EditNameEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EditFirstNameEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EditemailloginEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EdittelnumEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_EditVoIPIDEmpty", "statut_PCollectInfo_infoError"},
    {"Statut_askFillinfo", "statut_PCollectInfo_infoOk"},
    {"Statut_EditVoIPID_NotRight", "statut_PCollectInfo_infoError"},
};
constexpr int FieldCheckCodeCount = static_cast<int>(std::size(FieldCheckRows));

// The status keys of the device page and what each shows.
struct TDeviceRow {
  const char* Key;
  TStatusRow Row;
};
constexpr TDeviceRow DevicePageRows[] = {
    {"Status_CheckReseau", {"Status_CheckReseau", "statut_PAdapter_Wait"}},
    {"Statut_NoDevice", {"Statut_NoDevice", "statut_PAdapter_Error"}},
    {"Statut_ChooseAnotherDevice", {"Statut_NoDevice", "statut_PAdapter_Error"}},
    {"Statut_NoDevice_rescan", {"Statut_NoDevice_rescan", "statut_PAdapter_Error"}},
    {"Statut_InfoFilled_but_reconfig", {"Statut_InfoFilled", "statut_PAdapter_Warning"}},
    {"Statut_InfoFilled", {"Statut_InfoFilled", "statut_PAdapter_Ok"}},
    // A failed reconfiguration says so, instead of leaving the search result in the panel:
    // the user must see why Next led nowhere.
    {"Statut_CannotReconfig", {"Statut_CannotReconfig", "statut_PAdapter_Error"}},
};

// The field-check code of a status key on the input pages: 0 to 11, or -1 when the key is not
// a decimal code of the table.
int FieldCheckCode(const std::string& key) {
  if (key.empty() || key.size() > 3 ||
      !std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return -1;
  }
  const int code = std::stoi(key);
  return code < FieldCheckCodeCount ? code : -1;
}

}  // namespace

void TFormWZ::ChargeText(THTMLabel& label, const std::string& key, bool fromModule) {
  const bool traced = label.Name() == "PageSelAdaptater_HTMLDeviceFound";
  if (traced) {
    Trace().SendMsg(TTraceKind::EnterMethod, "Charge Text (LangModule (", fromModule, ")): ", key,
                    " dans ", label.Name());
  }
  if (PageC.ActivePageIndex() == TS6 && &label == &Status_HTML_Text) {
    m_Page6.Text = key;
    m_Page6.TextIsKey = fromModule;
  }
  label.SetHTMLText({fromModule ? LangModule().GetText(key) : key});
  if (traced) {
    Trace().SendMsg(TTraceKind::ExitMethod, "Charge Text (LangModule (", fromModule, ")): ", key,
                    " dans ", label.Name());
  }
}

void TFormWZ::ChargeImage(TPicture& picture, const std::string& resource, bool animate) {
  Trace().SendMsg(TTraceKind::EnterMethod, "Charge Image : ", resource, " dans ", picture.Name());
  if (PageC.ActivePageIndex() == TS6 && resource != EmptyPicture && &picture == &Status_Img) {
    m_Page6.Picture = resource;
    Trace().SendMsg("Image Statut 6 save = ", resource);
  }
  // The animation stops and the old picture goes before the new one is loaded, so that a
  // picture of another size never plays in the frame of the previous one.
  picture.SetAnimate(false);
  picture.SetPicture({});
  if (resource != EmptyPicture) picture.SetPicture(resource);
  picture.SetAnimate(animate);
  Trace().SendMsg(TTraceKind::ExitMethod, "Charge Image : ", resource, " dans ", picture.Name());
}

void TFormWZ::ChargeBitmap(TImage& image, const std::string& resource) {
  Trace().SendMsg(TTraceKind::EnterMethod, "Charge Image : ", resource, " dans ", image.Name());
  image.SetBitmap(resource);
  Trace().SendMsg(TTraceKind::ExitMethod, "Charge Image : ", resource, " dans ", image.Name());
}

void TFormWZ::FillStatut(const std::string& statusKey) {
  const std::string name = "FillStatut - Plan : " + PageName() + " - " + statusKey;
  Trace().EnterMethod(name);
  const auto show = [this](const std::string& text, const std::string& picture, bool animate) {
    ChargeText(Status_HTML_Text, text, true);
    ChargeImage(Status_Img, picture, animate);
  };
  switch (PageC.ActivePageIndex()) {
    case TS0:
      show("Status_PageWelcome_Text", "statut_PWelcome", false);
      break;
    case TS1:
      FillStatutPage1(statusKey);
      break;
    case TS2: {
      BNext.SetCaption(LangModule().GetText("Button_Reboot"));
      BCancel.SetCaption(LangModule().GetText("Button_Quit"));
      BCancel.SetGlyph("BQuit");
      const bool failed = statusKey == "Statut_CannotReboot";
      show(failed ? statusKey : "Statut_GoReboot", failed ? "Error" : "statut_PGoReboot", true);
      break;
    }
    case TS3:
      FillStatutPage3(statusKey);
      break;
    case TS4:
    case TS10:
    case TS11:
    case TS12:
      FillStatutInput(statusKey);
      break;
    case TS5:
    case TS13:
      show("Statut_Recap", "statut_PRecap", false);
      break;
    case TS6: {
      // Shown again as it was left: the memory is read before the loaders overwrite it.
      const TPage6Memory memory = m_Page6;
      ChargeText(Status_HTML_Text, memory.Text, memory.TextIsKey);
      ChargeImage(Status_Img, memory.Picture, false);
      break;
    }
    case TS7:
      show("Statut_Check", "Img_Help", false);
      break;
    case TS8:
      show("Statut_EndError", "statut_PFinErreur", false);
      break;
    case TS9:
      show("Statut_Felicitation", "statut_PFinSucceed", false);
      break;
    default:
      break;
  }
  Trace().ExitMethod(name);
}

void TFormWZ::FillStatutPage1(const std::string& statusKey) {
  for (const TDeviceRow& row : DevicePageRows) {
    if (statusKey == row.Key) {
      ChargeText(Status_HTML_Text, row.Row.Text, true);
      ChargeImage(Status_Img, row.Row.Picture, true);
      return;
    }
  }
  // Any other key leaves the panel as the device display left it.
}

void TFormWZ::FillStatutPage3(const std::string& statusKey) {
  const bool ok = statusKey == "Statut_RebootOk_DeviceOk";
  const bool notOk = statusKey == "Statut_RebootOk_DeviceNotOk";
  ChargeText(PageRebootOk_HTML_Text, notOk ? "PageRebootOk_HTML_TextDeviceNotOk" : "PageRebootOk_HTML_Text",
             true);
  ChargeText(PageRebootOk_HTML_Title,
             notOk ? "PageRebootOk_HTML_TitleDeviceNotOk" : "PageRebootOk_HTML_Title", true);
  ChargeText(Status_HTML_Text, statusKey, true);
  ChargeImage(Status_Img,
              ok ? "statut_PReboot_DeviceOk"
                 : (notOk ? "statut_PReboot_DeviceError" : "statut_PReboot_CheckDevice"),
              true);
}

void TFormWZ::FillStatutInput(const std::string& statusKey) {
  const int code = statusKey.empty() ? 0 : FieldCheckCode(statusKey);
  // A key that is no code of the table leaves the panel unchanged.
  if (code < 0) return;
  const TStatusRow& row = FieldCheckRows[code];
  ChargeText(Status_HTML_Text, row.Text, true);
  ChargeImage(Status_Img, row.Picture, false);
}

void TFormWZ::InitGraph() {
  TTraceMethod method("TFormWZ - InitGraph");
  for (TImage* band : {&PageEnd_BandoV, &PageEndOk_BandoV, &PageWelcome_BandoV, &PageGOReboot_BandoV,
                       &PageRebootOk_BandoV}) {
    band->SetBitmap("BandoV");
  }
  for (TImage* band : {&PageCheck_BandoH, &PageRecap_BandoH, &PageConfig_BandoH, &PageInfoADSL_BandoH,
                       &PageInfoMail_BandoH, &PageVOIP_ImgBandoH, &PageRecapStd_ImgBandoH,
                       &PageSelAdaptater_BandoH}) {
    ChargeBitmap(*band, "BandoH");
  }
  BCheckReseauAgain.SetGlyph("BCheckReseau");
  BTelnetAgain.SetGlyph("BCheckReseau");
  BNext.SetGlyph("BNext");
  BPrev.SetGlyph("BPrev");
  BCancel.SetGlyph("BCancel");
  BSupport.SetGlyph("BHelp");
  ChargeImage(ImgDeviceSearch, "Img1Device", false);
  ChargeImage(Img1Device, "ChooseAdapter", false);
  ChargeImage(ImCheckDevice, "AnimCkeckReseau", false);
  ChargeImage(AnimChoixDevice, "ChooseAdapter", true);
  ChargeImage(AnimRecapInfoAdsl, "RecapInfoAdsl", true);
  ChargeImage(AnimRecapInfoAdsl_Std, "PRecap_imgtxt", true);
  ChargeBitmap(img_SaisieInfo, "PCollectInfoADSL_info");
  ChargeBitmap(img_SaisieInfoADSL, "PCollectInfoADSL_Connexion");
  ChargeBitmap(PageVOIP_ImgText, "PCollectInfoVOIP_info");
  ChargeBitmap(PageVOIP_ImgEdit, "PCollectInfoVOIP_telephonie");
  ChargeBitmap(img_saisieInfoMail, "saisiMail");
  ChargeBitmap(img_saisieInfoMaillogin, "saisiMailLogin");
  ChargeBitmap(img_saisieInfoMailpass, "saisiMailPass");
  ChargeBitmap(img_saisieInfoMailGeneral, "saisiMailGen");
  // The wait strip "AnimWait_Check" was loaded here once and dropped at once, which only
  // warmed a cache; the view loads pictures when it first shows them, so nothing is done.
}

}  // namespace velnari
