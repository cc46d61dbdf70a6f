// A simulated network, built from a small fixture text: the adapters the IP Helper service
// reports, the hosts that answer echo, and what release and renew do. It serves the tests, the
// benchmarks and the demo; nothing in it touches the machine's network.
//
// Fixture format: one item per line, "key = value"; blank lines and lines starting with "#" or
// ";" are ignored; a "[adapter]" line starts one more adapter, in the order the system reports
// them; "[echo]" and "[system]" hold the rest. Keys:
//
//   [adapter]  description, guid (default: derived from the description), index (default: 2 for
//              the first adapter, then 3, ...), mac ("00:0C:29:12:34:56", empty for none),
//              type (number, default 6), dhcp (yes/no), address ("ADDR MASK", repeatable),
//              gateway (repeatable), dhcp_server, lease_obtained, lease_expires (numbers),
//              dns (repeatable), link (up/down, default up), in_interface_table (yes/no,
//              default yes), interface_name (default: the usual device name with the GUID),
//              self_echo (yes/no, default yes: the adapter's own addresses answer echo),
//              release_result, renew_result (numbers, default 0), renew_address ("ADDR MASK":
//              the address a successful renew gives; default: the addresses it had).
//   [card]     a network card whose TCP/IP settings the simulated machine stores: name,
//              service (default: derived), bus (pci, usb or root; default pci), dhcp (yes/no),
//              address, mask, gateway, dns (repeatable), hostname, domain.
//   [echo]     answer (a host that answers echo; repeatable), delay_ms (default 1).
//   [system]   adapter_calls (yes/no, default yes), per_adapter_info (yes/no, default yes),
//              adapters_info_error (a code GetAdaptersInfo answers instead of the chain).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/IcmpEcho.h"
#include "platform/IpHelper.h"

namespace velnari {

struct TSimAdapter {
  TIpAdapterInfo Info;
  std::vector<std::string> Dns;
  bool LinkUp = true;
  bool InInterfaceTable = true;
  std::string InterfaceName;
  bool SelfEcho = true;
  std::uint32_t ReleaseResult = ip_error::Success;
  std::uint32_t RenewResult = ip_error::Success;
  std::vector<TIpAddrString> RenewAddresses;
  // The addresses the lease gave, kept while it is released.
  std::vector<TIpAddrString> LeasedAddresses;
};

// A stored network card, as the fixture describes it; the adapter code lays it out in the
// registry layout of the family being simulated.
struct TSimCard {
  std::string Name;
  std::string ServiceName;
  std::string Bus = "pci";
  bool Dhcp = false;
  std::string Address;
  std::string Mask;
  std::string Gateway;
  std::vector<std::string> Dns;
  std::string HostName;
  std::string Domain;
};

struct TSimNetworkState {
  std::vector<TSimAdapter> Adapters;
  std::vector<TSimCard> Cards;
  std::set<std::string> EchoAnswers;
  TLoopDuration EchoDelay{1};
  bool AdapterCalls = true;
  bool PerAdapterInfo = true;
  std::uint32_t AdaptersInfoError = ip_error::Success;

  // What the programs asked of the network, for the tests to check.
  std::vector<std::string> EchoLog;             // dotted addresses, in request order
  std::vector<std::string> ReleaseLog;          // interface names released
  std::vector<std::string> RenewLog;
};

class TSimNetwork {
 public:
  // Parses a fixture; empty, and the line and reason in `error`, when it is malformed.
  static std::optional<TSimNetwork> Parse(const std::string& text, std::string& error);
  static std::optional<TSimNetwork> Load(const std::string& path, std::string& error);

  TSimNetworkState& State() { return *m_State; }
  const TSimNetworkState& State() const { return *m_State; }

  // Services over this network; they share its state and stay valid on their own.
  std::unique_ptr<TIpHelper> MakeIpHelper() const;
  std::unique_ptr<TIcmpService> MakeIcmpService() const;

 private:
  std::shared_ptr<TSimNetworkState> m_State = std::make_shared<TSimNetworkState>();
};

}  // namespace velnari
