/*
 * Reads and writes the TCP/IP settings of network cards in the local-machine registry, with one
 * code path per system family, the family coming from TcpipFamilyOf. EnumNDIDevice fills m_Devices
 * with each card's display name and the service name that keys its settings; GetTCPIP_ConfigLan
 * then fills one device's addresses, gateway and DNS servers, and SetTCPIP_ConfigLan writes them
 * back. The reader also keeps the host name and domain (and on 9x the LMHost file) in members that
 * the writer puts back, so a card must be read before it is written. Addresses travel as four text
 * parts through ParseIP and UnparseIP.
 */
#include "adapters/Ad_Manag_TCPIP_Config.h"

#include <charconv>
#include <optional>

#include "adapters/AdapterCommon.h"
#include "support/Brkapart.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

constexpr THive Machine = THive::LocalMachine;

// One address as a one-item list value, the form in which the NT family stores addresses.
TRegValue MultiOf(const TIPParts& parts) { return TRegValue::MultiString({UnparseIP(parts)}); }

// The stored gateway: nothing when it is unset, so the system does not route through 0.0.0.0.
TRegValue GatewayMulti(const TIPParts& gateway) {
  if (IsUnsetIP(gateway)) return TRegValue::MultiString({});
  return MultiOf(gateway);
}

// DNS 2 is written only when it names a server.
bool HasServer(const TIPParts& parts) { return !IsUnsetIP(parts); }

// The stored server list: DNS 1, then DNS 2 when it names a server.
std::string StoredServers(const TNdisDevice& device, const char* separator) {
  std::string servers = UnparseIP(device.DNS1);
  if (HasServer(device.DNS2)) servers += separator + UnparseIP(device.DNS2);
  return servers;
}

}  // namespace

TTcpipFamily TcpipFamilyOf(const TOSVersionInfo& version) {
  // Any platform other than NT is handled as 9x; NT below major version 5 is NT4, and 5 and above
  // use the 2000 layout.
  if (version.PlatformId != TOSVersionInfo::PlatformWin32NT) return TTcpipFamily::Win9x;
  if (version.MajorVersion < 5) return TTcpipFamily::NT4;
  return TTcpipFamily::W2K;
}

TIPParts ParseIP(const std::string& text) {
  TIPParts parts;
  const std::string address = TrimText(text);
  // A blank text gives four zero parts rather than four empty ones.
  if (address.empty()) return {"0", "0", "0", "0"};
  TBrkApart splitter;
  splitter.SetBaseString(address);
  splitter.SetBreakString(".");
  splitter.SetAllowEmptyString(true);
  splitter.BreakApart();
  const auto& pieces = splitter.StringList();
  // Each piece is cut to three characters, and pieces past the fourth are ignored.
  for (std::size_t i = 0; i < parts.size() && i < pieces.size(); ++i) parts[i] = pieces[i].substr(0, 3);
  return parts;
}

std::string UnparseIP(const TIPParts& parts) {
  return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
}

bool IsUnsetIP(const TIPParts& parts) {
  if (UnparseIP(parts) == "0.0.0.0") return true;
  for (const std::string& part : parts) {
    if (part.empty()) return true;
  }
  return false;
}

TIPConf::TIPConf(TRegistryStore& registry, TTcpipFamily family) : m_Registry(registry), m_Family(family) {}

std::string TIPConf::ReadText(const std::string& key, const std::string& name) {
  // A missing value reads as empty; a DWORD becomes its decimal text and a binary value the empty
  // text.
  const std::optional<TRegValue> value = m_Registry.ReadValue(Machine, key, name);
  if (!value) return {};
  switch (value->Type) {
    case TRegValueType::String:
    case TRegValueType::ExpandString: return value->Text;
    // A list value is read as its first item, the one address the program works with.
    case TRegValueType::MultiString: return value->Items.empty() ? std::string() : value->Items.front();
    case TRegValueType::DWord: return std::to_string(value->DWord);
    case TRegValueType::Binary: return {};
  }
  return {};
}

