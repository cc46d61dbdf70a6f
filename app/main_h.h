// Declarations shared by the whole wizard: the application settings record.
#pragma once

#include <string>

namespace velnari {

// The four numbers of the executable's file version, in decimal; empty when the executable
// carries no version.
struct TVersion {
  std::string VersionMajor;
  std::string VersionMinor;
  std::string VersionRelease;
  std::string VersionBuild;
};

// The application settings, one record for the whole process. The start-up fills the Windows
// mode flags and TestMode; the window settings step fills the rest.
struct TAppData {
  // Windows family. On the 9x family exactly one of Mode95 .. ModeMe is set; on the NT family
  // ModeNT and exactly one of ModeNT4, Mode2000, ModeXP.
  bool ModeNT = false;
  bool ModeNT4 = false;
  bool Mode95 = false;
  bool Mode95R2 = false;
  bool Mode98 = false;
  bool Mode98SE = false;
  bool ModeMe = false;
  bool Mode2000 = false;
  bool ModeXP = false;

  bool FormOnTop = false;        // the wizard window stays on top
  std::string ProductName;       // also the application title and a registry sub-key name
  std::string PathExe;           // folder of the executable, with its trailing separator
  std::string RegKeyISP;         // "Software\Ombrevale\" and the provider name
  std::string RegKeyProduct;     // RegKeyISP, "\" and ProductName
  TVersion Version;
  std::string ISPName;           // the decoded provider name
  std::string VispConfigFile;    // decoded and kept; nothing reads them further
  std::string VispReg;
  std::string VispMain;
  bool TestMode = false;         // "-Test" or "-t" on the command line
};

// The process-wide settings record.
TAppData& AppData();
// Makes another record the process-wide one (tests); nullptr restores the default one.
void SetAppData(TAppData* data);

}  // namespace velnari
