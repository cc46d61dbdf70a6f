// QRV_Velnari: the program. Until the wizard's windows exist it runs the start-up that needs
// none, on this machine's version record and executable, and reports what it did.
#include <iostream>
#include <string>
#include <vector>

#include "app/QRV_Velnari.h"
#include "platform/SystemInfo.h"

int main(int argc, char** argv) {
  // Only the version record and the executable are read: the start-up without windows needs no
  // event loop and no registry, so none is created.
  velnari::TPlatform platform;
  platform.OSVersion = velnari::ReadWindowsVersion();
  platform.Executable = velnari::ReadExecutableInfo();
  const std::vector<std::string> params(argv, argv + argc);
  return velnari::RunStartupWithoutWindows(platform, params, std::cout, std::cerr);
}
