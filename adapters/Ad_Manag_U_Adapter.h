// One network interface of the computer as the wizard keeps it: what the IP Helper service
// reports, what the stored TCP/IP settings of its card say, and the result of the router test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/IcmpEcho.h"
#include "platform/IpHelper.h"

namespace velnari {

class TIpHlpApi;
class TCheckTCP;
class TInterfaceTable;

// What an adapter record reaches through its owner: the loop its waits run, echo (absent when
// the system offers none), the bound IP Helper and the stored card list.
struct TAdapterServices {
  TEventLoop& Loop;
  TIcmpService* Icmp;
  TIpHlpApi& IpHlp;
  TCheckTCP& CheckTCP;
};

// The record attached to each line of the interface combo box, and the manager's current adapter.
class TIndice {
 public:
  TIndice() = default;
  TIndice(int index, std::string name) : m_Index(index), m_Name(std::move(name)) {}
  int Index() const { return m_Index; }
  void SetIndex(int index) { m_Index = index; }
  const std::string& Name() const { return m_Name; }
  void SetName(std::string name) { m_Name = std::move(name); }

 private:
  int m_Index = -1;
  std::string m_Name;
};

// The type name of an IP Helper type code: "Ethernet", "PPP", ...; other codes as their number.
std::string AdapterTypeName(std::uint32_t type);
// The hardware address as upper-case hexadecimal byte pairs joined by ":".
std::string MacText(const std::vector<std::uint8_t>& address);

class TAdapter {
 public:
  // The NDIS index before any search, and after a search that found no card.
  static constexpr int NdisNotSearched = -99;
  static constexpr int NdisNotFound = -1;

  explicit TAdapter(TAdapterServices& services);
  TAdapter(const TAdapter&) = delete;
  TAdapter& operator=(const TAdapter&) = delete;

  int TelnetAvailable() const { return m_TelnetAvailable; }
  void SetTelnetAvailable(int value) { m_TelnetAvailable = value; }
  const std::string& GUID() const { return m_GUID; }
  void SetGUID(std::string guid) { m_GUID = std::move(guid); }
  const std::string& Description() const { return m_Description; }
  void SetDescription(std::string description) { m_Description = std::move(description); }
  const std::string& AdapterName() const { return m_AdapterName; }
  void SetAdapterName(std::string name) { m_AdapterName = std::move(name); }
  bool Connected() const { return m_Connected; }
  void SetConnected(bool connected) { m_Connected = connected; }
  std::vector<std::string>& IPaddresseList() { return m_IPaddresseList; }
  const std::vector<std::string>& IPaddresseList() const { return m_IPaddresseList; }
  const std::string& IPDefaultGateway() const { return m_IPDefaultGateway; }
  void SetIPDefaultGateway(std::string gateway) { m_IPDefaultGateway = std::move(gateway); }
  // Item 0 of IPaddresseList, or the empty text.
  std::string IPDefaultAdresse() const;
  const std::string& Mask() const { return m_Mask; }
  void SetMask(std::string mask) { m_Mask = std::move(mask); }
  const std::string& AdrMac() const { return m_AdrMac; }
  void SetAdrMac(std::string mac) { m_AdrMac = std::move(mac); }
  bool DNSActif() const { return m_DNSActif; }
  void SetDNSActif(bool on) { m_DNSActif = on; }
  const std::string& DNS1() const { return m_DNS1; }
  void SetDNS1(std::string dns) { m_DNS1 = std::move(dns); }
  const std::string& DNS2() const { return m_DNS2; }
  void SetDNS2(std::string dns) { m_DNS2 = std::move(dns); }
  bool DHCPactif() const { return m_DHCPactif; }
  void SetDHCPactif(bool on) { m_DHCPactif = on; }
  const std::string& DHCPServerIP() const { return m_DHCPServerIP; }
  void SetDHCPServerIP(std::string server) { m_DHCPServerIP = std::move(server); }
  const std::string& DHCPLeaseObtained() const { return m_DHCPLeaseObtained; }
  void SetDHCPLeaseObtained(std::string time) { m_DHCPLeaseObtained = std::move(time); }
  const std::string& DHCPLeaseExpires() const { return m_DHCPLeaseExpires; }
  void SetDHCPLeaseExpires(std::string time) { m_DHCPLeaseExpires = std::move(time); }
  const std::string& AdapterType() const { return m_AdapterType; }
  void SetAdapterType(std::string type) { m_AdapterType = std::move(type); }
  bool CodeSiteSpeak() const { return m_CodeSiteSpeak; }
  void SetCodeSiteSpeak(bool on) { m_CodeSiteSpeak = on; }
  bool Excluded() const { return m_Excluded; }
  void SetExcluded(bool excluded) { m_Excluded = excluded; }
  const std::string& CHeckTCPIP_DNS1() const { return m_CHeckTCPIP_DNS1; }
  const std::string& CHeckTCPIP_DNS2() const { return m_CHeckTCPIP_DNS2; }
  bool CHeckTCPIP_DNSAuto() const { return m_CHeckTCPIP_DNSAuto; }
  bool CHeckTCPIP_DHCP() const { return m_CHeckTCPIP_DHCP; }

