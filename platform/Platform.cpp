/*
 * Builds the Linux service bundle: the loop comes first because the single-instance channel is
 * made on it, and the registry before its shell folders are seeded from the XDG folders.
 */
#include "platform/Platform.h"

#include "platform/ShellFolders.h"
#include "platform/linux/LinuxIcmp.h"
#include "platform/linux/LinuxIpHelper.h"

namespace velnari {

TPlatform MakeLinuxPlatform() {
  TPlatform platform;
  platform.Loop = MakePollEventLoop(TClockMode::Real);
  platform.Registry = MakeFileRegistryStore(DefaultRegistryFolder());
  platform.OSVersion = ReadWindowsVersion();
  platform.Executable = ReadExecutableInfo();
  platform.Instance = MakeLocalSocketInstance(*platform.Loop);
  SeedShellFolders(*platform.Registry, ReadXdgShellFolders());
  platform.IpHelper = MakeLinuxIpHelper();
  platform.Icmp = MakeLinuxIcmpService();
  return platform;
}

}  // namespace velnari
