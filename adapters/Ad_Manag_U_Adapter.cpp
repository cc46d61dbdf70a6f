/*
 * Keeps one interface's record. FillFromRecord copies an IP Helper adapter record into it, works
 * out the link state from the interface table and, failing that, from echoes to its own address
 * and then its gateway, and reads its DNS servers. The stored card settings are reached through
 * the shared card list: FindIndiceCheckTCP finds the card once and caches its position, and
 * getinfo_CHeckTCPIP loads its DHCP and DNS values once. ResetRegistryInfo clears both caches, so
 * the next use searches and loads again. Trace lines go out only while the record's speak switch
 * is on.
 */
#include "adapters/Ad_Manag_U_Adapter.h"

#include <cstdio>

#include "adapters/Ad_Manag_CheckTCP.h"
#include "adapters/Ad_Manag_IpHlpApi.h"
#include "adapters/AdapterCommon.h"
#include "adapters/Ping.h"

namespace velnari {

// Codes without a name here fall to the default and come back as their decimal number, for example
// 99 gives "99".
std::string AdapterTypeName(std::uint32_t type) {
  switch (type) {
    case if_type::Other: return "Autre";
    case if_type::Ethernet: return "Ethernet";
    case if_type::TokenRing: return "Token Ring";
    case if_type::Fddi: return "FDDI";
    case if_type::Ppp: return "PPP";
    case if_type::Loopback: return "Loopback";
    case if_type::Slip: return "SLIP";
    default: return std::to_string(type);
  }
}

std::string MacText(const std::vector<std::uint8_t>& address) {
  std::string text;
  // Each byte becomes two upper-case hex digits, and a ':' goes before every pair but the first,
  // so bytes 0x00 0x1A 0xFF give "00:1A:FF"; an empty address gives the empty text.
  for (std::uint8_t byte : address) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    if (!text.empty()) text += ':';
    text += pair;
  }
  return text;
}

TAdapter::TAdapter(TAdapterServices& services) : m_Services(services) {}

std::string TAdapter::IPDefaultAdresse() const {
  return m_IPaddresseList.empty() ? std::string() : m_IPaddresseList.front();
}

void TAdapter::Note(const std::string& text) const {
  if (m_CodeSiteSpeak) Trace().SendMsg(text);
}

bool TAdapter::PingReply(const std::string& address) {
  TSpeakMethod method(m_CodeSiteSpeak, "TAdapter - PingReply");
  // Without an echo service there is nothing to send, so the address counts as silent.
  if (!m_Services.Icmp) {
    Note("Pas d'echo ICMP sur ce systeme");
    return false;
  }
  try {
    TPing ping(*m_Services.Icmp, m_Services.Loop);
    ping.SetAddress(address);
    const bool replied = ping.Ping() == 1;
    if (m_CodeSiteSpeak) Trace().SendMsg("Ping ", address, " : ", replied ? "reply" : "no reply");
    return replied;
  } catch (const EICMPException& error) {
    if (m_CodeSiteSpeak) Trace().SendException(error);
    return false;
  }
}

bool TAdapter::PingReplyGateway() { return PingReply(m_IPDefaultGateway); }

int TAdapter::FindIndiceCheckTCP() {
  // The search runs once. Its result, NdisNotFound included, is kept, so later calls return it
  // without asking the card list again until ResetRegistryInfo.
  if (m_NdisIndex == NdisNotSearched) {
    m_NdisIndex = m_Services.CheckTCP.FindIndice(m_Description, m_AdapterName, IPDefaultAdresse());
  }
  return m_NdisIndex;
}

void TAdapter::getinfo_CHeckTCPIP() {
  TSpeakMethod method(m_CodeSiteSpeak, "TAdapter - getinfo_CHeckTCPIP");
  if (m_RegistryInfoLoaded) {
    Note("Informations already found");
    return;
  }
  if (FindIndiceCheckTCP() != NdisNotFound) {
    m_Services.CheckTCP.getinfo_CHeckTCPIP(m_NdisIndex, m_CHeckTCPIP_DHCP, m_CHeckTCPIP_DNSAuto, m_CHeckTCPIP_DNS1,
                                           m_CHeckTCPIP_DNS2);
  }
  // Marked also when no card was found, so that the search is not repeated.
  m_RegistryInfoLoaded = true;
}

