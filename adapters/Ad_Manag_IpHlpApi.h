// Access to the IP Helper service: binding it (an older system may lack the service or one of
// its calls, and the wizard must then degrade, not fail), reading the adapter chain, the
// interface table with the GUIDs in its names, link states and per-adapter DNS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/IpHelper.h"

namespace velnari {

// The bound service. Every call answers ProcNotFound while the service is not bound, so callers
// report a failure without touching the system.
class TIpHlpApi {
 public:
  // `provider` may be null: no IP Helper on this system.
  explicit TIpHlpApi(TIpHelper* provider);

  // Binds the calls; sets the IP-Helper-available flag when the service and its calls are there,
  // and the DNS-supported flag when the per-adapter call is. True when the service is available.
  bool IpHlpApiInitAPI();
  // Releases the binding; both flags are cleared.
  void IpHlpApiUnload();

  bool Available() const { return m_Available; }
  bool DnsSupported() const { return m_DnsSupported; }

  std::uint32_t GetAdaptersInfo(std::vector<TIpAdapterInfo>& chain, std::uint32_t& size);
  std::uint32_t GetNumberOfInterfaces(std::uint32_t& count);
  std::uint32_t GetInterfaceInfo(std::vector<TIpInterfaceEntry>& table, std::uint32_t& size);
  std::uint32_t GetIfEntry(TIfRow& row);
  std::uint32_t GetPerAdapterInfo(std::uint32_t adapterIndex, TIpPerAdapterInfo& info, std::uint32_t& size);
  std::uint32_t IpReleaseAddress(const TIpInterfaceEntry& entry);
  std::uint32_t IpRenewAddress(const TIpInterfaceEntry& entry);
  std::string ErrorText(std::uint32_t code) const;

 private:
  TIpHelper* m_Provider;
  bool m_Bound = false;
  bool m_Available = false;
  bool m_DnsSupported = false;
};

// Reads the adapter chain the way the library wants it asked: a first buffer for one record, then
// one of the size it reports. On failure the trace receives "Erreur : " and the text, `chain` is
// left empty and the code is returned.
std::uint32_t ReadAdapterChain(TIpHlpApi& api, std::vector<TIpAdapterInfo>& chain);

// The GUID part of an interface-table name: from the first "{" to the last "}", both included.
// Without a closing brace, the empty text.
std::string GuidOfInterfaceName(const std::string& name);

// The interface table, as the manager keeps it between scans.
class TInterfaceTable {
 public:
  // Reads the table; null when the system has none, its count is 0 or the read fails.
  static std::unique_ptr<TInterfaceTable> Read(TIpHlpApi& api);

  const std::vector<TIpInterfaceEntry>& Entries() const { return m_Entries; }
  // The position of the last entry whose GUID equals `guid` (exact comparison), or -1. The empty
  // GUID is found nowhere.
  int IndexOfGuid(const std::string& guid) const;
  // The entry at `position` when it is still the one of `guid`, else null.
  const TIpInterfaceEntry* EntryOfGuid(int position, const std::string& guid) const;
  // The last entry with that GUID decides: its row is operational.
  bool LinkState(TIpHlpApi& api, const std::string& guid) const;

 private:
  std::vector<TIpInterfaceEntry> m_Entries;
};

// The position of a GUID in a table that may be absent, with the trace lines of each failure.
int InterfaceIndexOfGuid(const TInterfaceTable* table, const std::string& guid);
// The link state of a GUID in a table that may be absent (false then).
bool InterfaceLinkState(TIpHlpApi& api, const TInterfaceTable* table, const std::string& guid);

// The first two DNS servers of one adapter; false, leaving both unchanged, when they cannot be read.
bool ReadAdapterDns(TIpHlpApi& api, std::uint32_t adapterIndex, std::string& dns1, std::string& dns2);

}  // namespace velnari
