// The IP Helper service on Linux: the machine's interfaces as the adapter code expects them.
//
// - Interfaces and addresses: getifaddrs (the loopback interface is left out, as the system the
//   wizard was written for leaves it out); the address lifetimes come from a netlink dump.
// - Default gateway per interface: /proc/net/route (the default route of lowest metric).
// - Link state: /sys/class/net/<name>/operstate and the interface flags.
// - DHCP and lease: the lease files of systemd-networkd (/run/systemd/netif/leases), of
//   NetworkManager's internal client (/var/lib/NetworkManager/*.lease) and of dhclient
//   (/var/lib/dhcp, /var/lib/dhclient); an address with a finite lifetime that no lease file
//   explains still counts as obtained by DHCP.
// - DNS: the per-link servers of systemd-networkd, else the lease's, else the resolver
//   configuration (/etc/resolv.conf, or systemd-resolved's upstream list behind its stub).
// - Identity: each interface gets a GUID derived from its name, the same on every run, and the
//   interface-table name "\DEVICE\TCPIP_" followed by that GUID.
// - Release and renew: through the DHCP client that holds the lease (dhclient, dhcpcd, or
//   networkctl for renew); where none is installed, or the client cannot release, the call
//   answers "not supported" and changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/IpHelper.h"

namespace velnari {

// Where the implementation reads and which DHCP client programs it may run. Tests point these at
// a folder of their own.
struct TLinuxNetPaths {
  std::string Proc = "/proc";
  std::string Sys = "/sys";
  std::string Run = "/run";
  std::string VarLib = "/var/lib";
  std::string Etc = "/etc";
  // Folders searched for dhclient, dhcpcd and networkctl.
  std::vector<std::string> ClientDirs = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
  // How long a DHCP client run may take before it is stopped and the call fails.
  int ClientTimeoutSeconds = 30;
};

std::unique_ptr<TIpHelper> MakeLinuxIpHelper();
std::unique_ptr<TIpHelper> MakeLinuxIpHelper(TLinuxNetPaths paths);

// The parsers of the files above, kept apart so they can be tested and fuzzed on their own.
struct TDefaultRoute {
  std::string Interface;
  std::string Gateway;  // dotted
  long Metric = 0;
};
std::vector<TDefaultRoute> ParseProcNetRoute(const std::string& text);

// The IPv4 "nameserver" lines of a resolver configuration, in order.
std::vector<std::string> ParseResolvConf(const std::string& text);

struct TLeaseInfo {
  bool Found = false;
  std::string Address;
  std::string Server;
  std::int64_t Obtained = 0;   // seconds since 1970, 0 when unknown
  std::int64_t Expires = 0;
  std::vector<std::string> Dns;
};
// A systemd-networkd (or NetworkManager internal) lease file; `written` is the file's time, which
// is when the lease was obtained.
TLeaseInfo ParseNetworkdLease(const std::string& text, std::int64_t written);
// The last lease for the interface in a dhclient lease file.
TLeaseInfo ParseDhclientLeases(const std::string& text, const std::string& interfaceName);
// The "DNS=" servers of a systemd-networkd link state file.
std::vector<std::string> ParseNetworkdLinkDns(const std::string& text);

}  // namespace velnari