std::uint32_t TIPConf::ReadNumber(const std::string& key, const std::string& name) {
  const std::optional<TRegValue> value = m_Registry.ReadValue(Machine, key, name);
  if (!value) return 0;
  if (value->Type == TRegValueType::DWord) return value->DWord;
  // A value stored as text is read again through ReadText and parsed as decimal. from_chars stops
  // at the first non-digit, so "12abc" gives 12, while text without leading digits or out of range
  // leaves 0.
  const std::string text = TrimText(ReadText(key, name));
  std::uint32_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

bool TIPConf::Write(const std::string& key, const std::string& name, const TRegValue& value) {
  if (m_Registry.WriteValue(Machine, key, name, value)) return true;
  // A failure is traced only when m_Speak is on; the false return is what the setters fold into
  // their result.
  if (m_Speak) Trace().SendError("Erreur ecriture registre : ", key, "\\", name);
  return false;
}

bool TIPConf::Remove(const std::string& key, const std::string& name) {
  // A value that is not there is as good as deleted.
  if (!m_Registry.ReadValue(Machine, key, name)) return true;
  return m_Registry.DeleteValue(Machine, key, name);
}

void TIPConf::ReadDnsList(const std::string& text, TNdisDevice& device) {
  TBrkApart splitter;
  splitter.SetBaseString(text);
  splitter.SetBreakString(m_Family == TTcpipFamily::NT4 ? " " : ",");
  splitter.BreakApart();
  std::vector<std::string> servers;
  for (const std::string& piece : splitter.StringList()) {
    // Stored lists are not always clean: accept either separator and stray blanks.
    TBrkApart again;
    again.SetBaseString(piece);
    again.SetBreakString(m_Family == TTcpipFamily::NT4 ? "," : " ");
    again.BreakApart();
    for (const std::string& server : again.StringList()) {
      if (!TrimText(server).empty()) servers.push_back(TrimText(server));
    }
  }
  // Fewer than two servers leave DNS2, or both, as zeros, through ParseIP of the empty text.
  device.DNS1 = ParseIP(servers.size() > 0 ? servers[0] : "");
  device.DNS2 = ParseIP(servers.size() > 1 ? servers[1] : "");
}

// ---- dispatch ----

bool TIPConf::EnumNDIDevice() {
  // The variant comes from m_Family, fixed at construction; the final false is reached only for a
  // value outside the three families.
  switch (m_Family) {
    case TTcpipFamily::Win9x: return EnumNDIDevice9x();
    case TTcpipFamily::NT4: return EnumNDIDeviceNT4();
    case TTcpipFamily::W2K: return EnumNDIDevice2K();
  }
  return false;
}

bool TIPConf::GetTCPIP_ConfigLan(TNdisDevice& device) {
  switch (m_Family) {
    case TTcpipFamily::Win9x: return GetTCPIP_ConfigLan9x(device);
    case TTcpipFamily::NT4: return GetTCPIP_ConfigLanNT4(device);
    case TTcpipFamily::W2K: return GetTCPIP_ConfigLan2K(device);
  }
  return false;
}

bool TIPConf::SetTCPIP_ConfigLan(const TNdisDevice& device) {
  switch (m_Family) {
    case TTcpipFamily::Win9x: return SetTCPIP_ConfigLan9x(device);
    case TTcpipFamily::NT4: return SetTCPIP_ConfigLanNT4(device);
    case TTcpipFamily::W2K: return SetTCPIP_ConfigLan2K(device);
  }
  return false;
}

// ---- the NT family ----

void TIPConf::ListNetworkCards(std::initializer_list<const char*> described) {
  // Replaces the whole list. A card subkey without a Description value is skipped, and the names
  // in `described` are read only for the trace.
  m_Devices.clear();
  for (const std::string& card : m_Registry.SubKeyNames(Machine, tcpip_keys::NetworkCards)) {
    const std::string key = std::string(tcpip_keys::NetworkCards) + "\\" + card;
    if (!m_Registry.ReadValue(Machine, key, "Description")) continue;
    TNdisDevice device;
    device.Name = ReadText(key, "Description");
    device.ServiceName = ReadText(key, "ServiceName");
    if (m_Speak) {
      std::string details;
      for (const char* name : described) details += " / " + ReadText(key, name);
      Trace().SendMsg("Carte : ", device.Name, details, " / ", device.ServiceName);
    }
    m_Devices.push_back(std::move(device));
  }
}

bool TIPConf::WriteAddressingNT(const std::string& key, const TNdisDevice& device) {
  // Every write is attempted even after one fails; &= gathers them into one result, a pattern the
  // setters below share.
  bool ok = Write(key, "EnableDHCP", TRegValue::Dword(device.DHCP ? 1 : 0));
  // In DHCP mode the stored address and mask are cleared, so that none is used before a lease.
  ok &= Write(key, "IPAddress", device.DHCP ? TRegValue::MultiString({"0.0.0.0"}) : MultiOf(device.IPAddress));
  ok &= Write(key, "SubNetMask", device.DHCP ? TRegValue::MultiString({"0.0.0.0"}) : MultiOf(device.SubnetMask));
  return ok;
}

// ---- 2000 / XP ----

bool TIPConf::EnumNDIDevice2K() {
  TSpeakMethod method(m_Speak, "TIPConf - EnumNDIDevice2K");
  ListNetworkCards({"ProductName"});
  // Netopia cards are appended after the listed ones, so they never shift the positions of the
  // others.
  if (m_bUSBNetopia) AddNetopia2K();
  return !m_Devices.empty();
}

void TIPConf::AddNetopia2K() {
  const std::string root = "SYSTEM\\CurrentControlSet\\Enum\\SW_NETOPIA\\NET_NET";
  for (const std::string& instance : m_Registry.SubKeyNames(Machine, root)) {
    const std::string key = root + "\\" + instance;
    // Only instances whose class is NET, compared without case, are taken.
    if (!SameText(ReadText(key, "class"), "NET")) continue;
    // The driver value is the class GUID and the instance, "{...}\0003"; the instance's key in
    // the class tree holds the card's own GUID, which keys its TCP/IP settings.
    const std::string driver = ReadText(key, "Driver");
    const auto slash = driver.rfind('\\');
    if (slash == std::string::npos) continue;
    const std::string classKey = "SYSTEM\\CurrentControlSet\\Control\\Class\\" + driver.substr(0, slash) + "\\" +
                                 driver.substr(slash + 1);
    TNdisDevice device;
    device.Name = ReadText(key, "DeviceDesc");
    device.ServiceName = ReadText(classKey, "NetCfgInstanceId");
    if (m_Speak) Trace().SendMsg("Carte Netopia : ", device.Name, " / ", ReadText(key, "Mfg"), " / ", device.ServiceName);
    // An instance whose class key gives no NetCfgInstanceId is left out, since no settings key
    // could be built for it.
    if (!device.ServiceName.empty()) m_Devices.push_back(std::move(device));
  }
}

bool TIPConf::GetTCPIP_ConfigLan2K(TNdisDevice& device) {
  TSpeakMethod method(m_Speak, "TIPConf - GetTCPIP_ConfigLan2K");
  const std::string key = std::string(tcpip_keys::Interfaces2K) + device.ServiceName;
  // An empty service name or a missing key resets the addresses and DNS to zeros and returns
  // false, leaving DHCP as it was.
  if (device.ServiceName.empty() || !m_Registry.KeyExists(Machine, key)) {
    device.IPAddress = device.SubnetMask = device.Gateway = ParseIP("0.0.0.0");
    device.DNS1 = device.DNS2 = ParseIP("0.0.0.0");
    device.DNSAuto = false;
    if (m_Speak) Trace().SendError("Erreur lecture registre des DNS => DNS set to 0.0.0.0 and DNSdyn=false");
    return false;
  }
  device.DHCP = ReadNumber(key, "EnableDHCP") != 0;
  // With DHCP on, the stored address and mask are ignored and read as zeros; the gateway is read
  // either way.
  if (device.DHCP) {
    device.IPAddress = device.SubnetMask = ParseIP("0.0.0.0");
  } else {
    device.IPAddress = ParseIP(ReadText(key, "IPAddress"));
    device.SubnetMask = ParseIP(ReadText(key, "SubNetMask"));
  }
  device.Gateway = ParseIP(ReadText(key, "defaultgateway"));
  const std::string servers = TrimText(ReadText(key, "NameServer"));
  // An empty NameServer value means automatic DNS, and DNS1 and DNS2 then come out as zeros.
  device.DNSAuto = servers.empty();
  ReadDnsList(servers, device);
  // Host name and domain go into members, not into the device: the last card read supplies them to
  // the next write.
  m_HostName = ReadText(key, "Hostname");
  m_Domain = ReadText(key, "Domain");
  return true;
}

bool TIPConf::SetTCPIP_ConfigLan2K(const TNdisDevice& device) {
  TSpeakMethod method(m_Speak, "TIPConf - SetTCPIP_ConfigLan2K");
  const std::string key = std::string(tcpip_keys::Interfaces2K) + device.ServiceName;
  if (device.ServiceName.empty() || !m_Registry.KeyExists(Machine, key)) {
    if (m_Speak) Trace().SendError("Erreur Ouverture base de registre");
    return false;
  }
  bool ok = WriteAddressingNT(key, device);
  // NameServer is first cleared, then written again with the servers when DNS is not automatic; a
  // failure of either write makes the result false.
  ok &= Write(key, "NameServer", TRegValue::String(""));
  ok &= Write(key, "Defaultgateway", GatewayMulti(device.Gateway));
  ok &= Write(key, "Hostname", TRegValue::String(m_HostName));
  ok &= Write(key, "Domain", TRegValue::String(m_Domain));
  if (!device.DNSAuto) ok &= Write(key, "NameServer", TRegValue::String(StoredServers(device, ",")));
  return ok;
}

// ---- NT4 ----

bool TIPConf::EnumNDIDeviceNT4() {
  TSpeakMethod method(m_Speak, "TIPConf - EnumNDIDeviceNT4");
  ListNetworkCards({"Manufacturer", "Title", "ProductName"});
  return !m_Devices.empty();
}

bool TIPConf::GetTCPIP_ConfigLanNT4(TNdisDevice& device) {
  TSpeakMethod method(m_Speak, "TIPConf - GetTCPIP_ConfigLanNT4");
  const std::string key = std::string(tcpip_keys::ServicesRoot) + device.ServiceName + tcpip_keys::NT4CardSuffix;
  bool ok = true;
  // DNS, host name and domain live in the shared TCP/IP parameters, so they are still read when
  // the card's own key is missing; only the result turns false.
  if (device.ServiceName.empty() || !m_Registry.KeyExists(Machine, key)) {
    device.IPAddress = device.SubnetMask = device.Gateway = ParseIP("0.0.0.0");
    if (m_Speak) Trace().SendError("Erreur lecture registre : ", key);
    ok = false;
  } else {
    // Unlike the 2000 reader, address and mask are read even with DHCP on.
    device.DHCP = ReadNumber(key, "EnableDHCP") != 0;
    device.IPAddress = ParseIP(ReadText(key, "IPAddress"));
    device.SubnetMask = ParseIP(ReadText(key, "SubNetMask"));
    device.Gateway = ParseIP(ReadText(key, "defaultgateway"));
  }
  const std::string servers = TrimText(ReadText(tcpip_keys::TcpipParameters, "NameServer"));
  // On NT4 an empty list reads as no server and no automatic DNS.
  device.DNSAuto = false;
  ReadDnsList(servers, device);
  m_HostName = ReadText(tcpip_keys::TcpipParameters, "Hostname");
  m_Domain = ReadText(tcpip_keys::TcpipParameters, "Domain");
  return ok;
}

bool TIPConf::SetTCPIP_ConfigLanNT4(const TNdisDevice& device) {
  TSpeakMethod method(m_Speak, "TIPConf - SetTCPIP_ConfigLanNT4");
  const std::string key = std::string(tcpip_keys::ServicesRoot) + device.ServiceName + tcpip_keys::NT4CardSuffix;
  if (device.ServiceName.empty() || !m_Registry.KeyExists(Machine, key)) {
    if (m_Speak) Trace().SendError("Erreur Ouverture base de registre");
    return false;
  }
  bool ok = true;
  if (device.DHCP) {
    // The network detection and the DHCP client service must run at the next start for the
    // card to ask for its address.
    const std::string detect = "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_NETDETECT\\0000";
    // Each of these keys is changed only when present; a missing one is only warned about and does
    // not turn the result false.
    if (m_Registry.KeyExists(Machine, detect)) {
      ok &= Write(detect, "StatusFlags", TRegValue::Dword(8));
      ok &= Write(detect + "\\Control", "ActiveService", TRegValue::String("NetDetect"));
    } else if (m_Speak) {
      Trace().SendWarning("Erreur Ouverture base de registre : ", detect);
    }
    const std::string dhcpService = "SYSTEM\\CurrentControlSet\\Services\\DHCP";
    if (m_Registry.KeyExists(Machine, dhcpService)) {
      ok &= Write(dhcpService, "Start", TRegValue::Dword(2));
      if (m_Speak) Trace().SendMsg("DHCP Service = Automatic Mode");
    } else if (m_Speak) {
      Trace().SendWarning("Erreur Ouverture base de registre : ", dhcpService);
    }
  }
  ok &= WriteAddressingNT(key, device);
  ok &= Write(key, "DefaultGateway", GatewayMulti(device.Gateway));
  ok &= Write(tcpip_keys::TcpipParameters, "Hostname", TRegValue::String(m_HostName));
  ok &= Write(tcpip_keys::TcpipParameters, "Domain", TRegValue::String(m_Domain));
  // NT4 separates the servers with a blank.
  const std::string servers = device.DNSAuto ? std::string() : StoredServers(device, " ");
  // Automatic DNS writes an empty list, which the reader takes as no server.
  ok &= Write(tcpip_keys::TcpipParameters, "NameServer", TRegValue::String(servers));
  return ok;
}

// ---- 9x / Me ----

void TIPConf::Add9xInstance(const std::string& instanceKey, bool st530) {
  // A ST530 instance is recognised by its CRGuid only on the walk that asks for ST530; any other
  // instance must have class Net.
  const bool isST530 = st530 && SameText(ReadText(instanceKey, "CRGuid"), tcpip_keys::ST530Guid);
  if (!isST530 && !SameText(ReadText(instanceKey, "class"), "Net")) return;
  // The card's bindings name its protocol instances; the TCP/IP one's driver is the NetTrans
  // entry that holds the card's settings.
  for (const std::string& binding : m_Registry.ValueNames(Machine, instanceKey + "\\Bindings")) {
    const auto slash = binding.find('\\');
    // Binding names read MSTCP\<instance>; only those lead to a protocol key, whose Driver value
    // holds the NetTrans entry name after its last backslash.
    if (slash == std::string::npos || !SameText(binding.substr(0, slash), "MSTCP")) continue;
    const std::string protocol = std::string(tcpip_keys::Network9x) + binding.substr(slash + 1);
    const std::string driver = ReadText(protocol, "Driver");
    const auto driverSlash = driver.rfind('\\');
    if (driverSlash == std::string::npos) continue;
    TNdisDevice device;
    device.Name = ReadText(instanceKey, "DeviceDesc");
    device.ServiceName = driver.substr(driverSlash + 1);
    if (m_Speak) {
      Trace().SendMsg("Carte : ", device.Name, " / ", ReadText(instanceKey, "HardwareID"), " / NetTrans\\",
                      device.ServiceName, isST530 ? " (ST530)" : "");
    }
    m_Devices.push_back(std::move(device));
    // Only the first usable TCP/IP binding makes a device, so a card with several bindings is
    // listed once.
    return;
  }
}

void TIPConf::Walk9xRoot(const std::string& root, bool st530) {
  // Devices sit one or two levels below their bus: "enum\PCI\<device>\<instance>", but
  // "enum\root\Net\<instance>".
  for (const std::string& child : m_Registry.SubKeyNames(Machine, root)) {
    const std::string childKey = root + "\\" + child;
    // A child that carries class or CRGuid is itself an instance; otherwise each of its subkeys is
    // tried as one.
    if (m_Registry.ReadValue(Machine, childKey, "class") || m_Registry.ReadValue(Machine, childKey, "CRGuid")) {
      Add9xInstance(childKey, st530);
      continue;
    }
    for (const std::string& instance : m_Registry.SubKeyNames(Machine, childKey)) {
      Add9xInstance(childKey + "\\" + instance, st530);
    }
  }
}

bool TIPConf::EnumNDIDevice9x() {
  TSpeakMethod method(m_Speak, "TIPConf - EnumNDIDevice9x");
  // The buses are walked in a fixed order, which sets the positions of the cards in the list; each
  // is walked only when its flag is set.
  m_Devices.clear();
  if (m_bPCI) Walk9xRoot("enum\\PCI", false);
  if (m_bISA) Walk9xRoot("enum\\ISAPNP", false);
  if (m_bPCMCIA) Walk9xRoot("enum\\PCMCIA", false);
  if (m_bUSBNetopia) Walk9xRoot("enum\\SW_Netopia", false);
  if (m_bUSBST530) Walk9xRoot("enum\\ALCACR", true);
  if (m_bUSB) Walk9xRoot("enum\\usb", false);
  if (m_bLogic) Walk9xRoot("enum\\root\\Net", false);
  return !m_Devices.empty();
}

bool TIPConf::GetTCPIP_ConfigLan9x(TNdisDevice& device) {
  TSpeakMethod method(m_Speak, "TIPConf - GetTCPIP_ConfigLan9x");
  const std::string key = std::string(tcpip_keys::NetTrans9x) + device.ServiceName;
  bool ok = true;
  // A missing NetTrans key zeroes address, mask and gateway and clears DHCP, but DNS is still read
  // from the shared MSTCP key.
  if (device.ServiceName.empty() || !m_Registry.KeyExists(Machine, key)) {
    device.IPAddress = device.SubnetMask = device.Gateway = ParseIP("0.0.0.0");
    device.DHCP = false;
    if (m_Speak) Trace().SendError("Erreur lecture registre : ", key);
    ok = false;
  } else {
    device.IPAddress = ParseIP(ReadText(key, "IPAddress"));
    device.SubnetMask = ParseIP(ReadText(key, "IPMask"));
    device.Gateway = ParseIP(ReadText(key, "DefaultGateway"));
    // These systems store no DHCP switch: an unset address is what asks for one.
    device.DHCP = UnparseIP(device.IPAddress) == "0.0.0.0";
  }
  // Without the MSTCP key, DNS reads as zeros and not automatic, and the host name, domain and
  // LMHost file keep their earlier values.
  if (!m_Registry.KeyExists(Machine, tcpip_keys::MSTCP9x)) {
    device.DNS1 = device.DNS2 = ParseIP("0.0.0.0");
    device.DNSAuto = false;
    return ok;
  }
  // EnableDNS "1" means a fixed server list; any other value, or none at all, means automatic DNS.
  device.DNSAuto = TrimText(ReadText(tcpip_keys::MSTCP9x, "EnableDNS")) != "1";
  ReadDnsList(TrimText(ReadText(tcpip_keys::MSTCP9x, "NameServer")), device);
  m_Domain = ReadText(tcpip_keys::MSTCP9x, "Domain");
  m_HostName = ReadText(tcpip_keys::MSTCP9x, "Hostname");
  m_LMHostFile = ReadText(tcpip_keys::MSTCP9x, "LMHostFile");
  return ok;
}

bool TIPConf::SetTCPIP_ConfigLan9x(const TNdisDevice& device) {
  TSpeakMethod method(m_Speak, "TIPConf - SetTCPIP_ConfigLan9x");
  const std::string key = std::string(tcpip_keys::NetTrans9x) + device.ServiceName;
  if (device.ServiceName.empty() || !m_Registry.KeyExists(Machine, key)) {
    if (m_Speak) Trace().SendError("Erreur Ouverture base de registre");
    return false;
  }
  bool ok = true;
  ok &= Write(key, "IPAddress", TRegValue::String(device.DHCP ? "0.0.0.0" : UnparseIP(device.IPAddress)));
  ok &= Write(key, "IPMask", TRegValue::String(device.DHCP ? "0.0.0.0" : UnparseIP(device.SubnetMask)));
  if (IsUnsetIP(device.Gateway)) {
    ok &= Remove(key, "DefaultGateway");
  } else {
    ok &= Write(key, "DefaultGateway", TRegValue::String(UnparseIP(device.Gateway)));
  }
  ok &= Write(key, "NodeType", TRegValue::String("1"));
  const std::string mstcp = tcpip_keys::MSTCP9x;
  if (device.DNSAuto) {
    ok &= Write(mstcp, "EnableDNS", TRegValue::String("0"));
    ok &= Write(mstcp, "NameServer", TRegValue::String(""));
  } else {
    ok &= Write(mstcp, "EnableDNS", TRegValue::String("1"));
    // An unset DNS1 drops the whole list, DNS2 included, and the value is then removed rather than
    // written empty.
    const std::string servers = IsUnsetIP(device.DNS1) ? std::string() : StoredServers(device, ",");
    ok &= servers.empty() ? Remove(mstcp, "NameServer") : Write(mstcp, "NameServer", TRegValue::String(servers));
  }
  // Domain, host name and LMHost file come from the last read; an empty one is removed instead of
  // written as an empty text.
  const std::pair<const char*, const std::string*> known[] = {
      {"Domain", &m_Domain}, {"Hostname", &m_HostName}, {"LMHostFile", &m_LMHostFile}};
  for (const auto& [name, value] : known) {
    ok &= value->empty() ? Remove(mstcp, name) : Write(mstcp, name, TRegValue::String(*value));
  }
  return ok;
}

}  // namespace velnari
