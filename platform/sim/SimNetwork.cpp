/*
 * Builds a simulated network from fixture text and answers IP Helper and ICMP echo calls from that
 * shared state. Parse walks the text line by line and tracks the current section. Each "key =
 * value" goes through ApplyKey to the last adapter or card a section header appended, and Complete
 * then fills in indexes, GUIDs, interface names and the leased addresses. TSimIpHelper and
 * TSimIcmpService hold the same shared_ptr to the state, so a release or renew changes what later
 * adapter queries and echoes see. Echo, release and renew requests append to the logs the tests
 * read.
 */
#include "platform/sim/SimNetwork.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/AsciiText.h"

namespace velnari {

namespace {

// The value is lowered first, so "Yes" or "DOWN" are accepted too; an unknown word returns false
// and leaves flag as it was.
bool ParseFlag(const std::string& value, bool& flag) {
  const std::string word = AsciiLowerText(value);
  if (word == "yes" || word == "true" || word == "1" || word == "up") {
    flag = true;
    return true;
  }
  if (word == "no" || word == "false" || word == "0" || word == "down") {
    flag = false;
    return true;
  }
  return false;
}

// The whole value must be a number: "12x" fails because ptr stops before end, an empty value fails
// with an error code, and "-1" fails for an unsigned field.
template <class T>
bool ParseNumber(const std::string& value, T& number) {
  const char* end = value.data() + value.size();
  const auto result = std::from_chars(value.data(), end, number);
  return result.ec == std::errc() && result.ptr == end;
}

// Only checks the dotted form; the parsed value is discarded because the fixture structures keep
// addresses as text.
bool ParseDotted(const std::string& value) {
  TIPv4 ignored = 0;
  return ParseIPv4(value, ignored);
}

// "ADDR MASK" or "ADDR" (mask 255.255.255.0).
bool ParseAddress(const std::string& value, TIpAddrString& address) {
  std::istringstream words(value);
  std::string ip;
  std::string mask;
  std::string extra;
  words >> ip >> mask >> extra;
  if (!extra.empty() || !ParseDotted(ip)) return false;
  if (mask.empty()) mask = "255.255.255.0";
  if (!ParseDotted(mask)) return false;
  address = {ip, mask};
  return true;
}

// Reads exactly two hex digits per byte with single colons between them: "00:0C:29:12:34:56" gives
// six bytes, "0:0C" fails, and an empty value leaves no address.
bool ParseMac(const std::string& value, std::vector<std::uint8_t>& mac) {
  mac.clear();
  if (value.empty()) return true;
  std::size_t at = 0;
  while (at < value.size()) {
    // A lone last digit such as "00:1" fails here.
    if (at + 2 > value.size()) return false;
    unsigned byte = 0;
    const auto result = std::from_chars(value.data() + at, value.data() + at + 2, byte, 16);
    if (result.ec != std::errc() || result.ptr != value.data() + at + 2) return false;
    mac.push_back(static_cast<std::uint8_t>(byte));
    at += 2;
    if (at < value.size() && value[at++] != ':') return false;
    // Checked after each push, so a ninth byte fails the whole value.
    if (mac.size() > 8) return false;
  }
  return true;
}

// Applies one "key = value" of an adapter; false when the key is unknown or the value bad.
bool ApplyAdapterKey(TSimAdapter& adapter, const std::string& key, const std::string& value) {
  // The local address is shared by "address" and "renew_address". Text keys accept any value,
  // repeatable keys append, and a key whose value fails to parse returns false so that Parse
  // stops.
  TIpAdapterInfo& info = adapter.Info;
  TIpAddrString address;
  if (key == "description") info.Description = value;
  else if (key == "guid") info.AdapterName = value;
  else if (key == "index") return ParseNumber(value, info.Index);
  else if (key == "mac") return ParseMac(value, info.Address);
  else if (key == "type") return ParseNumber(value, info.Type);
  else if (key == "dhcp") {
    bool on = false;
    if (!ParseFlag(value, on)) return false;
    info.DhcpEnabled = on ? 1 : 0;
  } else if (key == "address") {
    if (!ParseAddress(value, address)) return false;
    info.IpAddressList.push_back(address);
  } else if (key == "gateway") {
    if (!ParseDotted(value)) return false;
    // Gateways and the DHCP server are stored with an all-ones mask, since each names a single
    // host.
    info.GatewayList.push_back({value, "255.255.255.255"});
  } else if (key == "dhcp_server") {
    if (!ParseDotted(value)) return false;
    info.DhcpServer = {value, "255.255.255.255"};
  } else if (key == "lease_obtained") return ParseNumber(value, info.LeaseObtained);
  else if (key == "lease_expires") return ParseNumber(value, info.LeaseExpires);
  else if (key == "dns") {
    if (!ParseDotted(value)) return false;
    adapter.Dns.push_back(value);
  } else if (key == "link") return ParseFlag(value, adapter.LinkUp);
  else if (key == "in_interface_table") return ParseFlag(value, adapter.InInterfaceTable);
  else if (key == "interface_name") adapter.InterfaceName = value;
  else if (key == "self_echo") return ParseFlag(value, adapter.SelfEcho);
  else if (key == "release_result") return ParseNumber(value, adapter.ReleaseResult);
  else if (key == "renew_result") return ParseNumber(value, adapter.RenewResult);
  else if (key == "renew_address") {
    if (!ParseAddress(value, address)) return false;
    adapter.RenewAddresses.push_back(address);
  } else return false;
  return true;
}

// dotted is true for an empty value or a valid address. For address, mask and gateway an empty
// value clears the field, but dns needs a non-empty value. A bad value drops to the final else and
// is reported like an unknown key.
bool ApplyCardKey(TSimCard& card, const std::string& key, const std::string& value) {
  const bool dotted = value.empty() || ParseDotted(value);
  if (key == "name") card.Name = value;
  else if (key == "service") card.ServiceName = value;
  else if (key == "bus") {
    card.Bus = AsciiLowerText(value);
    return card.Bus == "pci" || card.Bus == "usb" || card.Bus == "root";
  } else if (key == "dhcp") return ParseFlag(value, card.Dhcp);
  else if (key == "address" && dotted) card.Address = value;
  else if (key == "mask" && dotted) card.Mask = value;
  else if (key == "gateway" && dotted) card.Gateway = value;
  else if (key == "dns" && dotted && !value.empty()) card.Dns.push_back(value);
  else if (key == "hostname") card.HostName = value;
  else if (key == "domain") card.Domain = value;
  else return false;
  return true;
}

// Adapters and Cards always have a last element here, because Parse appends one as it enters those
// sections and section only takes those names after such a header.
bool ApplyKey(TSimNetworkState& state, const std::string& section, const std::string& key,
              const std::string& value) {
  if (section == "adapter") return ApplyAdapterKey(state.Adapters.back(), key, value);
  if (section == "card") return ApplyCardKey(state.Cards.back(), key, value);
  if (section == "echo") {
    if (key == "answer") {
      // Duplicates collapse in the set. An empty answer still returns false, so Parse fails on it.
      state.EchoAnswers.insert(value);
      return !value.empty();
    }
    long long delay = 0;
    // Negative delays and non-numbers fall through to false, as does any other key in [echo].
    if (key == "delay_ms" && ParseNumber(value, delay) && delay >= 0) {
      state.EchoDelay = TLoopDuration(delay);
      return true;
    }
    return false;
  }
  // An unknown key in [system] falls through to the final false.
  if (section == "system") {
    if (key == "adapter_calls") return ParseFlag(value, state.AdapterCalls);
    if (key == "per_adapter_info") return ParseFlag(value, state.PerAdapterInfo);
    if (key == "adapters_info_error") return ParseNumber(value, state.AdaptersInfoError);
  }
  return false;
}

// Fills what a fixture may leave out.
void Complete(TSimNetworkState& state) {
  // A missing index takes the next number after the highest seen so far. For example, indexes 0,
  // 7, 0 become 2, 7, 8. The GUID is derived from the description and that final index, and
  // LeasedAddresses snapshots the parsed addresses so that a renew after a release can restore
  // them.
  std::uint32_t nextIndex = 2;
  for (TSimAdapter& adapter : state.Adapters) {
    TIpAdapterInfo& info = adapter.Info;
    if (info.Index == 0) info.Index = nextIndex;
    nextIndex = std::max(nextIndex, info.Index) + 1;
    if (info.AdapterName.empty()) info.AdapterName = StableGuidText("sim:" + info.Description + ":" + std::to_string(info.Index));
    if (adapter.InterfaceName.empty()) adapter.InterfaceName = InterfaceNameOfGuid(info.AdapterName);
    adapter.LeasedAddresses = info.IpAddressList;
  }
}

// Returns the first adapter with that index, or null.
TSimAdapter* AdapterWithIndex(TSimNetworkState& state, std::uint32_t index) {
  for (TSimAdapter& adapter : state.Adapters) {
    if (adapter.Info.Index == index) return &adapter;
  }
  return nullptr;
}

class TSimIpHelper : public TIpHelper {
 public:
  explicit TSimIpHelper(std::shared_ptr<TSimNetworkState> state) : m_State(std::move(state)) {}

