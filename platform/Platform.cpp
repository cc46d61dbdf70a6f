#include "platform/Platform.h"

namespace velnari {

TPlatform MakeLinuxPlatform() {
  TPlatform platform;
  platform.Loop = MakePollEventLoop(TClockMode::Real);
  platform.Registry = MakeFileRegistryStore(DefaultRegistryFolder());
  platform.OSVersion = ReadWindowsVersion();
  platform.Executable = ReadExecutableInfo();
  return platform;
}

}  // namespace velnari
