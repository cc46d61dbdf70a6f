/*
 * Supplies the Windows version record that the start-up reads, chosen by release name or by an
 * environment variable, and the executable's path and build version. ReadWindowsVersion only picks
 * a name and leaves the records to WindowsVersionNamed. SiblingFilePath finds ".exe" in a
 * lower-cased copy but copies text from the original path, so the rest keeps its case.
 */
#include "platform/SystemInfo.h"

#include "platform/AsciiText.h"

#include <unistd.h>

#include <cstdlib>

namespace velnari {

namespace {

TOSVersionInfo Record(std::uint32_t platform, std::uint32_t major, std::uint32_t minor,
                      std::uint32_t build, std::string csd) {
  TOSVersionInfo info;
  info.PlatformId = platform;
  info.MajorVersion = major;
  info.MinorVersion = minor;
  info.BuildNumber = build;
  info.CSDVersion = std::move(csd);
  return info;
}

}  // namespace

std::optional<TOSVersionInfo> WindowsVersionNamed(const std::string& name) {
  constexpr auto w9x = TOSVersionInfo::PlatformWin32Windows;
  constexpr auto nt = TOSVersionInfo::PlatformWin32NT;
  const std::string key = AsciiLowerText(name);
  // The 9x records carry the build in the low word, with the minor and major bytes above it, as
  // those systems reported it; the service-pack letter tells 95 OSR2 from the first release.
  if (key == "95") return Record(w9x, 4, 0, 0x040003B6, " A");
  if (key == "95osr2") return Record(w9x, 4, 0, 0x04000457, " B");
  if (key == "98") return Record(w9x, 4, 10, 0x040A07CE, " ");
  if (key == "98se") return Record(w9x, 4, 10, 0x040A08AE, " A ");
  if (key == "me") return Record(w9x, 4, 90, 0x045A0BB8, " ");
  if (key == "nt4") return Record(nt, 4, 0, 1381, "Service Pack 6");
  if (key == "2000") return Record(nt, 5, 0, 2195, "Service Pack 4");
  if (key == "xp") return Record(nt, 5, 1, 2600, "Service Pack 2");
  return std::nullopt;
}

TOSVersionInfo ReadWindowsVersion() {
  // An unset, empty or unknown name falls through to "xp", which the table always holds, so the
  // dereference below never meets an empty optional.
  if (const char* chosen = std::getenv("VELNARI_WINDOWS_VERSION"); chosen && *chosen) {
    if (auto record = WindowsVersionNamed(chosen)) return *record;
  }
  return *WindowsVersionNamed("xp");
}

TExecutableInfo ReadExecutableInfo() {
  TExecutableInfo info;
  char path[4096];
  // readlink writes no terminating zero, so the returned length bounds the copy; a failure (-1) or
  // an empty result leaves Path empty.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) info.Path.assign(path, static_cast<size_t>(length));
#ifdef VELNARI_VERSION_MAJOR
  info.HasVersion = true;
  info.VersionMajor = VELNARI_VERSION_MAJOR;
  info.VersionMinor = VELNARI_VERSION_MINOR;
  info.VersionRelease = VELNARI_VERSION_RELEASE;
  info.VersionBuild = VELNARI_VERSION_BUILD;
#endif
  return info;
}

std::string SiblingFilePath(const std::string& exePath, const std::string& extension) {
  const std::string lower = AsciiLowerText(exePath);
  std::string result;
  bool replaced = false;
  size_t from = 0;
  // For "C:\App.EXE" and ".ini": ".exe" is found at 6, "C:\App" and ".ini" are appended, from
  // becomes 10 and the tail is empty, giving "C:\App.ini".
  for (size_t at = lower.find(".exe"); at != std::string::npos; at = lower.find(".exe", from)) {
    result.append(exePath, from, at - from);
    result.append(extension);
    from = at + 4;
    replaced = true;
  }
  result.append(exePath, from, std::string::npos);
  if (!replaced) result.append(extension);
  return result;
}

}  // namespace velnari
