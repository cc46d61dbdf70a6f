#include "platform/Platform.h"

#include "platform/ShellFolders.h"

namespace velnari {

TPlatform MakeLinuxPlatform() {
  TPlatform platform;
  platform.Loop = MakePollEventLoop(TClockMode::Real);
  platform.Registry = MakeFileRegistryStore(DefaultRegistryFolder());
  platform.OSVersion = ReadWindowsVersion();
  platform.Executable = ReadExecutableInfo();
  platform.Instance = MakeLocalSocketInstance(*platform.Loop);
  SeedShellFolders(*platform.Registry, ReadXdgShellFolders());
  return platform;
}

}  // namespace velnari
