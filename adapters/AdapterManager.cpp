/*
 * Holds the computer's interfaces as adapter records, with a parallel list of their keys, and
 * answers the wizard's questions about the selected one. getDevice rebuilds the list from the IP
 * Helper adapter chain and interface table, applies the rename rules, fills DNS and DHCP from the
 * stored card settings, applies the exclusions and, when asked, runs the router test on each
 * interface. Combo lines carry a TIndice naming an adapter's position; each per-interface call
 * first makes its line current, and a null line keeps the last one. A busy counter makes a scan or
 * refresh refuse to start inside another's wait.
 */
#include "adapters/AdapterManager.h"

#include <algorithm>
#include <any>

#include "adapters/AdapterCommon.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "support/Brkapart.h"

namespace velnari {

namespace {

// Passed as a rename or exclude list, this marker means: keep the list stored by the last call.
constexpr const char* KeepCurrentList = "@Nada@";

bool IsNoGateway(const std::string& gateway) { return gateway.empty() || gateway == "0.0.0.0"; }

// The non-empty pieces of a list written as names each followed by ";".
std::vector<std::string> SplitNames(const std::string& list) {
  TBrkApart splitter;
  splitter.SetBaseString(list);
  splitter.SetBreakString(";");
  splitter.BreakApart();
  return splitter.StringList();
}

// Both names are compared without regard to case, so a rule matches an interface by its current,
// possibly renamed, description or by the name read from the system.
bool MatchesName(const TAdapter& adapter, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return SameText(adapter.Description(), name) || SameText(adapter.AdapterName(), name);
  });
}

// Runs a scan step with the manager marked busy, so its owner defers destroying it.
class TBusyScope {
 public:
  // A counter rather than a flag: a test run nested inside a scan holds its own count, and the end
  // of the inner scope leaves the outer one still busy. The destructor releases the count on every
  // way out of the scope.
  explicit TBusyScope(int& busy) : m_Busy(busy) { ++m_Busy; }
  ~TBusyScope() { --m_Busy; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  int& m_Busy;
};

}  // namespace

const TIndice* IndiceOfLine(const TComboBox& combo, int line) {
  const std::any& object = combo.Object(line);
  // The pointer form of any_cast gives null when the line holds no TIndice, so such lines read as
  // unselected.
  const auto* indice = std::any_cast<std::shared_ptr<TIndice>>(&object);
  return indice ? indice->get() : nullptr;
}

TAdapterManager::TAdapterManager(TPlatform& platform)
    : m_Platform(platform),
      m_IpHlp(platform.IpHelper.get()),
      m_CheckTCP(*platform.Registry, TcpipFamilyOf(platform.OSVersion)),
      m_Services{*platform.Loop, platform.Icmp.get(), m_IpHlp, m_CheckTCP},
      m_Current(std::make_unique<TIndice>()) {
  TTraceMethod method("TAdapterManager - Create");
  // m_Reach gives the router tests the same loop and echo service the adapters use.
  m_Reach.Loop = platform.Loop.get();
  m_Reach.Icmp = platform.Icmp.get();
  // The IP Helper API is set up here and unloaded in the destructor, after the adapters and the
  // interface table are released.
  m_IpHlp.IpHlpApiInitAPI();
}

TAdapterManager::~TAdapterManager() {
  Clear();
  m_Table.reset();
  m_IpHlp.IpHlpApiUnload();
}

void TAdapterManager::SetComboBox_trace(TComboBox* combo) {
  m_ComboBox_trace = combo;
  // A combo set after a scan is filled at once; one set before is filled at the end of the next
  // scan.
  if (m_ComboBox_trace && m_Filled) FillComboBox(*m_ComboBox_trace, false);
}

TAdapter* TAdapterManager::Adapter(int position) const {
  // Out of range, including the -1 the current index holds after a scan that found nothing, gives
  // null.
  if (position < 0 || position >= Count()) return nullptr;
  return m_Adapters[static_cast<std::size_t>(position)].get();
}

void TAdapterManager::Clear() {
  // Popping both lists together keeps each key at its adapter's position.
  while (!m_Adapters.empty()) {
    m_Adapters.pop_back();
    m_Keys.pop_back();
  }
}

