/*
 * Writes the non-empty special folders as string values under HKEY_CURRENT_USER, one write per
 * folder.
 */
#include "platform/ShellFolders.h"

#include <utility>

namespace velnari {

bool SeedShellFolders(TRegistryStore& registry, const TShellFolders& folders) {
  const std::pair<const char*, const std::string*> values[] = {
      {"Desktop", &folders.Desktop},   {"Start Menu", &folders.StartMenu},
      {"Programs", &folders.Programs}, {"Startup", &folders.Startup},
      {"Personal", &folders.Personal},
  };
  bool written = true;
  for (const auto& [name, folder] : values) {
    if (folder->empty()) continue;
    // The write comes before the &&, so every folder is still tried after a failure, while any
    // earlier false is kept.
    written = registry.WriteValue(THive::CurrentUser, ShellFoldersKey, name,
                                  TRegValue::String(*folder)) && written;
  }
  return written;
}

}  // namespace velnari
