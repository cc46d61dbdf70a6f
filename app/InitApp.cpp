#include "app/InitApp.h"

#include "data/BuiltInData.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

void TraceModeFlags(const TAppData& data) {
  TTraceLog& trace = Trace();
  trace.AddSeparator();
  trace.SendBoolean("95 Mode", data.Mode95);
  trace.SendBoolean("95R2 Mode", data.Mode95R2);
  trace.SendBoolean("98 Mode", data.Mode98);
  trace.SendBoolean("98SE Mode", data.Mode98SE);
  trace.SendBoolean("Me Mode", data.ModeMe);
  trace.SendBoolean("NT/2000 Mode", data.ModeNT);
  trace.SendBoolean("NT4 Mode", data.ModeNT4);
  trace.SendBoolean("2000 Mode", data.Mode2000);
  trace.SendBoolean("XP Mode", data.ModeXP);
  trace.AddSeparator();
}

void SetNTFlags(const TOSVersionInfo& version, TAppData& data) {
  data.ModeNT = true;
  if (version.MajorVersion < 5) {
    data.ModeNT4 = true;
  } else if (version.MajorVersion == 5 && version.MinorVersion == 0) {
    data.Mode2000 = true;
  } else {
    data.ModeXP = true;
  }
}

// The 9x family tells its releases apart by the minor version, the service-pack letter (95 OSR2
// reports " B" or " C") and the build's high byte (98 first edition is build 4.10.1998, 0x07CE).
void Set9xFlags(const TOSVersionInfo& version, TAppData& data) {
  if (version.MajorVersion == 4 && version.MinorVersion == 0) {
    const std::string& csd = version.CSDVersion;
    if (csd.size() >= 2 && (csd[1] == 'B' || csd[1] == 'C')) {
      data.Mode95R2 = true;
    } else {
      data.Mode95 = true;
    }
  } else if (version.MajorVersion == 4 && version.MinorVersion < 90) {
    const std::uint32_t lowWord = version.BuildNumber & 0xFFFF;
    const std::uint32_t high = lowWord >> 8;
    const std::uint32_t low = lowWord & 0xFF;
    Trace().SendMsg("BuildNumber High= ", high);
    Trace().SendMsg("BuildNumber Low= ", low);
    if (high == 7) {
      data.Mode98 = true;
    } else {
      data.Mode98SE = true;
    }
  } else {
    data.ModeMe = true;
  }
}

// Finds the replacement file next to the executable and loads it through the dispatcher. The
// ".sib" (binary) form wins over the ".sil" (text) form. A file the dispatcher rejects leaves the
// modules as they were; the dispatcher traces why.
TInitLanguageResult LoadReplacementFile(TLanguageDispatcher& dispatcher, const std::string& exePath) {
  TInitLanguageResult result;
  if (exePath.empty()) {
    // Without the executable's path the candidates would be ".sib" and ".sil" in whatever folder
    // the program was started from: look nowhere rather than there.
    Trace().SendWarning("External Sib or Sil File not Found : ", "(executable path unknown)");
    return result;
  }
  const TLangReplacementSearch search = FindLangReplacementFile(exePath);
  if (search.Found.empty()) {
    Trace().SendWarning("External Sib or Sil File not Found : ", search.SilPath);
    result.Path = search.SilPath;
    return result;
  }
  result.Found = true;
  result.Path = search.Found;
  if (search.Found == search.SibPath) {
    Trace().SendNote("Load Sib From = ", search.SibPath);
  } else {
    Trace().SendNote("Load Sil From = ", search.SilPath);
  }
  Trace().SendNote("Loading SIB/SIL : ", result.Path);
  result.Loaded = dispatcher.LoadFromFile(result.Path, &result.Error);
  if (result.Loaded) dispatcher.SetFileName(result.Path);
  return result;
}

}  // namespace

void GetOS(const TOSVersionInfo& version) {
  TTraceMethod method("InitApp - GetOS");
  Trace().SendMsg("Major = ", version.MajorVersion);
  Trace().SendMsg("Minor = ", version.MinorVersion);
  Trace().SendMsg("Build = ", version.BuildNumber);
  Trace().SendMsg("ID = ", version.PlatformId);
  TAppData& data = AppData();
  // Every flag starts cleared, ModeNT included, so that a second detection on another record can
  // never leave two families set.
  data.ModeNT = data.ModeNT4 = data.Mode2000 = data.ModeXP = false;
  data.Mode95 = data.Mode95R2 = data.Mode98 = data.Mode98SE = data.ModeMe = false;
  if (version.PlatformId == TOSVersionInfo::PlatformWin32NT) {
    SetNTFlags(version, data);
  } else {
    Set9xFlags(version, data);
  }
  TraceModeFlags(data);
}

bool UnsupportedOS(const TAppData& data) { return data.ModeNT4 || data.Mode95 || data.Mode95R2; }

// No enter and exit lines here or in StartMode: both change the trace switch, so an entry line
// dropped while the trace was off would leave its exit line alone in the trace.
void ActivateTracer() {
  const bool on = AppData().TestMode || SwitchIs(LangModule().GetText("Active_Tracer"), "yes");
  TTraceLog& trace = Trace();
  trace.SetEnabled(on);
  trace.AddSeparator();
  trace.AddSeparator();
  trace.SendWarning("Tracer Activé");
  trace.AddSeparator();
  trace.AddSeparator();
}

void StartMode(const std::vector<std::string>& params) {
  TAppData& data = AppData();
  data.TestMode = false;
  for (std::size_t index = 0; index < params.size(); ++index) {
    Trace().SendMsg("Params n°", index, " = ", params[index]);
    if (SwitchIs(params[index], "-Test") || SwitchIs(params[index], "-t")) {
      data.TestMode = true;
      Trace().SendWarning("Dectection TEST MODE");
    }
  }
  ActivateTracer();
  Trace().SendBoolean("Test Mode", data.TestMode);
}

TInitLanguageResult InitLanguage(TLanguageDispatcher& dispatcher, const std::string& exePath) {
  TTraceMethod method("InitApp - InitLanguage");
  TLanguageModule& module = LangModule();
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  dispatcher.Link(module);
  TInitLanguageResult result = LoadReplacementFile(dispatcher, exePath);
  dispatcher.SetActiveLanguage(1);
  // The shipped data holds "TestItem", not "Test_Item": the line shows whether a replacement file
  // added the probe key.
  Trace().SendWarning("Test = ", module.GetText("Test_Item"));  // lang:optional
  return result;
}

TInitLanguageResult InitLanguage_Error(TLanguageModule& supportModule, const std::string& exePath) {
  TTraceMethod method("InitApp - InitLanguage_Error");
  supportModule.LoadTranslationData(BuiltInTranslationData("TFormSupport"));
  TLanguageDispatcher dispatcher;
  dispatcher.Link(supportModule);
  TInitLanguageResult result = LoadReplacementFile(dispatcher, exePath);
  dispatcher.SetActiveLanguage(1);
  dispatcher.Unlink(supportModule);
  return result;
}

TBadOSMessage BadOSMessage(const TLanguageModule& supportModule) {
  TBadOSMessage message;
  const TAppData& data = AppData();
  if (data.Mode95 || data.Mode95R2) {
    Trace().SendMsg("95 Not Supported!");
    message.HtmlText = supportModule.GetText("Form_Error_HtmlText_W95");
  } else {
    Trace().SendMsg("NT4 Not Supported!");
    message.HtmlText = supportModule.GetText("Form_Error_HtmlText_WNT4");
  }
  message.Title = supportModule.GetText("Form_Error_title");
  return message;
}

}  // namespace velnari