std::unique_ptr<TAdapter> TAdapterManager::NewAdapter() {
  auto adapter = std::make_unique<TAdapter>(m_Services);
  // Each new record speaks or stays quiet along with the manager.
  adapter->SetCodeSiteSpeak(m_CodeSiteSpeak);
  return adapter;
}

bool TAdapterManager::getDevice(bool withTest, const std::string& testScenario, const std::string& renameList,
                                const std::string& excludeList) {
  TTraceMethod method("TAdapterManager - getDevice");
  if (RefusedWhileBusy()) return false;
  TBusyScope busy(m_Busy);
  m_WithTest = withTest;
  m_TestScenario = testScenario;
  m_Cancelled = false;

  m_Table = TInterfaceTable::Read(m_IpHlp);
  std::vector<TIpAdapterInfo> chain;
  const std::uint32_t result = ReadAdapterChain(m_IpHlp, chain);
  // "No data" is an answer, not a failure: the computer has no interface now, and showing the
  // ones of an earlier scan would offer interfaces that are gone.
  if (result != ip_error::Success && result != ip_error::NoData) return false;

  // The old records go only once the chain has been read, so a failed read leaves the earlier list
  // in place.
  Clear();
  for (const TIpAdapterInfo& record : chain) {
    std::unique_ptr<TAdapter> adapter = NewAdapter();
    adapter->FillFromRecord(record, m_Table.get());
    // An interface reported without a GUID is keyed by its description instead.
    if (adapter->GUID().empty()) {
      adapter->SetGUID(adapter->Description());
      Trace().SendMsg("Inserted into list (with No GUID !) : ", adapter->Description());
    }
    m_Keys.push_back(adapter->GUID());
    m_Adapters.push_back(std::move(adapter));
  }
  m_Filled = true;

  // Renaming runs before the stored settings are read because the card search matches by
  // description. A renamed interface is searched under its new name, and FindAllIndice inside the
  // rename does that search.
  Rename_Adaptateur_in_stringList(renameList == KeepCurrentList ? m_Str_RenomeAdapters : renameList, false);
  FillInfoDNS_viaRegistre();
  FillInfoDhcp_viaRegistre();
  // Exclusion comes after the fills, so excluded interfaces still get their settings, and the test
  // below covers them too.
  Delete_Adaptateur_in_stringList(excludeList == KeepCurrentList ? m_Str_ExcludeAdapters : excludeList, false);
  if (withTest) FillInfoTelnet(testScenario);

  // The last interface becomes current; with none, the index is -1 and the name empty.
  m_Current->SetIndex(Count() - 1);
  m_Current->SetName(Count() > 0 ? m_Adapters.back()->Description() : std::string());
  if (m_ComboBox_trace) FillComboBox(*m_ComboBox_trace, false);
  return true;
}

bool TAdapterManager::RefusedWhileBusy() const {
  // A scan or refresh waits with the loop running, holding adapters and the interface table;
  // one started from inside that wait (a second click, a timer) would replace them under it.
  if (!Busy()) return false;
  Trace().SendWarning("Analyse des interfaces deja en cours : demande ignoree");
  return true;
}

void TAdapterManager::CancelScan() {
  TTraceMethod method("TAdapterManager - CancelScan");
  m_Cancelled = true;
  // The test loop also checks the flag before each interface, so a cancel between two tests stops
  // the run too.
  if (m_TestEngine) m_TestEngine->Stop();
}

void TAdapterManager::FillComboBox(TComboBox& combo, bool onlyConnected) {
  TTraceMethod method("TAdapterManager - FillComboBox");
  // A combo filled before any scan triggers one without the test, keeping the stored rename and
  // exclude lists.
  if (!m_Filled) getDevice(false, "", KeepCurrentList, KeepCurrentList);
  // The selection is remembered by adapter position, not by line, because the lines are rebuilt.
  const TIndice* selected = combo.Count() > 0 ? IndiceOfLine(combo, combo.ItemIndex()) : nullptr;
  const int remembered = selected ? selected->Index() : -1;
  // Only the trace combo is emptied first; any other combo gets the new lines added after those it
  // already has.
  if (&combo == m_ComboBox_trace) combo.Clear();
  for (int position = 0; position < Count(); ++position) {
    const TAdapter& adapter = *m_Adapters[static_cast<std::size_t>(position)];
    if (onlyConnected && !adapter.Connected()) continue;
    if (adapter.Excluded()) continue;
    combo.AddItem(adapter.Description(), std::make_shared<TIndice>(position, adapter.Description()));
  }
  if (combo.Count() == 0) return;
  combo.SetItemIndex(0);
  if (remembered == -1) return;
  for (int line = 0; line < combo.Count(); ++line) {
    const TIndice* indice = IndiceOfLine(combo, line);
    if (indice && indice->Index() == remembered) {
      combo.SetItemIndex(line);
      return;
    }
  }
}