  bool HasAdapterCalls() const override { return m_State->AdapterCalls; }
  bool HasPerAdapterInfo() const override { return m_State->PerAdapterInfo; }

  // Follows the sized-buffer protocol. A configured error comes first, then NoData for no
  // adapters. A caller size below needed gets the required size back with BufferOverflow, so it
  // can retry. The chain is cleared before any return, so it is empty on every failure.
  std::uint32_t GetAdaptersInfo(std::vector<TIpAdapterInfo>& chain, std::uint32_t& size) override {
    chain.clear();
    if (m_State->AdaptersInfoError != ip_error::Success) return m_State->AdaptersInfoError;
    if (m_State->Adapters.empty()) return ip_error::NoData;
    const std::uint32_t needed = AdapterChainSize(m_State->Adapters.size());
    if (size < needed) {
      size = needed;
      return ip_error::BufferOverflow;
    }
    for (const TSimAdapter& adapter : m_State->Adapters) chain.push_back(adapter.Info);
    return ip_error::Success;
  }

  // Counts the same entries GetInterfaceInfo returns, which are only adapters left in the
  // interface table.
  std::uint32_t GetNumberOfInterfaces(std::uint32_t& count) override {
    count = static_cast<std::uint32_t>(TableEntries().size());
    return ip_error::Success;
  }

