#include "support/FastShellLink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/ShellFolders.h"
#include "support/TraceLog.h"

namespace velnari {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The pieces of a folder text between its separators, either kind.
std::string AsPosixPieces(const std::string& text) {
  std::string joined;
  std::string piece;
  const auto flush = [&] {
    if (piece.empty()) return;
    if (!joined.empty()) joined += '/';
    joined += piece;
    piece.clear();
  };
  for (const char c : text) {
    if (IsSeparator(c)) {
      flush();
    } else {
      piece += c;
    }
  }
  flush();
  return joined;
}

// A link name as a file name: a separator in a title must not make a path.
std::string LinkFileName(const std::string& linkName) {
  std::string name = linkName;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name + ".desktop";
}

// A value of a desktop entry: the string escapes of the format.
std::string EntryValue(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of the Exec key, always quoted, with the characters that quoting reserves escaped;
// "%" is doubled so that no field code is read into a path.
std::string ExecArgument(const std::string& argument) {
  std::string out = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  return out + "\"";
}

std::string DoublePercent(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Writes `content` as `path` through a temporary file beside it, so that the link appears whole.
bool WriteWhole(const std::string& path, const std::string& content) {
  std::string temporary = path.substr(0, path.rfind('/') + 1) + ".velnari-link-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  // Launchers on a desktop run only when executable.
  ok = ok && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

const char* ShellFolderValueName(TShellFolder folder) {
  switch (folder) {
    case TShellFolder::sfDesktop: return "Desktop";
    case TShellFolder::sfStartMenu: return "Start Menu";
    case TShellFolder::sfProgramsMenu: return "Programs";
    case TShellFolder::sfStartup: return "Startup";
    case TShellFolder::sfMyDocuments: return "Personal";
  }
  return "Desktop";
}

void TShellLinkCreateIn::SetSubfolder(std::string subfolder) {
  if (subfolder.empty() || subfolder == "\\") {
    m_Subfolder.clear();
  } else {
    m_Subfolder = subfolder.back() == '\\' ? std::move(subfolder) : subfolder + "\\";
  }
}

TFastShellLink::TFastShellLink(TRegistryStore& registry) : m_Registry(registry) {}

std::string TFastShellLink::Folder() const {
  m_Registry.CreateKey(THive::CurrentUser, ShellFoldersKey);
  const auto value = m_Registry.ReadValue(THive::CurrentUser, ShellFoldersKey,
                                          ShellFolderValueName(m_CreateIn.ShellFolder()));
  const bool isText = value && (value->Type == TRegValueType::String ||
                                value->Type == TRegValueType::ExpandString);
  // A relative or missing folder would put the link wherever the program happens to run.
  if (!isText || !value->Text.starts_with('/')) return {};
  // Folder and sub-folder joined with exactly one separator, so that the link deleted later is
  // the link created now.
  std::string folder = "/";
  folder += AsPosixPieces(value->Text);
  const std::string sub = AsPosixPieces(m_CreateIn.Subfolder());
  if (!sub.empty()) folder += (folder == "/" ? "" : "/") + sub;
  return folder;
}

std::string TFastShellLink::LinkPath() const {
  const std::string folder = Folder();
  if (folder.empty()) return {};
  return (folder == "/" ? folder : folder + "/") + LinkFileName(m_LinkName);
}

std::string TFastShellLink::DesktopEntry() const {
  std::string exec = ExecArgument(m_LinkTarget);
  if (!m_ParamString.empty()) {
    exec += ' ';
    exec += DoublePercent(m_ParamString);
  }
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  entry += "Name=" + EntryValue(m_LinkName) + "\n";
  entry += "Exec=" + EntryValue(exec) + "\n";
  if (!m_WorkingDirectory.empty()) entry += "Path=" + EntryValue(m_WorkingDirectory) + "\n";
  if (!m_IconFile.empty()) entry += "Icon=" + EntryValue(m_IconFile) + "\n";
  entry += "Terminal=false\n";
  return entry;
}

bool TFastShellLink::CreateLink() {
  TTraceMethod method("TFastShellLink - CreateLink");
  const std::string folder = Folder();
  if (folder.empty() || m_LinkName.empty()) {
    Trace().SendError("No folder or no name for the link");
    return false;
  }
  std::error_code error;
  if (m_CreateIn.CreatePath()) std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    Trace().SendError("Link folder missing : ", folder);
    return false;
  }
  const std::string path = LinkPath();
  if (!WriteWhole(path, DesktopEntry())) {
    Trace().SendError("Cannot write link : ", path, " : ", std::strerror(errno));
    return false;
  }
  Trace().SendMsg("Shell Link : ", path);
  return true;
}

bool CreateVadrelDesktopShortcut(TFastShellLink& shellLink, const std::string& applicationTitle,
                                 const std::string& executablePath) {
  TTraceMethod method("CreateVadrelDesktopShortcut");
  shellLink.CreateIn().SetShellFolder(TShellFolder::sfDesktop);
  shellLink.CreateIn().SetCreatePath(true);
  shellLink.CreateIn().SetSubfolder("");
  shellLink.SetLinkName(applicationTitle);
  shellLink.SetLinkTarget(executablePath);
  shellLink.SetParamString("");
  return shellLink.CreateLink();
}

bool DeleteVadrelDesktopShortcut(TRegistryStore& registry, const std::string& applicationTitle) {
  TTraceMethod method("DeleteVadrelDesktopShortcut");
  TFastShellLink link(registry);
  link.CreateIn().SetShellFolder(TShellFolder::sfDesktop);
  link.SetLinkName(applicationTitle);
  const std::string path = link.LinkPath();
  std::error_code error;
  if (path.empty() || applicationTitle.empty() ||
      !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)) ||
      !std::filesystem::remove(path, error)) {
    return false;
  }
  Trace().SendMsg("Destroy Shell Link !");
  return true;
}

}  // namespace velnari
