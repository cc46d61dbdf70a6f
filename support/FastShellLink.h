// The desktop shortcut to the wizard, so that the user can start it again after a reboot, and the
// routines that create it at the first activation and delete it after a successful run.
//
// The folder comes from the registry's "Shell Folders" values, which the platform keeps current
// from the user's XDG folders. A link is a desktop-entry launcher, "<LinkName>.desktop": it has
// no icon index and no window state, so IconNb and RunAs are kept but written nowhere.
#pragma once

#include <string>

#include "platform/RegistryStore.h"

namespace velnari {

enum class TShellFolder { sfDesktop, sfStartMenu, sfProgramsMenu, sfStartup, sfMyDocuments };
enum class TRunAs { raNormal, raMinimized, raMaximized };

// The registry value naming the folder: "Desktop", "Start Menu", "Programs", "Startup", "Personal".
const char* ShellFolderValueName(TShellFolder folder);

// Where a link goes: a special folder, a sub-folder in it, and whether missing folders are made.
class TShellLinkCreateIn {
 public:
  TShellFolder ShellFolder() const { return m_ShellFolder; }
  void SetShellFolder(TShellFolder folder) { m_ShellFolder = folder; }
  bool CreatePath() const { return m_CreatePath; }
  void SetCreatePath(bool create) { m_CreatePath = create; }
  // Kept with a trailing backslash ("Velnari\"); a lone backslash is kept as empty.
  const std::string& Subfolder() const { return m_Subfolder; }
  void SetSubfolder(std::string subfolder);

 private:
  TShellFolder m_ShellFolder = TShellFolder::sfDesktop;
  bool m_CreatePath = false;
  std::string m_Subfolder;
};

class TFastShellLink {
 public:
  explicit TFastShellLink(TRegistryStore& registry);

  TShellLinkCreateIn& CreateIn() { return m_CreateIn; }
  const TShellLinkCreateIn& CreateIn() const { return m_CreateIn; }
  const std::string& LinkName() const { return m_LinkName; }
  void SetLinkName(std::string name) { m_LinkName = std::move(name); }
  const std::string& LinkTarget() const { return m_LinkTarget; }
  void SetLinkTarget(std::string target) { m_LinkTarget = std::move(target); }
  const std::string& ParamString() const { return m_ParamString; }
  void SetParamString(std::string params) { m_ParamString = std::move(params); }
  const std::string& WorkingDirectory() const { return m_WorkingDirectory; }
  void SetWorkingDirectory(std::string folder) { m_WorkingDirectory = std::move(folder); }
  TRunAs RunAs() const { return m_RunAs; }
  void SetRunAs(TRunAs runAs) { m_RunAs = runAs; }
  const std::string& IconFile() const { return m_IconFile; }
  void SetIconFile(std::string file) { m_IconFile = std::move(file); }
  int IconNb() const { return m_IconNb; }
  void SetIconNb(int index) { m_IconNb = index; }

  // The folder the properties name, from the current user's "Shell Folders" values (the key is
  // created when missing), with the sub-folder; empty when the registry names no absolute folder.
  std::string Folder() const;
  // The folder, one separator, and the link's file name; empty when Folder() is.
  std::string LinkPath() const;
  // Writes the launcher (replacing an older one at once, never leaving half a file). False, with a
  // trace line, when there is no folder or name, the folder is missing and CreatePath is off, or
  // the file cannot be written.
  bool CreateLink();

  // The launcher's text for the current properties.
  std::string DesktopEntry() const;

 private:
  TRegistryStore& m_Registry;
  TShellLinkCreateIn m_CreateIn;
  std::string m_LinkName = "My New ShellLink";
  std::string m_LinkTarget;
  std::string m_ParamString;
  std::string m_WorkingDirectory;
  TRunAs m_RunAs = TRunAs::raNormal;
  std::string m_IconFile;
  int m_IconNb = 0;
};

// The wizard's link: on the desktop, named after the application title, starting the executable.
// Returns whether the link was written.
bool CreateVadrelDesktopShortcut(TFastShellLink& shellLink, const std::string& applicationTitle,
                                 const std::string& executablePath);
// Deletes the wizard's desktop link; true when there was one to delete.
bool DeleteVadrelDesktopShortcut(TRegistryStore& registry, const std::string& applicationTitle);

}  // namespace velnari
