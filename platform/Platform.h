// The bundle of system services handed to the logic: built once in main() for the real system,
// or by a test with doubles. Nothing below app/ reaches a service any other way.
#pragma once

#include <memory>

#include "platform/EventLoop.h"
#include "platform/IcmpEcho.h"
#include "platform/IpHelper.h"
#include "platform/RegistryStore.h"
#include "platform/SingleInstance.h"
#include "platform/SystemInfo.h"

namespace velnari {

struct TPlatform {
  std::unique_ptr<TEventLoop> Loop;
  std::unique_ptr<TRegistryStore> Registry;
  TOSVersionInfo OSVersion;
  TExecutableInfo Executable;
  // Declared after Loop, which it watches, so that it goes first.
  std::unique_ptr<TSingleInstance> Instance;
  // The network interfaces and echo; either may be absent, and the adapter code then reports no
  // interface and no echo instead of failing.
  std::unique_ptr<TIpHelper> IpHelper;
  std::unique_ptr<TIcmpService> Icmp;
};

// The real Linux services: a poll() loop on real time, the registry under DefaultRegistryFolder(),
// the version record of ReadWindowsVersion() and this executable, the single-instance channel
// under DefaultInstanceFolder(), the machine's interfaces and echo; the registry's shell folders
// are seeded from the XDG folders.
TPlatform MakeLinuxPlatform();

}  // namespace velnari
