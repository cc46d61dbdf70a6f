// The IP Helper service: what the system reports about its network interfaces, and the DHCP
// client's release and renew.
//
// The calls mirror the records and error codes of the Windows IP Helper library so that the
// adapter logic reads the same on any provider: a chain of adapter records, an interface table
// of (index, name) entries, one interface row with its operational status, the DNS list of one
// adapter. The list calls take the caller's buffer size in bytes and answer "buffer overflow" or
// "insufficient buffer" with the size they need, like the library, because the adapter code is
// written around that exchange and its error paths must stay reachable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velnari {

// Result codes, as the library returns them.
namespace ip_error {
inline constexpr std::uint32_t Success = 0;
inline constexpr std::uint32_t FileNotFound = 2;
inline constexpr std::uint32_t InvalidData = 13;
inline constexpr std::uint32_t GenFailure = 31;
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t BufferOverflow = 111;
inline constexpr std::uint32_t InsufficientBuffer = 122;
inline constexpr std::uint32_t NoData = 232;
inline constexpr std::uint32_t ProcNotFound = 127;
}  // namespace ip_error

// Interface type codes of the adapter records.
namespace if_type {
inline constexpr std::uint32_t Other = 1;
inline constexpr std::uint32_t Ethernet = 6;
inline constexpr std::uint32_t TokenRing = 9;
inline constexpr std::uint32_t Fddi = 15;
inline constexpr std::uint32_t Ppp = 23;
inline constexpr std::uint32_t Loopback = 24;
inline constexpr std::uint32_t Slip = 28;
}  // namespace if_type

// Operational status of an interface row; only Operational means the link is usable.
namespace if_oper {
inline constexpr std::uint32_t NonOperational = 0;
inline constexpr std::uint32_t Unreachable = 1;
inline constexpr std::uint32_t Disconnected = 2;
inline constexpr std::uint32_t Connecting = 3;
inline constexpr std::uint32_t Connected = 4;
inline constexpr std::uint32_t Operational = 5;
}  // namespace if_oper

// One address of an address chain: dotted address and dotted mask.
struct TIpAddrString {
  std::string IpAddress;
  std::string IpMask;
  bool operator==(const TIpAddrString&) const = default;
};

// One record of the adapter chain.
struct TIpAdapterInfo {
  std::string AdapterName;              // the system identifier, a brace-enclosed GUID
  std::string Description;              // display name, possibly with trailing blanks
  std::vector<std::uint8_t> Address;    // hardware address, its length is the record's length
  std::uint32_t Index = 0;              // interface index, the key of the per-adapter calls
  std::uint32_t Type = if_type::Other;
  std::uint32_t DhcpEnabled = 0;        // 1 when DHCP is on
  std::vector<TIpAddrString> IpAddressList;
  std::vector<TIpAddrString> GatewayList;
  TIpAddrString DhcpServer;
  std::int64_t LeaseObtained = 0;       // seconds since 1 January 1970, 0 when unknown
  std::int64_t LeaseExpires = 0;
};

// One entry of the interface table: the index and the name, which holds the GUID in braces.
struct TIpInterfaceEntry {
  std::uint32_t Index = 0;
  std::string Name;                     // at most MaxInterfaceNameLength characters
  bool operator==(const TIpInterfaceEntry&) const = default;
};

// One interface row, filled by GetIfEntry from its Index.
struct TIfRow {
  std::uint32_t Index = 0;
  std::uint32_t Type = if_type::Other;
  std::uint32_t OperStatus = if_oper::NonOperational;
  std::vector<std::uint8_t> PhysAddr;
};

// The DNS part of the per-adapter information.
struct TIpPerAdapterInfo {
  std::vector<std::string> DnsServerList;
};

class TIpHelper {
 public:
  // The byte sizes the buffer exchange counts in, as the library's records have them.
  static constexpr std::uint32_t AdapterInfoSize = 640;
  static constexpr std::uint32_t InterfaceInfoHeaderSize = 4;
  static constexpr std::uint32_t InterfaceEntrySize = 260;
  static constexpr std::uint32_t PerAdapterInfoHeaderSize = 12;
  static constexpr std::uint32_t AddrStringSize = 40;
  static constexpr std::size_t MaxInterfaceNameLength = 128;

  virtual ~TIpHelper() = default;

  // Whether each call exists on this system. A provider without the per-adapter call is an older
  // system: the adapters then carry no DNS from it.
  virtual bool HasAdapterCalls() const { return true; }
  virtual bool HasPerAdapterInfo() const { return true; }

  // The adapter chain. `size` is the caller's buffer size in bytes; when it is too small the
  // chain is left empty, `size` receives the size needed and the answer is BufferOverflow.
  virtual std::uint32_t GetAdaptersInfo(std::vector<TIpAdapterInfo>& chain, std::uint32_t& size) = 0;
  virtual std::uint32_t GetNumberOfInterfaces(std::uint32_t& count) = 0;
  // The interface table; InsufficientBuffer with the size needed when `size` is too small.
  virtual std::uint32_t GetInterfaceInfo(std::vector<TIpInterfaceEntry>& table, std::uint32_t& size) = 0;
  // Fills `row` from its Index.
  virtual std::uint32_t GetIfEntry(TIfRow& row) = 0;
  // The DNS list of the adapter with this index; BufferOverflow with the size needed.
  virtual std::uint32_t GetPerAdapterInfo(std::uint32_t adapterIndex, TIpPerAdapterInfo& info,
                                          std::uint32_t& size) = 0;
  // Releases or renews the DHCP lease of one interface-table entry.
  virtual std::uint32_t IpReleaseAddress(const TIpInterfaceEntry& entry) = 0;
  virtual std::uint32_t IpRenewAddress(const TIpInterfaceEntry& entry) = 0;

  // The system's message text for a result code.
  virtual std::string ErrorText(std::uint32_t code) const;
};

// The message texts of the result codes above.
std::string IpErrorText(std::uint32_t code);

// The sizes the buffer exchange asks for.
std::uint32_t AdapterChainSize(std::size_t adapters);
std::uint32_t InterfaceTableSize(std::size_t entries);
std::uint32_t PerAdapterInfoSize(std::size_t servers);

// A brace-enclosed GUID text derived from a seed, the same for the same seed on every run, so
// that an interface keeps its identifier across scans and restarts.
std::string StableGuidText(const std::string& seed);

// The interface-table name of an adapter: the device prefix the system uses, then its GUID.
std::string InterfaceNameOfGuid(const std::string& guid);

}  // namespace velnari