  // A short buffer here answers InsufficientBuffer rather than BufferOverflow, and the table stays
  // empty.
  std::uint32_t GetInterfaceInfo(std::vector<TIpInterfaceEntry>& table, std::uint32_t& size) override {
    std::vector<TIpInterfaceEntry> entries = TableEntries();
    const std::uint32_t needed = InterfaceTableSize(entries.size());
    table.clear();
    if (size < needed) {
      size = needed;
      return ip_error::InsufficientBuffer;
    }
    table = std::move(entries);
    return ip_error::Success;
  }

  // Fills only Type, PhysAddr and OperStatus; an index with no adapter gives InvalidData.
  std::uint32_t GetIfEntry(TIfRow& row) override {
    const TSimAdapter* adapter = AdapterWithIndex(*m_State, row.Index);
    if (!adapter) return ip_error::InvalidData;
    row.Type = adapter->Info.Type;
    row.PhysAddr = adapter->Info.Address;
    row.OperStatus = adapter->LinkUp ? if_oper::Operational : if_oper::Disconnected;
    return ip_error::Success;
  }

  // The NotSupported check comes first, so with per_adapter_info off even an unknown index gets
  // NotSupported. The needed size grows with the adapter's DNS count.
  std::uint32_t GetPerAdapterInfo(std::uint32_t adapterIndex, TIpPerAdapterInfo& info,
                                  std::uint32_t& size) override {
    if (!m_State->PerAdapterInfo) return ip_error::NotSupported;
    const TSimAdapter* adapter = AdapterWithIndex(*m_State, adapterIndex);
    if (!adapter) return ip_error::InvalidParameter;
    const std::uint32_t needed = PerAdapterInfoSize(adapter->Dns.size());
    info.DnsServerList.clear();
    if (size < needed) {
      size = needed;
      return ip_error::BufferOverflow;
    }
    info.DnsServerList = adapter->Dns;
    return ip_error::Success;
  }

