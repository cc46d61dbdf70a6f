/*
 * Implements the Linux IP Helper service from getifaddrs, a netlink address dump, files under the
 * configured proc, sys, run, var/lib and etc folders, and the lease files of several DHCP clients.
 * ListInterfaces is the common starting point: every public method calls it afresh, and the only
 * state kept between calls is the set of paths given at construction. GetAdaptersInfo joins each
 * interface with its default gateway, its address lifetimes and what LeaseOf finds. Release and
 * renew go through Drive, which picks a client from the lease source and runs it with RunClient.
 * The parsers at the end depend only on their text arguments and are used by the class as well.
 */
#include "platform/linux/LinuxIpHelper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/AsciiText.h"
#include "platform/IcmpEcho.h"

namespace velnari {

namespace {


bool IsDotted(const std::string& text) {
  TIPv4 ignored = 0;
  return ParseIPv4(text, ignored);
}

// Splits on any run of separator characters, so empty words never appear: "a  b" with " " gives
// {"a","b"}, and a string made only of separators gives an empty vector.
std::vector<std::string> Words(const std::string& text, const char* separators) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(separators, at);
    if (start == std::string::npos) break;
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// Reads the whole file as bytes; nullopt only when it cannot be opened, so an empty file yields an
// empty string rather than nullopt.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Returns 0 when stat fails; lease parsers treat 0 as an unknown time and then leave Expires
// unset.
std::int64_t FileTime(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_mtime);
}

template <class T>
bool ParseNumber(const std::string& text, T& number, int base = 10) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, number, base);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// "2 2024/01/02 03:04:05" (UTC) or "epoch 1704164645"; 0 for "never" or anything else.
std::int64_t ParseDhclientTime(const std::vector<std::string>& words) {
  // The "epoch" form carries seconds directly in words[2]; words[0] is the statement keyword and
  // is not checked here.
  if (words.size() >= 3 && words[1] == "epoch") {
    std::int64_t value = 0;
    return ParseNumber(words[2], value) ? value : 0;
  }
  // The calendar form needs keyword, weekday, date and time, so fewer than four words cannot be
  // parsed.
  if (words.size() < 4) return 0;
  std::tm parts{};
  if (std::sscanf(words[2].c_str(), "%d/%d/%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday) != 3) return 0;
  if (std::sscanf(words[3].c_str(), "%d:%d:%d", &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 3) return 0;
  // tm_year counts from 1900 and tm_mon from 0, so a month read as 1 becomes 0; timegm then reads
  // the fields as UTC, unlike mktime.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<std::int64_t>(::timegm(&parts));
}

// ---- the machine's interfaces ----

struct TLinuxInterface {
  std::string Name;
  // 0 means no index found yet; ListInterfaces later falls back to if_nametoindex and drops the
  // interface if that also gives 0.
  unsigned Index = 0;
  unsigned Flags = 0;
  // Stays ARPHRD_VOID when no AF_PACKET entry is seen, which TypeOfHardware maps to Other.
  unsigned short HardwareType = ARPHRD_VOID;
  std::vector<std::uint8_t> Mac;
  std::vector<TIpAddrString> Addresses;
};

std::string MaskOfPrefix(unsigned prefix) {
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. Prefix 24 gives
  // 0xFFFFFFFF << 8 = 0xFFFFFF00; htonl puts it in network order, the order IPv4Text is given
  // elsewhere from sin_addr.
  const std::uint32_t mask = prefix == 0 ? 0 : (0xFFFFFFFFu << (32 - std::min(prefix, 32u)));
  return IPv4Text(htonl(mask));
}

std::vector<TLinuxInterface> ListInterfaces() {
  // getifaddrs returns one entry per address family for each interface, so entries are merged by
  // name; the ordered map only holds them until the sort by index.
  std::map<std::string, TLinuxInterface> byName;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  for (ifaddrs* item = list; item; item = item->ifa_next) {
    if (!item->ifa_name) continue;
    TLinuxInterface& interface = byName[item->ifa_name];
    interface.Name = item->ifa_name;
    interface.Flags = item->ifa_flags;
    // Entries without an address still record the interface and its flags, so an interface with no
    // IPv4 address still appears.
    if (!item->ifa_addr) continue;
    if (item->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
      interface.Index = static_cast<unsigned>(link->sll_ifindex);
      interface.HardwareType = link->sll_hatype;
      // The reported hardware length is clamped to the sll_addr array so a large sll_halen cannot
      // read past it.
      const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
      interface.Mac.assign(link->sll_addr, link->sll_addr + length);
    } else if (item->ifa_addr->sa_family == AF_INET) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
      const auto* mask = reinterpret_cast<const sockaddr_in*>(item->ifa_netmask);
      // A missing netmask is reported as the all-ones mask of a /32.
      interface.Addresses.push_back({IPv4Text(address->sin_addr.s_addr),
                                     mask ? IPv4Text(mask->sin_addr.s_addr) : MaskOfPrefix(32)});
    }
  }
  ::freeifaddrs(list);
  std::vector<TLinuxInterface> interfaces;
  for (auto& [name, interface] : byName) {
    // The loopback interface is left out of every listing, which is also why GetNumberOfInterfaces
    // does not count it.
    if (interface.Flags & IFF_LOOPBACK) continue;
    if (interface.Index == 0) interface.Index = ::if_nametoindex(name.c_str());
    if (interface.Index == 0) continue;
    interfaces.push_back(std::move(interface));
  }
  std::sort(interfaces.begin(), interfaces.end(),
            [](const TLinuxInterface& a, const TLinuxInterface& b) { return a.Index < b.Index; });
  return interfaces;
}

// The IPv4 addresses that have a finite lifetime (given by a DHCP client), with the seconds left.
std::map<std::pair<unsigned, std::string>, std::uint32_t> DynamicAddresses() {
  std::map<std::pair<unsigned, std::string>, std::uint32_t> found;
  // A failed socket, a failed send or a receive error or timeout each return whatever was gathered
  // so far, possibly nothing, so callers see no lifetimes instead of an error.
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return found;
  struct {
    nlmsghdr header;
    ifaddrmsg body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETADDR;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.body.ifa_family = AF_INET;
  // The two-second receive timeout keeps a dump that never sends NLMSG_DONE from blocking the
  // caller forever.
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::send(fd, &request, sizeof request, 0) < 0) {
    ::close(fd);
    return found;
  }
  std::vector<char> buffer(32768);
  bool done = false;
  while (!done) {
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (got <= 0) break;
    const std::size_t length = static_cast<std::size_t>(got);
    std::size_t offset = 0;
    for (; offset + sizeof(nlmsghdr) <= length; ) {
      auto* message = reinterpret_cast<nlmsghdr*>(buffer.data() + offset);
      // A length below the header size or past the received bytes stops parsing this buffer, so a
      // malformed message cannot make the loop read beyond it.
      if (message->nlmsg_len < sizeof(nlmsghdr) || message->nlmsg_len > length - offset) break;
      // The offset moves by the aligned length before the type checks, so skipped message types
      // still advance the walk.
      offset += NLMSG_ALIGN(message->nlmsg_len);
      if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      if (message->nlmsg_type != RTM_NEWADDR) continue;
      const auto* body = static_cast<const ifaddrmsg*>(NLMSG_DATA(message));
      // IFA_FLAGS, when present, carries the full 32-bit flag set and replaces the 8-bit ifa_flags
      // copied here.
      std::uint32_t flags = body->ifa_flags;
      std::string address;
      std::optional<std::uint32_t> valid;
      int attributes = static_cast<int>(IFA_PAYLOAD(message));
      for (auto* attribute = IFA_RTA(body); RTA_OK(attribute, attributes);
           attribute = RTA_NEXT(attribute, attributes)) {
        // The local address, or the only one a link without a peer reports.
        const bool local = attribute->rta_type == IFA_LOCAL || (attribute->rta_type == IFA_ADDRESS && address.empty());
        if (local && RTA_PAYLOAD(attribute) >= 4) {
          TIPv4 raw = 0;
          std::memcpy(&raw, RTA_DATA(attribute), 4);
          address = IPv4Text(raw);
        } else if (attribute->rta_type == IFA_FLAGS && RTA_PAYLOAD(attribute) >= 4) {
          std::memcpy(&flags, RTA_DATA(attribute), 4);
        } else if (attribute->rta_type == IFA_CACHEINFO && RTA_PAYLOAD(attribute) >= sizeof(ifa_cacheinfo)) {
          ifa_cacheinfo info{};
          std::memcpy(&info, RTA_DATA(attribute), sizeof info);
          valid = info.ifa_valid;
        }
      }
      // Kept only when the address is not permanent, has a known lifetime that is not the all-ones
      // value meaning no end, and has a local address; the key is (interface index, dotted
      // address).
      if (!(flags & IFA_F_PERMANENT) && valid && *valid != 0xFFFFFFFFu && !address.empty()) {
        found[{body->ifa_index, address}] = *valid;
      }
    }
  }
  ::close(fd);
  return found;
}

// Maps ARP hardware types to interface type codes; anything not listed, including ARPHRD_VOID,
// becomes Other.
std::uint32_t TypeOfHardware(unsigned short hardware) {
  switch (hardware) {
    case ARPHRD_ETHER: return if_type::Ethernet;
    case ARPHRD_PPP: return if_type::Ppp;
    case ARPHRD_LOOPBACK: return if_type::Loopback;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP: return if_type::Slip;
    case ARPHRD_FDDI: return if_type::Fddi;
    case ARPHRD_IEEE802_TR: return if_type::TokenRing;
    default: return if_type::Other;
  }
}

// ---- DHCP clients ----

enum class TLeaseSource { None, Networkd, NetworkManager, Dhclient, Dhcpcd, Unknown };

struct TInterfaceLease {
  TLeaseSource Source = TLeaseSource::None;
  TLeaseInfo Lease;
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// Only regular files are listed; a missing folder gives an empty list through the error code
// instead of an exception. Sorting makes the first matching lease file the same on every run.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs a DHCP client program, waiting at most `timeoutSeconds`; its output is discarded.
std::uint32_t RunClient(const std::vector<std::string>& arguments, int timeoutSeconds) {
  // The argv pointers point into `arguments`, which outlives the child's exec and the parent's
  // wait.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return ip_error::GenFailure;
  // In the child, stdin, stdout and stderr all go to /dev/null; if execv fails the child exits
  // with 127, which the parent reports as failure.
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The parent polls with WNOHANG every 20 ms; EINTR is retried, and any other waitpid error fails
  // the call.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  while (true) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) return ip_error::GenFailure;
    // On timeout the child is killed and then reaped with a blocking wait so it does not stay a
    // zombie.
    if (std::chrono::steady_clock::now() >= limit) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return ip_error::GenFailure;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Only a normal exit with status 0 counts as success; a signal or any nonzero code is
  // GenFailure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ip_error::Success : ip_error::GenFailure;
}

class TLinuxIpHelper : public TIpHelper {
 public:
  explicit TLinuxIpHelper(TLinuxNetPaths paths) : m_Paths(std::move(paths)) {}

  // Follows a two-call size protocol: with too small a size the chain stays empty, size gets the
  // bytes needed and BufferOverflow is returned, so the caller retries with that size. No
  // interfaces gives NoData before any size check.
  std::uint32_t GetAdaptersInfo(std::vector<TIpAdapterInfo>& chain, std::uint32_t& size) override {
    chain.clear();
    const std::vector<TLinuxInterface> interfaces = ListInterfaces();
    if (interfaces.empty()) return ip_error::NoData;
    const std::uint32_t needed = AdapterChainSize(interfaces.size());
    if (size < needed) {
      size = needed;
      return ip_error::BufferOverflow;
    }
    // Gateways and lifetimes are gathered once here and shared by every record, rather than
    // re-read per interface.
    const auto gateways = DefaultGateways();
    const auto dynamic = DynamicAddresses();
    for (const TLinuxInterface& interface : interfaces) chain.push_back(Record(interface, gateways, dynamic));
    return ip_error::Success;
  }

  std::uint32_t GetNumberOfInterfaces(std::uint32_t& count) override {
    count = static_cast<std::uint32_t>(ListInterfaces().size());
    return ip_error::Success;
  }

  // Unlike GetAdaptersInfo there is no NoData case, and a short buffer gives InsufficientBuffer,
  // not BufferOverflow. Each entry's name comes from the interface's GUID, the same text Drive
  // later compares against.
  std::uint32_t GetInterfaceInfo(std::vector<TIpInterfaceEntry>& table, std::uint32_t& size) override {
    table.clear();
    const std::vector<TLinuxInterface> interfaces = ListInterfaces();
    const std::uint32_t needed = InterfaceTableSize(interfaces.size());
    if (size < needed) {
      size = needed;
      return ip_error::InsufficientBuffer;
    }
    for (const TLinuxInterface& interface : interfaces) {
      table.push_back({interface.Index, InterfaceNameOfGuid(GuidOf(interface.Name))});
    }
    return ip_error::Success;
  }

  // The row is matched by Index alone; an index not among the listed interfaces, such as loopback,
  // gives InvalidData.
  std::uint32_t GetIfEntry(TIfRow& row) override {
    for (const TLinuxInterface& interface : ListInterfaces()) {
      if (interface.Index != row.Index) continue;
      row.Type = TypeOfHardware(interface.HardwareType);
      row.PhysAddr = interface.Mac;
      row.OperStatus = OperStatus(interface);
      return ip_error::Success;
    }
    return ip_error::InvalidData;
  }

  // The list is cleared first, so every failure path leaves it empty. The size needed depends on
  // how many DNS servers DnsOf finds, and an unknown index gives InvalidParameter.
  std::uint32_t GetPerAdapterInfo(std::uint32_t adapterIndex, TIpPerAdapterInfo& info, std::uint32_t& size) override {
    info.DnsServerList.clear();
    for (const TLinuxInterface& interface : ListInterfaces()) {
      if (interface.Index != adapterIndex) continue;
      const std::vector<std::string> servers = DnsOf(interface);
      const std::uint32_t needed = PerAdapterInfoSize(servers.size());
      if (size < needed) {
        size = needed;
        return ip_error::BufferOverflow;
      }
      info.DnsServerList = servers;
      return ip_error::Success;
    }
    return ip_error::InvalidParameter;
  }

  std::uint32_t IpReleaseAddress(const TIpInterfaceEntry& entry) override { return Drive(entry, false); }
  std::uint32_t IpRenewAddress(const TIpInterfaceEntry& entry) override { return Drive(entry, true); }

 private:
  // The GUID depends only on the interface name, so it stays the same across runs but changes when
  // the interface is renamed.
  static std::string GuidOf(const std::string& name) { return StableGuidText("linux-interface:" + name); }

  // Keeps the default route with the lowest metric per interface; on equal metrics the first
  // listed stays. Routes for eth0 with metrics 100 then 50 leave the metric-50 gateway.
  std::map<std::string, std::string> DefaultGateways() const {
    std::map<std::string, std::string> gateways;
    std::map<std::string, long> metrics;
    const auto text = ReadText(m_Paths.Proc + "/net/route");
    if (!text) return gateways;
    for (const TDefaultRoute& route : ParseProcNetRoute(*text)) {
      auto known = metrics.find(route.Interface);
      if (known != metrics.end() && known->second <= route.Metric) continue;
      metrics[route.Interface] = route.Metric;
      gateways[route.Interface] = route.Gateway;
    }
    return gateways;
  }

  std::uint32_t OperStatus(const TLinuxInterface& interface) const {
    // A down interface is NonOperational without reading sysfs. Of the other states, only "up",
    // "dormant", "unknown" and a missing file are treated specially; "down" and all others become
    // Disconnected.
    if (!(interface.Flags & IFF_UP)) return if_oper::NonOperational;
    const std::string state = TrimText(ReadText(m_Paths.Sys + "/class/net/" + interface.Name + "/operstate").value_or(""));
    if (state == "up") return if_oper::Operational;
    if (state == "dormant") return if_oper::Connecting;
    if (state == "unknown" || state.empty()) {
      // Virtual interfaces (tunnels, dummies) report no state; the running flag says it all.
      return (interface.Flags & IFF_RUNNING) ? if_oper::Operational : if_oper::Disconnected;
    }
    return if_oper::Disconnected;
  }

  // Compares dotted text exactly, so a lease counts only while its address is still on the
  // interface.
  bool HoldsAddress(const TLinuxInterface& interface, const std::string& address) const {
    return std::any_of(interface.Addresses.begin(), interface.Addresses.end(),
                       [&](const TIpAddrString& own) { return own.IpAddress == address; });
  }

  // The lease that gave the interface one of its present addresses, and which client holds it.
  TInterfaceLease LeaseOf(const TLinuxInterface& interface) const {
    TInterfaceLease found;
    // Sources are tried in a fixed order (networkd by index, NetworkManager, dhclient folders,
    // dhcpcd), and the first lease whose address the interface holds wins, so stale lease files
    // are passed over.
    const std::string networkd = m_Paths.Run + "/systemd/netif/leases/" + std::to_string(interface.Index);
    if (auto text = ReadText(networkd)) {
      found.Lease = ParseNetworkdLease(*text, FileTime(networkd));
      if (found.Lease.Found && HoldsAddress(interface, found.Lease.Address)) {
        found.Source = TLeaseSource::Networkd;
        return found;
      }
    }
    const std::string manager = m_Paths.VarLib + "/NetworkManager";
    for (const std::string& file : FilesIn(manager)) {
      // The leading dash keeps names apart: for eth0 the tail "-eth0.lease" does not match a file
      // ending "-veth0.lease".
      if (!EndsWith(file, "-" + interface.Name + ".lease")) continue;
      const std::string path = manager + "/" + file;
      const auto text = ReadText(path);
      if (!text) continue;
      if (StartsWith(file, "internal-")) {
        found.Lease = ParseNetworkdLease(*text, FileTime(path));
      } else if (StartsWith(file, "dhclient-")) {
        found.Lease = ParseDhclientLeases(*text, interface.Name);
      } else {
        continue;
      }
      if (found.Lease.Found && HoldsAddress(interface, found.Lease.Address)) {
        found.Source = TLeaseSource::NetworkManager;
        return found;
      }
    }
    for (const std::string& folder : {m_Paths.VarLib + "/dhcp", m_Paths.VarLib + "/dhclient"}) {
      for (const std::string& file : FilesIn(folder)) {
        if (!StartsWith(file, "dhclient") || !(EndsWith(file, ".leases") || EndsWith(file, ".lease"))) continue;
        const auto text = ReadText(folder + "/" + file);
        if (!text) continue;
        found.Lease = ParseDhclientLeases(*text, interface.Name);
        if (found.Lease.Found && HoldsAddress(interface, found.Lease.Address)) {
          found.Source = TLeaseSource::Dhclient;
          return found;
        }
      }
    }
    // Clears whatever non-matching lease the earlier loops parsed, so a result with Source None
    // always carries an empty lease.
    found.Lease = TLeaseInfo{};
    const std::string dhcpcd = m_Paths.VarLib + "/dhcpcd";
    // The dhcpcd file is only checked for existence; its content is not parsed, so just Obtained,
    // from the file time, is filled.
    for (const std::string& name : {interface.Name + ".lease", "dhcpcd-" + interface.Name + ".lease"}) {
      if (std::filesystem::exists(dhcpcd + "/" + name)) {
        found.Source = TLeaseSource::Dhcpcd;
        found.Lease.Obtained = FileTime(dhcpcd + "/" + name);
        return found;
      }
    }
    return found;
  }

  TIpAdapterInfo Record(const TLinuxInterface& interface, const std::map<std::string, std::string>& gateways,
                        const std::map<std::pair<unsigned, std::string>, std::uint32_t>& dynamic) const {
    TIpAdapterInfo info;
    info.AdapterName = GuidOf(interface.Name);
    info.Type = TypeOfHardware(interface.HardwareType);
    // A dial-up link reports itself as the system the wizard was written for names it, so the
    // shipped exclusion list ("PPP Adapter.") keeps hiding it.
    info.Description = info.Type == if_type::Ppp ? "PPP Adapter." : interface.Name;
    info.Address = interface.Mac;
    info.Index = interface.Index;
    info.IpAddressList = interface.Addresses;
    if (auto gateway = gateways.find(interface.Name); gateway != gateways.end()) {
      // The gateway gets the all-ones mask, just as the DHCP server does below.
      info.GatewayList.push_back({gateway->second, "255.255.255.255"});
    }
    const TInterfaceLease lease = LeaseOf(interface);
    std::optional<std::uint32_t> lifetime;
    for (const TIpAddrString& address : interface.Addresses) {
      // If several addresses have lifetimes, the last one found in the interface's address order
      // is used.
      if (auto left = dynamic.find({interface.Index, address.IpAddress}); left != dynamic.end()) lifetime = left->second;
    }
    // An interface counts as DHCP-enabled when any lease source was found or, without one, when an
    // address has a finite lifetime; then the server text may be empty.
    if (lease.Source != TLeaseSource::None || lifetime) {
      info.DhcpEnabled = 1;
      info.DhcpServer = {lease.Lease.Server, "255.255.255.255"};
      info.LeaseObtained = lease.Lease.Obtained;
      info.LeaseExpires = lease.Lease.Expires;
      // Without a lease expiry, the remaining lifetime is added to the current time: 3600 seconds
      // left gives now + 3600.
      if (info.LeaseExpires == 0 && lifetime) info.LeaseExpires = static_cast<std::int64_t>(std::time(nullptr)) + *lifetime;
    }
    return info;
  }

  std::vector<std::string> DnsOf(const TLinuxInterface& interface) const {
    std::vector<std::string> servers;
    if (auto link = ReadText(m_Paths.Run + "/systemd/netif/links/" + std::to_string(interface.Index))) {
      servers = ParseNetworkdLinkDns(*link);
    }
    // Each fallback re-reads the lease files and the route table, since nothing is cached from
    // GetAdaptersInfo.
    if (servers.empty()) servers = LeaseOf(interface).Lease.Dns;
    if (servers.empty() && DefaultGateways().count(interface.Name)) {
      // The system-wide resolvers serve the traffic of the interface that carries the default
      // route; behind systemd-resolved's local stub, its upstream list is the real one.
      servers = ParseResolvConf(ReadText(m_Paths.Etc + "/resolv.conf").value_or(""));
      // When the local stub is the only server listed, the stub's own upstream list is read
      // instead.
      if (servers.size() == 1 && servers[0] == "127.0.0.53") {
        servers = ParseResolvConf(ReadText(m_Paths.Run + "/systemd/resolve/resolv.conf").value_or(""));
      }
    }
    return servers;
  }

  // Returns the first executable match in ClientDirs order; an empty string makes Drive answer
  // NotSupported.
  std::string FindClient(const std::string& program) const {
    for (const std::string& folder : m_Paths.ClientDirs) {
      const std::string path = folder + "/" + program;
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
  }

  // Releases or renews through the client that holds the interface's lease.
  std::uint32_t Drive(const TIpInterfaceEntry& entry, bool renew) {
    const std::vector<TLinuxInterface> interfaces = ListInterfaces();
    // Both index and interface-table name must match, so an entry whose index now belongs to a
    // differently named interface is rejected.
    const auto interface = std::find_if(interfaces.begin(), interfaces.end(), [&](const TLinuxInterface& candidate) {
      return candidate.Index == entry.Index && InterfaceNameOfGuid(GuidOf(candidate.Name)) == entry.Name;
    });
    if (interface == interfaces.end()) return ip_error::InvalidParameter;
    TLeaseSource source = LeaseOf(*interface).Source;
    if (source == TLeaseSource::None) {
      // An address with a lifetime came from a DHCP client this code does not know.
      const auto dynamic = DynamicAddresses();
      for (const TIpAddrString& address : interface->Addresses) {
        if (dynamic.count({interface->Index, address.IpAddress})) source = TLeaseSource::Unknown;
      }
    }
    std::vector<std::string> command;
    switch (source) {
      case TLeaseSource::Dhclient:
        // Each client gets its own renew/release flag pair, and the interface name as its last
        // argument.
        command = {FindClient("dhclient"), renew ? "-1" : "-r", interface->Name};
        break;
      case TLeaseSource::Dhcpcd:
        command = {FindClient("dhcpcd"), renew ? "-n" : "-k", interface->Name};
        break;
      case TLeaseSource::Networkd:
        // systemd-networkd renews on request but has no way to give a lease back while the link
        // stays configured.
        if (renew) command = {FindClient("networkctl"), "renew", interface->Name};
        break;
      case TLeaseSource::None:
        // A fixed address: running a DHCP client here would change the interface's setup.
        return ip_error::InvalidParameter;
      // Unknown lands here with no command and so becomes NotSupported, as does a networkd
      // release.
      default:
        break;
    }
    if (command.empty() || command[0].empty()) return ip_error::NotSupported;
    return RunClient(command, m_Paths.ClientTimeoutSeconds);
  }

  TLinuxNetPaths m_Paths;
};

}  // namespace

// Lines with fewer than eight fields or any unparsable number are skipped, not reported as errors.
// Destination, gateway, flags and mask are hex; the metric is decimal.
std::vector<TDefaultRoute> ParseProcNetRoute(const std::string& text) {
  std::vector<TDefaultRoute> routes;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the column titles
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = Words(line, " \t");
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    if (fields.size() < 8) continue;
    std::uint32_t destination = 0;
    std::uint32_t gateway = 0;
    unsigned flags = 0;
    long metric = 0;
    std::uint32_t mask = 0;
    if (!ParseNumber(fields[1], destination, 16) || !ParseNumber(fields[2], gateway, 16) ||
        !ParseNumber(fields[3], flags, 16) || !ParseNumber(fields[6], metric) || !ParseNumber(fields[7], mask, 16)) {
      continue;
    }
    constexpr unsigned RouteUp = 0x1;
    constexpr unsigned RouteGateway = 0x2;
    // Only a default route counts: destination and mask both 0, with the up (0x1) and gateway
    // (0x2) flags both set.
    if (destination != 0 || mask != 0 || (flags & (RouteUp | RouteGateway)) != (RouteUp | RouteGateway)) continue;
    // The file prints the address as the host's 32-bit word, which on every Linux host is the
    // network-order value read back as a native integer.
    routes.push_back({fields[0], IPv4Text(gateway), metric});
  }
  return routes;
}

std::vector<std::string> ParseResolvConf(const std::string& text) {
  std::vector<std::string> servers;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> words = Words(line, " \t\r");
    // Only IPv4 servers pass IsDotted, so IPv6 nameserver lines are dropped; '\r' is a separator
    // so CRLF files parse too.
    if (words.size() >= 2 && words[0] == "nameserver" && IsDotted(words[1])) servers.push_back(words[1]);
  }
  return servers;
}

TLeaseInfo ParseNetworkdLease(const std::string& text, std::int64_t written) {
  TLeaseInfo lease;
  std::istringstream lines(text);
  std::string line;
  std::int64_t lifetime = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto equal = line.find('=');
    if (equal == std::string::npos) continue;
    // Keys and values are trimmed, so "ADDRESS = x" parses like "ADDRESS=x"; a later duplicate key
    // overwrites an earlier one.
    const std::string key = TrimText(std::string_view(line).substr(0, equal));
    const std::string value = TrimText(std::string_view(line).substr(equal + 1));
    if (key == "ADDRESS" && IsDotted(value)) lease.Address = value;
    else if (key == "SERVER_ADDRESS" && IsDotted(value)) lease.Server = value;
    else if (key == "LIFETIME") ParseNumber(value, lifetime);
    else if (key == "DNS") {
      for (const std::string& server : Words(value, " ,")) {
        if (IsDotted(server)) lease.Dns.push_back(server);
      }
    }
  }
  lease.Found = !lease.Address.empty();
  if (lease.Found) {
    lease.Obtained = written;
    // Expires needs both a positive lifetime and a known file time: written 1000 with
    // LIFETIME=3600 gives 4600.
    if (lifetime > 0 && written > 0) lease.Expires = written + lifetime;
  }
  return lease;
}

