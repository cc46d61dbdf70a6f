// The start-up steps that run before and while the wizard window is created: which Windows the
// program runs on, the language data, the trace switch and the command-line test mode.
#pragma once

#include <string>
#include <vector>

#include "app/main_h.h"
#include "platform/SystemInfo.h"
#include "support/LanguageModule.h"

namespace velnari {

// Sets the Windows mode flags of AppData() from the version record, tracing the numbers and the
// flags. NT 5.0 is Windows 2000; NT 5.1 and every later version count as XP.
void GetOS(const TOSVersionInfo& version);

// Windows 95 (first release and OSR2) and NT4: the wizard refuses to run on them.
bool UnsupportedOS(const TAppData& data);

// Test mode from the command line (params[0] is the program path): every parameter is traced,
// "-Test" or "-t" in any letter case sets AppData().TestMode. Then the trace switch is set again,
// so that test mode forces the trace on.
void StartMode(const std::vector<std::string>& params);

// Switches the trace log on in test mode or when the language data's Active_Tracer is "yes" (any
// letter case), off otherwise. A trace whose sink failed stays off.
void ActivateTracer();

// What became of the replacement language file next to the executable.
struct TInitLanguageResult {
  std::string Path;    // the file found (".sib" before ".sil"), else the ".sil" path tried last
  bool Found = false;
  bool Loaded = false;
  std::string Error;   // why a file that was found could not be loaded
};

// Loads the wizard window's built-in language data into LangModule(), then the replacement file
// next to the executable, if any, through `dispatcher` (to which LangModule() is linked here),
// and activates language 1. A replacement file that cannot be loaded leaves the built-in data in
// force; the trace says why.
TInitLanguageResult InitLanguage(TLanguageDispatcher& dispatcher, const std::string& exePath);

// The same for the support window's own module, used when the wizard refuses the system and no
// wizard window (and so no dispatcher) exists.
TInitLanguageResult InitLanguage_Error(TLanguageModule& supportModule, const std::string& exePath);

// The support window's texts for the refused system: its caption and its HTML message.
struct TBadOSMessage {
  std::string Title;
  std::string HtmlText;
};
TBadOSMessage BadOSMessage(const TLanguageModule& supportModule);

}  // namespace velnari