  // The name is logged before the lookup, so failed requests also show in ReleaseLog. A nonzero
  // release_result is returned with the addresses left unchanged.
  std::uint32_t IpReleaseAddress(const TIpInterfaceEntry& entry) override {
    m_State->ReleaseLog.push_back(entry.Name);
    TSimAdapter* adapter = TableAdapter(entry);
    if (!adapter) return ip_error::InvalidParameter;
    if (adapter->ReleaseResult != ip_error::Success) return adapter->ReleaseResult;
    // A released lease leaves the interface without an address, as the system shows it.
    adapter->Info.IpAddressList = {{"0.0.0.0", "0.0.0.0"}};
    // IpRenewAddress sets only the address list, so gateways cleared here stay cleared.
    adapter->Info.GatewayList.clear();
    return ip_error::Success;
  }

  std::uint32_t IpRenewAddress(const TIpInterfaceEntry& entry) override {
    m_State->RenewLog.push_back(entry.Name);
    TSimAdapter* adapter = TableAdapter(entry);
    if (!adapter) return ip_error::InvalidParameter;
    if (adapter->RenewResult != ip_error::Success) return adapter->RenewResult;
    // Addresses from renew_address take precedence; without them the adapter gets back the
    // addresses Complete saved.
    adapter->Info.IpAddressList = adapter->RenewAddresses.empty() ? adapter->LeasedAddresses : adapter->RenewAddresses;
    return ip_error::Success;
  }

 private:
  // Names are cut to MaxInterfaceNameLength characters, and adapters with in_interface_table off
  // are left out.
  std::vector<TIpInterfaceEntry> TableEntries() const {
    std::vector<TIpInterfaceEntry> entries;
    for (const TSimAdapter& adapter : m_State->Adapters) {
      if (!adapter.InInterfaceTable) continue;
      std::string name = adapter.InterfaceName.substr(0, MaxInterfaceNameLength);
      entries.push_back({adapter.Info.Index, std::move(name)});
    }
    return entries;
  }

  // Limits release and renew to adapters that GetInterfaceInfo would list.
  TSimAdapter* TableAdapter(const TIpInterfaceEntry& entry) {
    TSimAdapter* adapter = AdapterWithIndex(*m_State, entry.Index);
    return adapter && adapter->InInterfaceTable ? adapter : nullptr;
  }

  std::shared_ptr<TSimNetworkState> m_State;
};

bool Answers(const TSimNetworkState& state, const std::string& address) {
  if (state.EchoAnswers.count(address)) return true;
  for (const TSimAdapter& adapter : state.Adapters) {
    if (!adapter.SelfEcho) continue;
    for (const TIpAddrString& own : adapter.Info.IpAddressList) {
      if (own.IpAddress == address && own.IpAddress != "0.0.0.0") return true;
    }
  }
  return false;
}

class TSimIcmpHandle : public TIcmpHandle {
 public:
  TSimIcmpHandle(std::shared_ptr<TSimNetworkState> state, TEventLoop& loop)
      : m_State(std::move(state)), m_Loop(loop) {}
  ~TSimIcmpHandle() override {
    if (m_Timer) m_Loop.CancelTimer(m_Timer);
  }

  // Each handle allows one pending request, marked by a nonzero m_Timer. The address is logged
  // before the answer is decided.
  void SendEcho(const TEchoRequest& request, std::function<void(const TEchoReply&)> done) override {
    if (m_Timer) {
      PostEchoRefusal(m_Loop, m_Alive, std::move(done), "an echo request is already pending on this handle");
      return;
    }
    const std::string address = IPv4Text(request.Address);
    m_State->EchoLog.push_back(address);
    const bool answers = Answers(*m_State, address);
    // An answered request waits min(EchoDelay, Timeout), an unanswered one the full Timeout. With
    // delay 1 and timeout 1000 the reply comes after 1 with RoundTrip 1. With delay 2000 and
    // timeout 1000 it comes after 1000 and stays unreplied.
    const TLoopDuration wait = answers ? std::min(m_State->EchoDelay, request.Timeout) : request.Timeout;
    TEchoReply reply;
    if (answers && m_State->EchoDelay <= request.Timeout) {
      reply.Replied = true;
      reply.From = request.Address;
      reply.DataSize = request.Size;
      reply.TTL = 64;
      reply.RoundTrip = wait;
    }
    // m_Timer is cleared before done runs, so done can send the next echo on this handle. The
    // destructor cancels the timer, so the captured this is not used after the handle is gone.
    m_Timer = m_Loop.AddTimer(wait, false, [this, reply, done = std::move(done)] {
      m_Timer = 0;
      done(reply);
    });
  }