void TAdapterManager::Rename_Adaptateur_in_stringList(const std::string& list, bool refreshCombo) {
  TTraceMethod method("TAdapterManager - Rename_Adaptateur_in_stringList");
  // Every description first goes back to the name read from the system, so the rules apply to the
  // read names and a second call does not rename twice.
  for (auto& adapter : m_Adapters) adapter->SetDescription(adapter->AdapterName());
  m_Str_RenomeAdapters = list;
  if (!list.empty()) {
    // Each piece up to a ";" is a pair "old name=new name"; a piece without "=" names nothing
    // to rename and is passed over.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& piece : SplitNames(list)) {
      const auto equal = piece.find('=');
      if (equal == std::string::npos) {
        Trace().SendWarning("Regle de renommage sans '=' ignoree : ", piece);
        continue;
      }
      pairs.emplace_back(piece.substr(0, equal), piece.substr(equal + 1));
    }
    // The pairs are tried in order against the current description, so renames chain: rules
    // "A=B;B=C" turn an interface named A into C.
    for (auto& adapter : m_Adapters) {
      for (const auto& [oldName, newName] : pairs) {
        if (!SameText(adapter->Description(), oldName)) continue;
        Trace().SendMsg("Renommage : ", adapter->Description(), " => ", newName);
        adapter->SetDescription(newName);
        // A renamed interface without a gateway gets the configured default gateway.
        if (IsNoGateway(adapter->IPDefaultGateway())) adapter->SetIPDefaultGateway(m_USB_Default_Gateway);
      }
    }
    // In Me mode, every interface lacking a gateway gets the default, renamed or not.
    if (m_ModeMe) ApplyMeGateways();
    // A card search that failed under the old name runs again under the new one.
    for (auto& adapter : m_Adapters) {
      if (adapter->NdisIndex() == TAdapter::NdisNotFound) adapter->ResetRegistryInfo();
    }
  }
  // Searches every card not yet searched, now under the final descriptions.
  FindAllIndice();
  if (refreshCombo && m_ComboBox_trace) FillComboBox(*m_ComboBox_trace, false);
}

void TAdapterManager::ApplyMeGateways() {
  for (auto& adapter : m_Adapters) {
    if (IsNoGateway(adapter->IPDefaultGateway())) adapter->SetIPDefaultGateway(m_USB_Default_Gateway);
  }
}

void TAdapterManager::Delete_Adaptateur_in_stringList(const std::string& list, bool refreshCombo) {
  TTraceMethod method("TAdapterManager - Delete_Adaptateur_in_stringList");
  // The flags are cleared first, so each call replaces the whole set of exclusions.
  for (auto& adapter : m_Adapters) adapter->SetExcluded(false);
  m_Str_ExcludeAdapters = list;
  // A final ";" is added so the last name ends like the others: "Modem" becomes "Modem;". It also
  // lets SearchUSBAndExcludeOthersDeviceIfFound append names right after the stored list.
  if (!m_Str_ExcludeAdapters.empty() && m_Str_ExcludeAdapters.back() != ';') m_Str_ExcludeAdapters += ';';
  const std::vector<std::string> names = SplitNames(m_Str_ExcludeAdapters);
  for (auto& adapter : m_Adapters) {
    if (!MatchesName(*adapter, names)) continue;
    adapter->SetExcluded(true);
    Trace().SendMsg("Exclusion : ", adapter->Description());
  }
  if (refreshCombo && m_ComboBox_trace) FillComboBox(*m_ComboBox_trace, false);
}

