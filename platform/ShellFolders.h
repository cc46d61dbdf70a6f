// The user's special folders, as the Windows shell lists them under "Shell Folders": the desktop,
// the start menu and its programs, the start-up folder and the documents. The platform seeds these
// registry values at start from the system's own notion of the folders, so that the code reading
// them (the desktop shortcut) finds them where it always looked.
#pragma once

#include <string>

#include "platform/RegistryStore.h"

namespace velnari {

inline constexpr const char* ShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct TShellFolders {
  std::string Desktop;    // value "Desktop"
  std::string StartMenu;  // value "Start Menu"
  std::string Programs;   // value "Programs"
  std::string Startup;    // value "Startup"
  std::string Personal;   // value "Personal" (documents)
};

// Writes the folders as string values under HKEY_CURRENT_USER\<ShellFoldersKey>, replacing what
// was there, as the shell keeps them current. Empty folders are not written. False when a value
// could not be written.
bool SeedShellFolders(TRegistryStore& registry, const TShellFolders& folders);

// The user's folders on Linux, from the XDG user directories ($XDG_CONFIG_HOME/user-dirs.dirs,
// else the defaults of xdg-user-dir): the desktop, the documents (Personal), the menu entries
// folder $XDG_DATA_HOME/applications (Start Menu and Programs) and the autostart folder
// $XDG_CONFIG_HOME/autostart (Startup). HOME, XDG_CONFIG_HOME and XDG_DATA_HOME are read from the
// environment, so tests can point them at a temporary home.
TShellFolders ReadXdgShellFolders();

}  // namespace velnari