 private:
  std::shared_ptr<TSimNetworkState> m_State;
  TEventLoop& m_Loop;
  TLoopId m_Timer = 0;
  // Gone with the handle, and with it any refusal still on its way.
  std::shared_ptr<const char> m_Alive = std::make_shared<const char>();
};

class TSimIcmpService : public TIcmpService {
 public:
  explicit TSimIcmpService(std::shared_ptr<TSimNetworkState> state) : m_State(std::move(state)) {}
  // Only dotted addresses exist on the simulated network: no name is ever looked up outside.
  bool Resolve(const std::string& host, TIPv4& address) override { return ParseIPv4(host, address); }
  // Opening never fails, and the error text is left untouched.
  std::unique_ptr<TIcmpHandle> Open(TEventLoop& loop, std::string&) override {
    return std::make_unique<TSimIcmpHandle>(m_State, loop);
  }

 private:
  std::shared_ptr<TSimNetworkState> m_State;
};

}  // namespace

// number counts every text line, blank and comment lines included, so errors point at the real
// line. Section names are lowered. A repeated [echo] or [system] header only switches the section
// back.
std::optional<TSimNetwork> TSimNetwork::Parse(const std::string& text, std::string& error) {
  TSimNetwork network;
  TSimNetworkState& state = network.State();
  std::istringstream lines(text);
  std::string line;
  std::string section;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    line = TrimText(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.front() == '[') {
      if (line.back() != ']') {
        error = where + "unterminated section name";
        return std::nullopt;
      }
      // "[]" yields an empty name, which the check below reports as an unknown section.
      section = AsciiLowerText(TrimText(line.substr(1, line.size() - 2)));
      if (section == "adapter") {
        state.Adapters.emplace_back();
        // Each new adapter starts as Ethernet, which a later type key can override.
        state.Adapters.back().Info.Type = if_type::Ethernet;
      } else if (section == "card") {
        state.Cards.emplace_back();
      } else if (section != "echo" && section != "system") {
        error = where + "unknown section [" + section + "]";
        return std::nullopt;
      }
      continue;
    }
    // The split is at the first '=', so a value may itself contain '='. Keys are lowered, but
    // values keep their case.
    const auto equal = line.find('=');
    if (equal == std::string::npos || section.empty()) {
      error = where + (section.empty() ? "an item before any section" : "no '=' in the line");
      return std::nullopt;
    }
    const std::string key = AsciiLowerText(TrimText(line.substr(0, equal)));
    const std::string value = TrimText(line.substr(equal + 1));
    if (!ApplyKey(state, section, key, value)) {
      error = where + "unknown key or bad value: " + key + " = " + value;
      return std::nullopt;
    }
  }
  // Defaults are filled only after every line has parsed without error.
  Complete(state);
  return network;
}

std::optional<TSimNetwork> TSimNetwork::Load(const std::string& path, std::string& error) {
  // On failure the parse error is prefixed with the path.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  auto network = Parse(content.str(), error);
  if (!network) error = path + ": " + error;
  return network;
}

// Each service holds its own copy of the shared pointer. It keeps the state alive after the
// TSimNetwork is destroyed and sees changes made through State().
std::unique_ptr<TIpHelper> TSimNetwork::MakeIpHelper() const { return std::make_unique<TSimIpHelper>(m_State); }

std::unique_ptr<TIcmpService> TSimNetwork::MakeIcmpService() const {
  return std::make_unique<TSimIcmpService>(m_State);
}

}  // namespace velnari