bool TAdapterManager::SearchUSBAndExcludeOthersDeviceIfFound(const std::string& list) {
  TTraceMethod method("TAdapterManager - SearchUSBAndExcludeOthersDeviceIfFound");
  const std::vector<std::string> names = SplitNames(list);
  // Only the interfaces still listed count: an excluded (for example unplugged) router interface
  // must not hide the one that works.
  const bool found = std::any_of(m_Adapters.begin(), m_Adapters.end(), [&](const auto& adapter) {
    return !adapter->Excluded() && MatchesName(*adapter, names);
  });
  Trace().SendBoolean("USB Found", found);
  if (!found) return false;
  // A listed interface was found, so every other interface still shown is added to the stored
  // exclusions and the combo is refilled. When none is found, nothing changes.
  std::string extended = m_Str_ExcludeAdapters;
  for (const auto& adapter : m_Adapters) {
    if (!adapter->Excluded() && !MatchesName(*adapter, names)) extended += adapter->Description() + ";";
  }
  Delete_Adaptateur_in_stringList(extended, true);
  return true;
}

void TAdapterManager::FindAllIndice() {
  for (auto& adapter : m_Adapters) adapter->FindIndiceCheckTCP();
}

void TAdapterManager::ApplyRegistryDns(TAdapter& adapter) {
  adapter.getinfo_CHeckTCPIP();
  // DNSActif always takes the stored automatic-DNS setting, while the servers come from the stored
  // settings only where IP Helper gave none.
  adapter.SetDNSActif(adapter.CHeckTCPIP_DNSAuto());
  if (adapter.DNS1().empty()) adapter.SetDNS1(adapter.CHeckTCPIP_DNS1());
  if (adapter.DNS2().empty()) adapter.SetDNS2(adapter.CHeckTCPIP_DNS2());
}

void TAdapterManager::FillInfoDNS_viaRegistre() {
  TTraceMethod method("TAdapterManager - FillInfoDNS_viaRegistre");
  for (auto& adapter : m_Adapters) ApplyRegistryDns(*adapter);
}

void TAdapterManager::FillInfoDhcp_viaRegistre() {
  // Only in Me mode does the stored DHCP setting replace the one IP Helper reported.
  if (!m_ModeMe) return;
  TTraceMethod method("TAdapterManager - FillInfoDhcp_viaRegistre");
  Trace().SendMsg("Windows Me => Mise a jour des infos DHCP via registre");
  for (auto& adapter : m_Adapters) {
    adapter->getinfo_CHeckTCPIP();
    adapter->SetDHCPactif(adapter->CHeckTCPIP_DHCP());
  }
}

void TAdapterManager::TestAdapters(const std::vector<TAdapter*>& adapters, const std::string& testScenario) {
  TTelnetScenar engine(*m_Platform.Loop);
  engine.SetCodeSiteSpeak(m_CodeSiteSpeak);
  // The keyword and value lists are parallel, so item i of one pairs with item i of the other.
  for (std::size_t i = 0; i < m_ListkeyWord.size(); ++i) engine.Dico_InsertOrModif(m_ListkeyWord[i], m_DicoValues[i]);
  // The engine is published only while the loop runs, so CancelScan can stop it; the pointer is
  // cleared before the local engine goes away.
  m_TestEngine = &engine;
  for (TAdapter* adapter : adapters) {
    // A cancel stops the engine; the interfaces not yet tested stay untested.
    if (m_Cancelled || engine.statut() == statut_Interupted) {
      Trace().SendWarning("Test des interfaces interrompu");
      break;
    }
    const std::string& gateway = adapter->IPDefaultGateway();
    // An empty scenario runs the default telnet probe against the gateway; otherwise the named
    // scenario is run.
    adapter->SetTelnetAvailable(testScenario.empty() ? Telnetpossible(engine, m_Reach, gateway, false)
                                                     : TestConnection(engine, m_Reach, gateway, testScenario));
    Trace().SendMsg("TelnetAvailable ", adapter->Description(), " = ", adapter->TelnetAvailable());
  }
  m_TestEngine = nullptr;
}