bool TAdapter::RegistreOk() { return FindIndiceCheckTCP() != NdisNotFound; }

bool TAdapter::CanEnableDHCPDNS() {
  TSpeakMethod method(m_CodeSiteSpeak, "TAdapter - CanEnableDHCPDNS");
  // A probe only: the card layer stays quiet while it runs.
  TCheckTCP& cards = m_Services.CheckTCP;
  // The switch is saved and put back, so the probe leaves the card layer as loud as it found it.
  const bool speaking = cards.Speak();
  cards.SetSpeak(false);
  const bool possible = RegistreOk();
  cards.SetSpeak(speaking);
  Note(possible ? "Reconfig Possible" : "Cannot Reconfig");
  return possible;
}

bool TAdapter::EnableDHCPandDNS() {
  TSpeakMethod method(m_CodeSiteSpeak, "TAdapter - EnableDHCPandDNS");
  if (FindIndiceCheckTCP() == NdisNotFound) {
    Note("Cannot Reconfig");
    return false;
  }
  Note("Reconfig Possible");
  // A rewrite that failed changes nothing: restarting the computer for it would only bring the
  // user back to the same page, so the failure is reported.
  return m_Services.CheckTCP.ReconfigTCPIP(m_NdisIndex);
}

void TAdapter::ResetRegistryInfo() {
  m_NdisIndex = NdisNotSearched;
  m_RegistryInfoLoaded = false;
}

void TAdapter::FillFromRecord(const TIpAdapterInfo& record, const TInterfaceTable* table) {
  TSpeakMethod method(m_CodeSiteSpeak, "TAdapter - FillFromRecord");
  // Both names start as the trimmed description. Description is the one the rename rules later
  // change, and AdapterName keeps what was read.
  m_AdapterName = TrimText(record.Description);
  m_Description = m_AdapterName;
  m_GUID = record.AdapterName;
  m_AdrMac = MacText(record.Address);
  m_AdapterType = AdapterTypeName(record.Type);
  m_IpHelperIndex = record.Index;
  m_IPaddresseList.clear();
  for (const TIpAddrString& address : record.IpAddressList) m_IPaddresseList.push_back(TrimText(address.IpAddress));
  // The mask is that of the first address, the one IPDefaultAdresse returns.
  m_Mask = record.IpAddressList.empty() ? std::string() : TrimText(record.IpAddressList.front().IpMask);
  m_IPDefaultGateway = record.GatewayList.empty() ? std::string() : TrimText(record.GatewayList.front().IpAddress);
  m_DHCPactif = record.DhcpEnabled == 1;
  m_DHCPLeaseObtained = std::to_string(record.LeaseObtained);
  m_DHCPLeaseExpires = std::to_string(record.LeaseExpires);
  m_DHCPServerIP = TrimText(record.DhcpServer.IpAddress);
  if (m_CodeSiteSpeak) {
    Trace().SendMsg("Adapter : ", m_Description, " GUID = ", m_GUID, " IP = ", IPDefaultAdresse(), " Gateway = ",
                    m_IPDefaultGateway);
  }

  m_InterfaceIndex = InterfaceIndexOfGuid(table, m_GUID);
  m_Connected = InterfaceLinkState(m_Services.IpHlp, table, m_GUID);
  // When the interface table does not report the link up, an echo reply from the interface's own
  // address, or else from its gateway when one is known, still marks it connected.
  if (!m_Connected) {
    if (PingReply(IPDefaultAdresse())) {
      m_Connected = true;
      Note("Interface Connected because Self Ping Reply");
    } else if (!m_IPDefaultGateway.empty() && PingReplyGateway()) {
      m_Connected = true;
      Note("Interface Connected because Gateway Ping Reply.");
    } else {
      Note("Interface NOT Connected All Ping Reply =>not respond.");
    }
  }

  // Without DNS support, DNS1 and DNS2 keep whatever they held before this fill.
  if (m_Services.IpHlp.DnsSupported()) {
    ReadAdapterDns(m_Services.IpHlp, m_IpHelperIndex, m_DNS1, m_DNS2);
  } else {
    Note("Procedure_DNS_Supported = FALSE => cannot get Infos AdapterRezo");
  }
}

}  // namespace velnari
