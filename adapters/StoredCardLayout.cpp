/*
 * Writes simulated network cards into the registry under the local machine hive, in the layout of
 * one TCP/IP family. LayOutStoredCards walks the cards in order and uses each index as the card's
 * position. It picks the service name through ServiceOf and hands the card to the family's writer
 * (Card2K, CardNT4 or Card9x). Every write goes through one TLayout, which keeps going after a
 * failed write and only remembers that one failed. Key numbers are derived from the position, so
 * reordering the cards moves them to other keys.
 */
#include "adapters/StoredCardLayout.h"

#include <cstdio>

namespace velnari {

namespace {

constexpr THive Machine = THive::LocalMachine;

// Zero-pads `number` to `width` digits, e.g. Numbered(3, 4) gives "0003". The widths used here are
// 4, 8 and 10, well inside the 16-byte buffer.
std::string Numbered(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

// An explicit service name always wins. Otherwise, for position 0: W2K derives GUID text from
// "card:<name>:0", NT4 gives "Card1", and Win9x gives "0000". The empty return after the switch is
// only reached for a family outside the three.
std::string ServiceOf(const TSimCard& card, TTcpipFamily family, int position) {
  if (!card.ServiceName.empty()) return card.ServiceName;
  switch (family) {
    case TTcpipFamily::W2K: return StableGuidText("card:" + card.Name + ":" + std::to_string(position));
    case TTcpipFamily::NT4: return "Card" + std::to_string(position + 1);
    case TTcpipFamily::Win9x: return Numbered(position, 4);
  }
  return {};
}

// The separator goes only between servers: {"a", "b"} with "," gives "a,b", and an empty list
// gives "".
std::string Joined(const std::vector<std::string>& servers, const std::string& separator) {
  std::string text;
  for (const std::string& server : servers) text += (text.empty() ? "" : separator) + server;
  return text;
}

// An empty gateway becomes an empty multi-string rather than one holding an empty entry.
TRegValue MultiOrEmpty(const std::string& address) {
  return address.empty() ? TRegValue::MultiString({}) : TRegValue::MultiString({address});
}

class TLayout {
 public:
  explicit TLayout(TRegistryStore& registry) : m_Registry(registry) {}
  void Put(const std::string& key, const std::string& name, const TRegValue& value) {
    // The &= lets every later write still run after a failure, while Ok() stays false for the
    // whole layout.
    m_Ok &= m_Registry.WriteValue(Machine, key, name, value);
  }
  void Key(const std::string& key) { m_Ok &= m_Registry.CreateKey(Machine, key); }
  bool Ok() const { return m_Ok; }

 private:
  TRegistryStore& m_Registry;
  bool m_Ok = true;
};

void Card2K(TLayout& out, const TSimCard& card, const std::string& service, int position) {
  // W2K card entries are numbered from position + 2, so the first card lands under "...\2"; NT4
  // numbers them from position + 1.
  const std::string entry = std::string(tcpip_keys::NetworkCards) + "\\" + std::to_string(position + 2);
  out.Put(entry, "Description", TRegValue::String(card.Name));
  // Keeps the first 8 characters; a shorter name is kept whole.
  out.Put(entry, "ProductName", TRegValue::String(card.Name.substr(0, 8)));
  out.Put(entry, "ServiceName", TRegValue::String(service));
  const std::string key = std::string(tcpip_keys::Interfaces2K) + service;
  out.Put(key, "EnableDHCP", TRegValue::Dword(card.Dhcp ? 1 : 0));
  out.Put(key, "IPAddress", TRegValue::MultiString({card.Dhcp || card.Address.empty() ? "0.0.0.0" : card.Address}));
  out.Put(key, "SubNetMask", TRegValue::MultiString({card.Dhcp || card.Mask.empty() ? "0.0.0.0" : card.Mask}));
  out.Put(key, "DefaultGateway", MultiOrEmpty(card.Gateway));
  // Name servers are comma-joined per interface here, while NT4 joins them with spaces into the
  // machine-wide parameters.
  out.Put(key, "NameServer", TRegValue::String(Joined(card.Dns, ",")));
  out.Put(key, "Hostname", TRegValue::String(card.HostName));
  out.Put(key, "Domain", TRegValue::String(card.Domain));
}

void CardNT4(TLayout& out, const TSimCard& card, const std::string& service, int position) {
  const std::string number = std::to_string(position + 1);
  const std::string entry = std::string(tcpip_keys::NetworkCards) + "\\" + number;
  out.Put(entry, "Description", TRegValue::String(card.Name));
  out.Put(entry, "Manufacturer", TRegValue::String("Simulated"));
  out.Put(entry, "Title", TRegValue::String("[" + number + "] " + card.Name));
  out.Put(entry, "ProductName", TRegValue::String(card.Name.substr(0, 8)));
  out.Put(entry, "ServiceName", TRegValue::String(service));
  const std::string key = std::string(tcpip_keys::ServicesRoot) + service + tcpip_keys::NT4CardSuffix;
  out.Put(key, "EnableDHCP", TRegValue::Dword(card.Dhcp ? 1 : 0));
  out.Put(key, "IPAddress", TRegValue::MultiString({card.Address.empty() ? "0.0.0.0" : card.Address}));
  out.Put(key, "SubNetMask", TRegValue::MultiString({card.Mask.empty() ? "0.0.0.0" : card.Mask}));
  out.Put(key, "DefaultGateway", MultiOrEmpty(card.Gateway));
  // The servers, host name and domain are the machine's, not the card's: the cards that know
  // them set them.
  if (!card.Dns.empty()) out.Put(tcpip_keys::TcpipParameters, "NameServer", TRegValue::String(Joined(card.Dns, " ")));
  // Each card that has a value writes the same machine-wide key, so the last such card in the list
  // wins.
  if (!card.HostName.empty()) out.Put(tcpip_keys::TcpipParameters, "Hostname", TRegValue::String(card.HostName));
  if (!card.Domain.empty()) out.Put(tcpip_keys::TcpipParameters, "Domain", TRegValue::String(card.Domain));
  // These two keys do not depend on the card; writing them again for each card repeats the same
  // values.
  out.Key("SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_NETDETECT\\0000");
  out.Put("SYSTEM\\CurrentControlSet\\Services\\DHCP", "Start", TRegValue::Dword(3));
}

void Card9x(TLayout& out, const TSimCard& card, const std::string& service, int position) {
  std::string device;
  if (card.Bus == "usb") {
    device = "enum\\usb\\VID_0000&PID_" + Numbered(position, 4) + "\\" + Numbered(position + 1, 10);
  } else if (card.Bus == "root") {
    device = "enum\\root\\Net\\" + Numbered(position, 4);
  } else {
    device = "enum\\PCI\\VEN_10EC&DEV_8139&SUBSYS_" + Numbered(position, 8) + "\\BUS_00&DEV_0" +
             std::to_string(position) + "&FUNC_00";
  }
  out.Put(device, "Class", TRegValue::String("Net"));
  out.Put(device, "HardwareID", TRegValue::String("SIM\\CARD_" + Numbered(position, 4)));
  out.Put(device, "Driver", TRegValue::String("Net\\" + Numbered(position, 4)));
  out.Put(device, "DeviceDesc", TRegValue::String(card.Name));
  // The same 4-digit number links the device's MSTCP binding to the Network9x entry, whose driver
  // points at the card's NetTrans service key.
  const std::string protocol = Numbered(position, 4);
  out.Put(device + "\\Bindings", "MSTCP\\" + protocol, TRegValue::String(""));
  out.Put(std::string(tcpip_keys::Network9x) + protocol, "Driver", TRegValue::String("NetTrans\\" + service));
  const std::string key = std::string(tcpip_keys::NetTrans9x) + service;
  out.Put(key, "IPAddress", TRegValue::String(card.Dhcp || card.Address.empty() ? "0.0.0.0" : card.Address));
  out.Put(key, "IPMask", TRegValue::String(card.Dhcp || card.Mask.empty() ? "0.0.0.0" : card.Mask));
  // Unlike the other two families, no gateway value at all is written when the card has none.
  if (!card.Gateway.empty()) out.Put(key, "DefaultGateway", TRegValue::String(card.Gateway));
  out.Put(key, "NodeType", TRegValue::String("1"));
  // EnableDNS and the joined servers go into the shared MSTCP key, so the last card with servers
  // decides them.
  if (!card.Dns.empty()) {
    out.Put(tcpip_keys::MSTCP9x, "EnableDNS", TRegValue::String("1"));
    out.Put(tcpip_keys::MSTCP9x, "NameServer", TRegValue::String(Joined(card.Dns, ",")));
  }
  if (!card.HostName.empty()) out.Put(tcpip_keys::MSTCP9x, "Hostname", TRegValue::String(card.HostName));
  if (!card.Domain.empty()) out.Put(tcpip_keys::MSTCP9x, "Domain", TRegValue::String(card.Domain));
}

}  // namespace

// With no cards nothing is written and the result is true.
bool LayOutStoredCards(TRegistryStore& registry, TTcpipFamily family, const std::vector<TSimCard>& cards) {
  TLayout out(registry);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const int position = static_cast<int>(i);
    const std::string service = ServiceOf(cards[i], family, position);
    switch (family) {
      case TTcpipFamily::W2K: Card2K(out, cards[i], service, position); break;
      case TTcpipFamily::NT4: CardNT4(out, cards[i], service, position); break;
      case TTcpipFamily::Win9x: Card9x(out, cards[i], service, position); break;
    }
  }
  return out.Ok();
}

}  // namespace velnari