void TAdapterManager::FillInfoTelnet(const std::string& testScenario) {
  TTraceMethod method("TAdapterManager - FillInfoTelnet");
  TBusyScope busy(m_Busy);
  std::vector<TAdapter*> adapters;
  // All interfaces are tested, excluded ones included.
  for (auto& adapter : m_Adapters) adapters.push_back(adapter.get());
  TestAdapters(adapters, testScenario);
}

int TAdapterManager::Dico_InsertOrModif(const std::string& keyword, const std::string& value) {
  // Keywords match without regard to case. With "Host" and "Port" stored, "port" replaces the
  // value at position 1 and returns 1; a new keyword is appended and its position returned.
  for (std::size_t i = 0; i < m_ListkeyWord.size(); ++i) {
    if (SameText(m_ListkeyWord[i], keyword)) {
      m_DicoValues[i] = value;
      return static_cast<int>(i);
    }
  }
  m_ListkeyWord.push_back(keyword);
  m_DicoValues.push_back(value);
  return static_cast<int>(m_ListkeyWord.size() - 1);
}

void TAdapterManager::SelectLine(const TIndice* line) {
  // A null line keeps the current adapter; IpRenewAddress relies on this to release the one it
  // just selected.
  if (!line) return;
  m_Current->SetIndex(line->Index());
  m_Current->SetName(line->Name());
}

TAdapter* TAdapterManager::CurrentAdapter(const TIndice* line) {
  SelectLine(line);
  return Adapter(m_Current->Index());
}

std::string TAdapterManager::AdapterDescription(const TIndice* line) {
  const TAdapter* adapter = CurrentAdapter(line);
  return adapter ? adapter->Description() : std::string();
}

std::string TAdapterManager::AdapterIPAddress(const TIndice* line) {
  const TAdapter* adapter = CurrentAdapter(line);
  return adapter ? adapter->IPDefaultAdresse() : std::string();
}

std::string TAdapterManager::AdapterGateway(const TIndice* line) {
  const TAdapter* adapter = CurrentAdapter(line);
  return adapter ? adapter->IPDefaultGateway() : std::string();
}

bool TAdapterManager::AdapterDHCP(const TIndice* line) {
  const TAdapter* adapter = CurrentAdapter(line);
  return adapter && adapter->DHCPactif();
}

int TAdapterManager::AdapterTelnetAvailable(const TIndice* line) {
  const TAdapter* adapter = CurrentAdapter(line);
  return adapter ? adapter->TelnetAvailable() : -1;
}

bool TAdapterManager::RegistreOk(const TIndice* line) {
  TAdapter* adapter = CurrentAdapter(line);
  return adapter && adapter->RegistreOk();
}

bool TAdapterManager::CanEnableDhcpDNS(const TIndice* line) {
  TTraceMethod method("TAdapterManager - CanEnableDhcpDNS");
  TAdapter* adapter = CurrentAdapter(line);
  if (!adapter) return false;
  // With DHCP and automatic DNS both already on, there is nothing to switch.
  if (adapter->DHCPactif() && adapter->DNSActif()) return false;
  return adapter->CanEnableDHCPDNS();
}

bool TAdapterManager::SetDhcpDNSEnable(const TIndice* line) {
  TTraceMethod method("TAdapterManager.SetDhcpDNSEnable=Reconfiguration");
  TAdapter* adapter = CurrentAdapter(line);
  return adapter && adapter->EnableDHCPandDNS();
}

TAdapter* TAdapterManager::InBounds(TAdapter* adapter) {
  // Returns its argument unchanged; a null argument only adds an error line.
  if (!adapter) Trace().SendError("Index OUt Of Bound !");
  return adapter;
}

bool TAdapterManager::DhcpEntry(TAdapter& adapter, TIpInterfaceEntry& entry) {
  // Release and renew work only on an interface that DHCP configures.
  if (!adapter.DHCPactif()) {
    Trace().SendError("DHCP Not Actif !");
    return false;
  }
  // Every scan and refresh reads the table again, so a position found earlier may now be another
  // interface's, whose lease must not be touched: one that no longer names this adapter is looked
  // up again, like one never found.
  const auto current = [&] {
    return m_Table ? m_Table->EntryOfGuid(adapter.InterfaceIndex(), adapter.GUID()) : nullptr;
  };
  if (!current()) adapter.SetInterfaceIndex(InterfaceIndexOfGuid(m_Table.get(), adapter.GUID()));
  const TIpInterfaceEntry* found = current();
  if (!found) {
    Trace().SendError("Info sur l'interface Non Trouvé !");
    return false;
  }
  entry = *found;
  return true;
}

