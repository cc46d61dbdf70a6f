// The XDG user directories, read as xdg-user-dir reads them.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "platform/ShellFolders.h"

namespace velnari {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid())) home = entry->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::string BaseFolder(const char* variable, const std::string& home, const char* fallback) {
  const std::string value = Environment(variable);
  return value.starts_with('/') ? value : home + fallback;
}

// The lines NAME="value" of user-dirs.dirs, with "$HOME/" at the start of a value replaced by the
// home folder and backslash escapes removed. A value that is neither absolute nor under $HOME is
// not a folder and is left out.
std::map<std::string, std::string> ReadUserDirs(const std::string& path, const std::string& home) {
  std::map<std::string, std::string> dirs;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (line.starts_with('#') || equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    std::string unescaped;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      if (value[i] == '\\' && i + 2 < value.size()) ++i;
      unescaped.push_back(value[i]);
    }
    if (unescaped == "$HOME" || unescaped.starts_with("$HOME/")) {
      unescaped = home + unescaped.substr(5);
    } else if (!unescaped.starts_with('/')) {
      continue;
    }
    dirs[line.substr(0, equals)] = unescaped;
  }
  return dirs;
}

}  // namespace

TShellFolders ReadXdgShellFolders() {
  const std::string home = HomeFolder();
  // Without a home there is no folder to name, and guessing one could put files at the root.
  if (home.empty()) return {};
  const std::string config = BaseFolder("XDG_CONFIG_HOME", home, "/.config");
  const std::string data = BaseFolder("XDG_DATA_HOME", home, "/.local/share");
  const auto dirs = ReadUserDirs(config + "/user-dirs.dirs", home);
  const auto dir = [&](const char* name, const std::string& fallback) {
    const auto found = dirs.find(name);
    return found != dirs.end() ? found->second : fallback;
  };
  TShellFolders folders;
  folders.Desktop = dir("XDG_DESKTOP_DIR", home + "/Desktop");
  folders.Personal = dir("XDG_DOCUMENTS_DIR", home);
  folders.StartMenu = data + "/applications";
  folders.Programs = folders.StartMenu;
  folders.Startup = config + "/autostart";
  return folders;
}

}  // namespace velnari
