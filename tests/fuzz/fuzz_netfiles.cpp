// The readers of outside network data from any bytes: the Linux system files (routes, resolver,
// lease files), the simulated network fixtures, interface-table names and stored addresses. None
// may crash or hang, and what they return must hold only what they promise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "adapters/Ad_Manag_IpHlpApi.h"
#include "adapters/Ad_Manag_TCPIP_Config.h"
#include "platform/IcmpEcho.h"
#include "platform/linux/LinuxIpHelper.h"
#include "platform/sim/SimNetwork.h"

namespace {

void RequireDotted(const std::string& text) {
  velnari::TIPv4 ignored = 0;
  if (!velnari::ParseIPv4(text, ignored)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const velnari::TDefaultRoute& route : velnari::ParseProcNetRoute(text)) RequireDotted(route.Gateway);
  for (const std::string& server : velnari::ParseResolvConf(text)) RequireDotted(server);
  for (const std::string& server : velnari::ParseNetworkdLinkDns(text)) RequireDotted(server);
  const velnari::TLeaseInfo lease = velnari::ParseNetworkdLease(text, 1700000000);
  if (lease.Found) RequireDotted(lease.Address);
  const velnari::TLeaseInfo dhclient = velnari::ParseDhclientLeases(text, "eth0");
  if (dhclient.Found) RequireDotted(dhclient.Address);
  std::string error;
  if (!velnari::TSimNetwork::Parse(text, error) && error.empty()) __builtin_trap();
  const std::string guid = velnari::GuidOfInterfaceName(text);
  if (guid.size() > text.size()) __builtin_trap();
  const velnari::TIPParts parts = velnari::ParseIP(text);
  for (const std::string& part : parts) {
    if (part.size() > 3) __builtin_trap();
  }
  return 0;
}
