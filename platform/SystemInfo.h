// What the program knows about the system it runs on and about its own executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velnari {

// The Windows version record: what the start-up reads to choose its mode flags.
struct TOSVersionInfo {
  static constexpr std::uint32_t PlatformWin32Windows = 1;  // the 9x family
  static constexpr std::uint32_t PlatformWin32NT = 2;       // the NT family

  std::uint32_t MajorVersion = 0;
  std::uint32_t MinorVersion = 0;
  std::uint32_t BuildNumber = 0;
  std::uint32_t PlatformId = 0;
  std::string CSDVersion;  // the service-pack text
};

// The record of a named Windows release: "95", "95osr2", "98", "98se", "me", "nt4", "2000" or
// "xp" (any letter case). Empty for any other name.
std::optional<TOSVersionInfo> WindowsVersionNamed(const std::string& name);

// The record this machine reports: the NT family 5.1, unless VELNARI_WINDOWS_VERSION names
// another release, so that every family's path can be run. An unknown name is ignored.
TOSVersionInfo ReadWindowsVersion();

// The executable's full path and its four file-version numbers.
struct TExecutableInfo {
  std::string Path;
  bool HasVersion = false;
  std::uint32_t VersionMajor = 0;
  std::uint32_t VersionMinor = 0;
  std::uint32_t VersionRelease = 0;
  std::uint32_t VersionBuild = 0;
};

// The running executable (/proc/self/exe) with the version numbers of this build.
TExecutableInfo ReadExecutableInfo();

// A file next to the executable: every ".exe" of `exePath`, in any letter case, replaced by
// `extension` (".sib", ".ini", ...); a path holding no ".exe" gets the extension appended.
std::string SiblingFilePath(const std::string& exePath, const std::string& extension);

}  // namespace velnari