TLeaseInfo ParseDhclientLeases(const std::string& text, const std::string& interfaceName) {
  TLeaseInfo last;
  TLeaseInfo current;
  std::string currentInterface;
  std::int64_t leaseTime = 0;
  bool inside = false;
  std::istringstream statements(text);
  std::string statement;
  // Statements end with ";" and blocks with "}"; reading up to each ";" and splitting off the
  // braces is enough for the lease files the client writes.
  while (std::getline(statements, statement, ';')) {
    std::string rest = statement;
    while (!rest.empty()) {
      const auto brace = rest.find_first_of("{}");
      const std::string part = TrimText(rest.substr(0, brace));
      if (!part.empty() && inside) {
        const std::vector<std::string> words = Words(part, " \t\r\n");
        if (words[0] == "interface" && words.size() >= 2) {
          currentInterface = words[1];
          // Quotes are removed so "\"eth0\"" compares equal to eth0.
          currentInterface.erase(std::remove(currentInterface.begin(), currentInterface.end(), '"'), currentInterface.end());
        } else if (words[0] == "fixed-address" && words.size() >= 2 && IsDotted(words[1])) {
          current.Address = words[1];
        } else if (words[0] == "option" && words.size() >= 3) {
          if (words[1] == "dhcp-server-identifier" && IsDotted(words[2])) current.Server = words[2];
          if (words[1] == "dhcp-lease-time") ParseNumber(words[2], leaseTime);
          if (words[1] == "domain-name-servers") {
            // Servers may be split across words and commas; each piece is checked on its own and
            // non-IPv4 pieces are dropped.
            for (std::size_t i = 2; i < words.size(); ++i) {
              for (const std::string& server : Words(words[i], ",")) {
                if (IsDotted(server)) current.Dns.push_back(server);
              }
            }
          }
        } else if (words[0] == "expire") {
          current.Expires = ParseDhclientTime(words);
        }
      }
      if (brace == std::string::npos) break;
      if (rest[brace] == '{') {
        inside = true;
        current = TLeaseInfo{};
        currentInterface.clear();
        leaseTime = 0;
      } else {
        // A closed block is kept only for the requested interface with an address, and later
        // blocks replace earlier ones, so the last lease in the file wins.
        if (inside && currentInterface == interfaceName && !current.Address.empty()) {
          current.Found = true;
          // Obtained is worked back from the expiry: expire epoch 5000 with dhcp-lease-time 600
          // gives 4400.
          if (current.Expires > 0 && leaseTime > 0) current.Obtained = current.Expires - leaseTime;
          last = current;
        }
        inside = false;
      }
      rest = rest.substr(brace + 1);
    }
  }
  return last;
}

std::vector<std::string> ParseNetworkdLinkDns(const std::string& text) {
  std::vector<std::string> servers;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only lines beginning exactly with "DNS=" count; all such lines add to the list, in file
    // order.
    if (line.rfind("DNS=", 0) != 0) continue;
    for (const std::string& server : Words(line.substr(4), " ,")) {
      if (IsDotted(server)) servers.push_back(server);
    }
  }
  return servers;
}

// Uses the real system folders and client directories given as the defaults of TLinuxNetPaths.
std::unique_ptr<TIpHelper> MakeLinuxIpHelper() { return MakeLinuxIpHelper(TLinuxNetPaths{}); }

std::unique_ptr<TIpHelper> MakeLinuxIpHelper(TLinuxNetPaths paths) {
  return std::make_unique<TLinuxIpHelper>(std::move(paths));
}

}  // namespace velnari
