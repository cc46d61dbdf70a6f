/*
 * Wraps an IP Helper provider behind a binding step, and builds the reading helpers on top of it.
 * IpHlpApiInitAPI must run first: until it sets the available flag, every forwarding call returns
 * ProcNotFound without reaching the provider, and the per-adapter DNS call also needs the
 * DNS-supported flag. ReadAdapterChain, TInterfaceTable::Read and ReadAdapterDns each ask once
 * with a starting size and retry once when the provider reports the buffer too small. The
 * interface table is matched to adapters through the brace-enclosed GUID that GuidOfInterfaceName
 * cuts out of each entry's name.
 */
#include "adapters/Ad_Manag_IpHlpApi.h"

#include "adapters/AdapterCommon.h"
#include "support/TraceLog.h"

namespace velnari {

TIpHlpApi::TIpHlpApi(TIpHelper* provider) : m_Provider(provider) {}

bool TIpHlpApi::IpHlpApiInitAPI() {
  TTraceMethod method("IpHlpApi - IpHlpApiInitAPI");
  // Binding happens once: later calls return the first result until IpHlpApiUnload clears m_Bound.
  // A missing provider leaves m_Bound false, so a later call tries again.
  if (m_Bound) return m_Available;
  m_Available = false;
  m_DnsSupported = false;
  if (!m_Provider) {
    Trace().SendError("Erreur : IP Helper absent de ce systeme");
    return false;
  }
  m_Bound = true;
  m_Available = m_Provider->HasAdapterCalls();
  if (!m_Available) Trace().SendError("Erreur : fonctions IP Helper introuvables");
  // The DNS flag is set apart from the available flag, and GetPerAdapterInfo checks both, so the
  // DNS call stays off when the service as a whole is unavailable.
  m_DnsSupported = m_Provider->HasPerAdapterInfo();
  if (!m_DnsSupported) Trace().SendWarning("GetPerAdapterInfo n'est pas supporté par ce système d'exploitation");
  return m_Available;
}

// Clearing m_Bound lets the next IpHlpApiInitAPI query the provider again.
void TIpHlpApi::IpHlpApiUnload() {
  m_Bound = false;
  m_Available = false;
  m_DnsSupported = false;
}

std::uint32_t TIpHlpApi::GetAdaptersInfo(std::vector<TIpAdapterInfo>& chain, std::uint32_t& size) {
  // Forwarding calls test only the flags: m_Available becomes true only after InitAPI has seen a
  // provider, so the pointer is non-null whenever it is used.
  return m_Available ? m_Provider->GetAdaptersInfo(chain, size) : ip_error::ProcNotFound;
}

std::uint32_t TIpHlpApi::GetNumberOfInterfaces(std::uint32_t& count) {
  return m_Available ? m_Provider->GetNumberOfInterfaces(count) : ip_error::ProcNotFound;
}

std::uint32_t TIpHlpApi::GetInterfaceInfo(std::vector<TIpInterfaceEntry>& table, std::uint32_t& size) {
  return m_Available ? m_Provider->GetInterfaceInfo(table, size) : ip_error::ProcNotFound;
}

std::uint32_t TIpHlpApi::GetIfEntry(TIfRow& row) {
  return m_Available ? m_Provider->GetIfEntry(row) : ip_error::ProcNotFound;
}

std::uint32_t TIpHlpApi::GetPerAdapterInfo(std::uint32_t adapterIndex, TIpPerAdapterInfo& info, std::uint32_t& size) {
  return m_Available && m_DnsSupported ? m_Provider->GetPerAdapterInfo(adapterIndex, info, size)
                                       : ip_error::ProcNotFound;
}

std::uint32_t TIpHlpApi::IpReleaseAddress(const TIpInterfaceEntry& entry) {
  return m_Available ? m_Provider->IpReleaseAddress(entry) : ip_error::ProcNotFound;
}

std::uint32_t TIpHlpApi::IpRenewAddress(const TIpInterfaceEntry& entry) {
  return m_Available ? m_Provider->IpRenewAddress(entry) : ip_error::ProcNotFound;
}

// Three codes get fixed texts here; any other goes to the provider, or to IpErrorText when there
// is none.
std::string TIpHlpApi::ErrorText(std::uint32_t code) const {
  switch (code) {
    case ip_error::NotSupported: return "GetAdaptersInfo n'est pas supporté par ce système d'exploitation.";
    case ip_error::InvalidParameter: return "Problème avec un des paramètres.";
    case ip_error::NoData: return "Il n'y a aucune information disponible.";
    default: return m_Provider ? m_Provider->ErrorText(code) : IpErrorText(code);
  }
}

std::uint32_t ReadAdapterChain(TIpHlpApi& api, std::vector<TIpAdapterInfo>& chain) {
  TTraceMethod method("IpHlpApi - ReadAdapterChain");
  // The size starts at one record; a BufferOverflow answer updates it, and the single retry uses
  // that size. A second overflow is reported as a failure.
  std::uint32_t size = TIpHelper::AdapterInfoSize;
  std::uint32_t result = api.GetAdaptersInfo(chain, size);
  if (result == ip_error::BufferOverflow) result = api.GetAdaptersInfo(chain, size);
  if (result != ip_error::Success) {
    Trace().SendError("Erreur : ", api.ErrorText(result));
    chain.clear();
  }
  return result;
}

std::string GuidOfInterfaceName(const std::string& name) {
  const auto close = name.rfind('}');
  if (close == std::string::npos) return {};
  auto open = name.find('{');
  // A closing brace without an opening one keeps the text up to it: never a real GUID.
  if (open == std::string::npos) open = 0;
  // Example: for "x}a{b" the last "}" is at 1 and the first "{" at 3, so the order test gives the
  // empty text.
  if (open > close) return {};
  return name.substr(open, close - open + 1);
}

std::unique_ptr<TInterfaceTable> TInterfaceTable::Read(TIpHlpApi& api) {
  TTraceMethod method("IpHlpApi - InterfaceTable");
  std::uint32_t count = 0;
  if (api.GetNumberOfInterfaces(count) != ip_error::Success) {
    Trace().SendError("Erreur : GetNumberOfInterfaces");
    return nullptr;
  }
  auto table = std::make_unique<TInterfaceTable>();
  // Starts with room for one entry and retries once on InsufficientBuffer with the size reported;
  // the count read above only has to succeed and does not size the buffer.
  std::uint32_t size = InterfaceTableSize(1);
  std::uint32_t result = api.GetInterfaceInfo(table->m_Entries, size);
  if (result == ip_error::InsufficientBuffer) result = api.GetInterfaceInfo(table->m_Entries, size);
  // An empty table counts as a failure, so Read never hands back a table without entries.
  if (result != ip_error::Success || table->m_Entries.empty()) {
    Trace().SendError("Erreur : GetInterfaceInfo ", result, " NumAdapter=", table->m_Entries.size());
    return nullptr;
  }
  // Names longer than the library limit are cut to it before any GUID is looked for in them.
  for (TIpInterfaceEntry& entry : table->m_Entries) {
    if (entry.Name.size() > TIpHelper::MaxInterfaceNameLength) entry.Name.resize(TIpHelper::MaxInterfaceNameLength);
  }
  return table;
}

int TInterfaceTable::IndexOfGuid(const std::string& guid) const {
  // An adapter reported without a GUID has none to find, and must not take the entry of an
  // interface whose name holds no braces (its GUID reads as empty too).
  if (guid.empty()) return -1;
  int found = -1;
  for (std::size_t i = 0; i < m_Entries.size(); ++i) {
    if (GuidOfInterfaceName(m_Entries[i].Name) == guid) found = static_cast<int>(i);
  }
  return found;
}

const TIpInterfaceEntry* TInterfaceTable::EntryOfGuid(int position, const std::string& guid) const {
  if (guid.empty() || position < 0 || static_cast<std::size_t>(position) >= m_Entries.size()) return nullptr;
  const TIpInterfaceEntry& entry = m_Entries[static_cast<std::size_t>(position)];
  // Checking the GUID again means a position taken from an earlier table yields null, not another
  // interface's entry, when entries have moved.
  return GuidOfInterfaceName(entry.Name) == guid ? &entry : nullptr;
}

bool TInterfaceTable::LinkState(TIpHlpApi& api, const std::string& guid) const {
  if (guid.empty()) return false;
  bool up = false;
  for (const TIpInterfaceEntry& entry : m_Entries) {
    if (GuidOfInterfaceName(entry.Name) != guid) continue;
    TIfRow row;
    row.Index = entry.Index;
    // Each matching entry overwrites `up`, so a failed GetIfEntry on a later match gives false
    // even when an earlier one was operational.
    up = api.GetIfEntry(row) == ip_error::Success && row.OperStatus == if_oper::Operational;
  }
  return up;
}

int InterfaceIndexOfGuid(const TInterfaceTable* table, const std::string& guid) {
  if (!table) {
    Trace().SendError("Erreur : Pointeur sur Interface Info est nul");
    return -1;
  }
  if (table->Entries().empty()) {
    Trace().SendError("Erreur : NumAdapter=0");
    return -1;
  }
  const int index = table->IndexOfGuid(guid);
  if (index < 0) Trace().SendWarning("Interface Info Not Found !");
  return index;
}

bool InterfaceLinkState(TIpHlpApi& api, const TInterfaceTable* table, const std::string& guid) {
  return table && table->LinkState(api, guid);
}

bool ReadAdapterDns(TIpHlpApi& api, std::uint32_t adapterIndex, std::string& dns1, std::string& dns2) {
  TIpPerAdapterInfo info;
  // Same one-record start and single retry as ReadAdapterChain. When the DNS call is unbound or
  // unsupported the result is ProcNotFound, only a warning is traced, and both outputs keep their
  // values.
  std::uint32_t size = PerAdapterInfoSize(1);
  std::uint32_t result = api.GetPerAdapterInfo(adapterIndex, info, size);
  if (result == ip_error::BufferOverflow) result = api.GetPerAdapterInfo(adapterIndex, info, size);
  if (result != ip_error::Success) {
    Trace().SendWarning("GetPerAdapterInfo : ", api.ErrorText(result));
    return false;
  }
  // Each server is trimmed; a list with one server leaves dns2 untouched.
  if (!info.DnsServerList.empty()) dns1 = TrimText(info.DnsServerList[0]);
  if (info.DnsServerList.size() > 1) dns2 = TrimText(info.DnsServerList[1]);
  return true;
}

}  // namespace velnari