  // Unpublished state.
  int NdisIndex() const { return m_NdisIndex; }
  bool RegistryInfoLoaded() const { return m_RegistryInfoLoaded; }
  int InterfaceIndex() const { return m_InterfaceIndex; }
  void SetInterfaceIndex(int index) { m_InterfaceIndex = index; }
  // The adapter's numeric index in the IP Helper records, the key of its DNS list.
  std::uint32_t IpHelperIndex() const { return m_IpHelperIndex; }

  // One echo to the address with the default echo parameters; true when exactly one reply came.
  bool PingReply(const std::string& address);
  bool PingReplyGateway();

  // The position of this adapter's stored card, searched once by description, first-read name and
  // primary address; -1 when there is none.
  int FindIndiceCheckTCP();
  // Loads the card's stored DHCP and DNS settings once.
  void getinfo_CHeckTCPIP();
  bool RegistreOk();
  bool CanEnableDHCPDNS();
  // Rewrites the card's stored settings to DHCP and automatic DNS; false when there is no card or
  // the rewrite failed.
  bool EnableDHCPandDNS();
  // Forgets the card search and the loaded settings, so both run again at the next use.
  void ResetRegistryInfo();

  // Fills the record from one record of the adapter chain: identity, addresses, DHCP and lease,
  // then the interface-table index, the link state (with the echo fallbacks) and the DNS list.
  void FillFromRecord(const TIpAdapterInfo& record, const TInterfaceTable* table);

 private:
  void Note(const std::string& text) const;

  TAdapterServices& m_Services;
  int m_TelnetAvailable = -1;
  std::string m_GUID;
  std::string m_Description;
  std::string m_AdapterName;
  bool m_Connected = false;
  std::vector<std::string> m_IPaddresseList;
  std::string m_IPDefaultGateway;
  std::string m_Mask;
  std::string m_AdrMac;
  bool m_DNSActif = false;
  std::string m_DNS1;
  std::string m_DNS2;
  bool m_DHCPactif = false;
  std::string m_DHCPServerIP;
  std::string m_DHCPLeaseObtained;
  std::string m_DHCPLeaseExpires;
  std::string m_AdapterType;
  bool m_CodeSiteSpeak = true;
  bool m_Excluded = false;
  std::string m_CHeckTCPIP_DNS1;
  std::string m_CHeckTCPIP_DNS2;
  bool m_CHeckTCPIP_DNSAuto = false;
  bool m_CHeckTCPIP_DHCP = false;
  int m_NdisIndex = NdisNotSearched;
  bool m_RegistryInfoLoaded = false;
  int m_InterfaceIndex = -1;
  std::uint32_t m_IpHelperIndex = 0;
};

}  // namespace velnari