bool TAdapterManager::IpReleaseAddress(const TIndice* line) {
  TTraceMethod method("TAdapterManager - IpReleaseAddress");
  TAdapter* adapter = InBounds(CurrentAdapter(line));
  TIpInterfaceEntry entry;
  if (!adapter || !DhcpEntry(*adapter, entry)) return false;
  const std::uint32_t result = m_IpHlp.IpReleaseAddress(entry);
  if (result != ip_error::Success) {
    Trace().SendError("DHCP Release return Error : ", result);
    return false;
  }
  Trace().SendMsg("Release adress of ", adapter->Description());
  return true;
}

bool TAdapterManager::IpRenewAddress(const TIndice* line) {
  TTraceMethod method("TAdapterManager - IpRenewAddress");
  TAdapter* adapter = InBounds(CurrentAdapter(line));
  if (!adapter) return false;
  // A lease is given back before a new one is asked for; whether that worked does not matter.
  IpReleaseAddress(nullptr);
  TIpInterfaceEntry entry;
  if (!DhcpEntry(*adapter, entry)) return false;
  const std::uint32_t result = m_IpHlp.IpRenewAddress(entry);
  if (result == ip_error::Success) {
    Trace().SendMsg("Renew adresse de ", adapter->Description());
    return true;
  }
  if (result == ip_error::NotSupported) {
    Trace().SendError("DHCP Renew return ERROR_NOT_SUPPORTED : ", result);
  } else {
    Trace().SendError("DHCP Renew return Error : ", result);
  }
  return false;
}

void TAdapterManager::RefreshAdapter(const TIndice* line) {
  TTraceMethod method("TAdapterManager - RefreshAdapter");
  if (RefusedWhileBusy()) return;
  TBusyScope busy(m_Busy);
  TAdapter* adapter = InBounds(CurrentAdapter(line));
  if (!adapter) return;
  m_Table = TInterfaceTable::Read(m_IpHlp);
  std::vector<TIpAdapterInfo> chain;
  // Unlike the scan, a no-data answer also stops the refresh, leaving the record as it was.
  if (ReadAdapterChain(m_IpHlp, chain) != ip_error::Success) return;
  // The chain may have changed since the scan: the record is found by GUID (or, for an interface
  // reported without one, by its name), never by position, so no other card's data is taken.
  const auto record = std::find_if(chain.begin(), chain.end(), [&](const TIpAdapterInfo& candidate) {
    if (!candidate.AdapterName.empty()) return candidate.AdapterName == adapter->GUID();
    return TrimText(candidate.Description) == adapter->AdapterName();
  });
  if (record == chain.end()) {
    Trace().SendWarning("Interface absente de la liste du systeme, non rafraichie : ", adapter->GUID());
    return;
  }
  // FillFromRecord takes the GUID from the record, which may be empty, so the key the list knows
  // the interface by is put back afterwards.
  const std::string key = adapter->GUID();
  adapter->FillFromRecord(*record, m_Table.get());
  if (adapter->GUID().empty()) adapter->SetGUID(key);
  // The card is searched and its settings loaded again, so they are read fresh rather than taken
  // from the earlier load.
  adapter->ResetRegistryInfo();
  ApplyRegistryDns(*adapter);
  if (m_ModeMe) adapter->SetDHCPactif(adapter->CHeckTCPIP_DHCP());
  // FillFromRecord reset the description to the read name, so the rename and exclude rules are
  // applied again to the whole list.
  Rename_Adaptateur_in_stringList(m_Str_RenomeAdapters, true);
  Delete_Adaptateur_in_stringList(m_Str_ExcludeAdapters, true);
  // Only a scan run with the test retests, and then only this interface, with the scenario of that
  // scan.
  if (m_WithTest) {
    TTraceMethod only("TAdapterManager - FillInfoTelnet_OnlyOne");
    m_Cancelled = false;
    TestAdapters({adapter}, m_TestScenario);
  }
}

}  // namespace velnari
