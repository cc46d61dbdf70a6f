// ICMP echo on Linux: an unprivileged ICMP datagram socket where the system allows one
// (net.ipv4.ping_group_range), else a raw socket (CAP_NET_RAW); a clear error when neither is
// allowed.
#pragma once

#include <functional>
#include <memory>

#include "platform/IcmpEcho.h"

namespace velnari {

// Opens the echo socket of a kind (SOCK_DGRAM or SOCK_RAW): a descriptor, or minus the errno.
// Tests replace it to walk the refusal paths without changing the machine's settings.
using TIcmpSocketOpener = std::function<int(int socketType)>;

std::unique_ptr<TIcmpService> MakeLinuxIcmpService();
std::unique_ptr<TIcmpService> MakeLinuxIcmpService(TIcmpSocketOpener opener);

}  // namespace velnari
