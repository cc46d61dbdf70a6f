// The list of the computer's network interfaces: refreshed on demand, renamed and filtered by the
// name lists of the language data, tested against the router, and shown in a combo box.
//
// The combo box lines carry a std::shared_ptr<TIndice> as their object (IndiceOfLine reads it);
// the TIndice's Index is the adapter's position in the list. Every scan replaces all adapters, so
// lines made before a scan are stale until the combo is refilled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapters/Ad_Manag_CheckTCP.h"
#include "adapters/Ad_Manag_IpHlpApi.h"
#include "adapters/Ad_Manag_U_Adapter.h"
#include "adapters/Reachability.h"
#include "platform/Platform.h"
#include "support/WindowModel.h"

namespace velnari {

class TTelnetScenar;

// The TIndice attached to a combo line, or null.
const TIndice* IndiceOfLine(const TComboBox& combo, int line);

class TAdapterManager {
 public:
  // Binds IP Helper. The platform must outlive the manager and have its loop and registry; its
  // IP Helper and echo may be absent (no interface is found, no echo answers).
  explicit TAdapterManager(TPlatform& platform);
  ~TAdapterManager();
  TAdapterManager(const TAdapterManager&) = delete;
  TAdapterManager& operator=(const TAdapterManager&) = delete;

  // Properties.
  bool CodeSiteSpeak() const { return m_CodeSiteSpeak; }
  void SetCodeSiteSpeak(bool on) { m_CodeSiteSpeak = on; }
  const std::vector<std::string>& ListkeyWord() const { return m_ListkeyWord; }
  const std::string& USB_Default_Gateway() const { return m_USB_Default_Gateway; }
  void SetUSB_Default_Gateway(std::string gateway) { m_USB_Default_Gateway = std::move(gateway); }
  int Count() const { return static_cast<int>(m_Adapters.size()); }
  const std::string& Str_RenomeAdapters() const { return m_Str_RenomeAdapters; }
  // Runs the renaming with a combo refresh.
  void SetStr_RenomeAdapters(const std::string& list) { Rename_Adaptateur_in_stringList(list, true); }
  const std::string& Str_ExcludeAdapters() const { return m_Str_ExcludeAdapters; }
  // Runs the exclusion with a combo refresh.
  void SetStr_ExcludeAdapters(const std::string& list) { Delete_Adaptateur_in_stringList(list, true); }
  TComboBox* ComboBox_trace() const { return m_ComboBox_trace; }
  // Refills the combo when the list has been filled once. Not owned.
  void SetComboBox_trace(TComboBox* combo);
  bool Info_DNS_Supported() const { return m_IpHlp.DnsSupported(); }
  // The names of the stored cards, by the positions the adapters' NDIS index counts in.
  const std::vector<std::string>& StoredCardNames() const { return m_CheckTCP.CardNames(); }

  // The family flag the start-up computed: on Windows Me the stored settings are the better
  // source of the DHCP state, and every interface without a gateway gets the default one.
  bool ModeMe() const { return m_ModeMe; }
  void SetModeMe(bool on) { m_ModeMe = on; }
  // Handed to the router test: no echo before the Telnet probe. Nothing in the wizard sets it.
  bool SkipPing() const { return m_Reach.SkipPing; }
  void SetSkipPing(bool skip) { m_Reach.SkipPing = skip; }
  // The router's Telnet port for the router test ("23"); the diagnostic tools change it.
  const std::string& TelnetPort() const { return m_Reach.Port; }
  void SetTelnetPort(std::string port) { m_Reach.Port = std::move(port); }
  // Where the router test's Telnet connections go instead of each gateway (a terminal simulator
  // on loopback, for a simulated network); empty: the gateways themselves.
  const std::string& TelnetTarget() const { return m_Reach.TelnetTarget; }
  void SetTelnetTarget(std::string host) { m_Reach.TelnetTarget = std::move(host); }

  // The adapter at a list position, or null.
  TAdapter* Adapter(int position) const;
  // The current adapter record.
  const TIndice& Current() const { return *m_Current; }
  bool Filled() const { return m_Filled; }
  // True while a scan or a refresh runs (its waits run the loop): the owner must not destroy the
  // manager then, only once it has returned.
  bool Busy() const { return m_Busy > 0; }

  void Clear();
  // Full scan. The literal "@Nada@" as a list stands for the current one. False when IP Helper
  // failed and the previous list was kept, or when asked for while a scan or refresh waits.
  bool getDevice(bool withTest, const std::string& testScenario, const std::string& renameList,
                 const std::string& excludeList);
  // Stops the router test of a running scan: the test engine is interrupted and the remaining
  // interfaces are left untested.
  void CancelScan();

  void FillComboBox(TComboBox& combo, bool onlyConnected);
  void Rename_Adaptateur_in_stringList(const std::string& list, bool refreshCombo);
  void Delete_Adaptateur_in_stringList(const std::string& list, bool refreshCombo);
  bool SearchUSBAndExcludeOthersDeviceIfFound(const std::string& list);
  void FindAllIndice();
  void FillInfoDNS_viaRegistre();
  void FillInfoDhcp_viaRegistre();
  void FillInfoTelnet(const std::string& testScenario);

  // The dictionary handed to the router test; returns the entry's position.
  int Dico_InsertOrModif(const std::string& keyword, const std::string& value);

  // Makes the line's adapter current; null leaves the current adapter as it is.
  void SelectLine(const TIndice* line);

  // Per-adapter operations: each first takes the current adapter from the line (when given),
  // then acts on the adapter at the current index; outside the list, the neutral result.
  std::string AdapterDescription(const TIndice* line = nullptr);
  std::string AdapterIPAddress(const TIndice* line = nullptr);
  std::string AdapterGateway(const TIndice* line = nullptr);
  bool AdapterDHCP(const TIndice* line = nullptr);
  int AdapterTelnetAvailable(const TIndice* line = nullptr);
  bool RegistreOk(const TIndice* line = nullptr);
  bool CanEnableDhcpDNS(const TIndice* line = nullptr);
  bool SetDhcpDNSEnable(const TIndice* line = nullptr);
  bool IpReleaseAddress(const TIndice* line = nullptr);
  bool IpRenewAddress(const TIndice* line = nullptr);
  // Re-reads the current adapter from the system, finding its record by GUID. Refused, like a
  // scan, while a scan or refresh waits.
  void RefreshAdapter(const TIndice* line = nullptr);

 private:
  TAdapter* CurrentAdapter(const TIndice* line);
  // True, traced, while a scan or refresh runs: another one must not start inside its waits.
  bool RefusedWhileBusy() const;
  std::unique_ptr<TAdapter> NewAdapter();
  void ApplyMeGateways();
  void ApplyRegistryDns(TAdapter& adapter);
  void TestAdapters(const std::vector<TAdapter*>& adapters, const std::string& testScenario);
  // The adapter, or null with the trace line of a position outside the list.
  static TAdapter* InBounds(TAdapter* adapter);
  // The interface-table entry of a DHCP adapter, looked up again by GUID when it was not found
  // at the scan or its position now holds another interface; false, traced, for a fixed address
  // or an interface missing from the table.
  bool DhcpEntry(TAdapter& adapter, TIpInterfaceEntry& entry);

  TPlatform& m_Platform;
  TIpHlpApi m_IpHlp;
  TCheckTCP m_CheckTCP;
  TAdapterServices m_Services;
  TReachability m_Reach;
  bool m_CodeSiteSpeak = true;
  bool m_ModeMe = false;
  std::vector<std::string> m_ListkeyWord;
  std::vector<std::string> m_DicoValues;
  std::string m_USB_Default_Gateway;
  std::string m_Str_RenomeAdapters;
  std::string m_Str_ExcludeAdapters;
  TComboBox* m_ComboBox_trace = nullptr;
  // The adapters in IP Helper order, each under its key (GUID, or description without one).
  std::vector<std::string> m_Keys;
  std::vector<std::unique_ptr<TAdapter>> m_Adapters;
  std::unique_ptr<TIndice> m_Current;
  std::unique_ptr<TInterfaceTable> m_Table;
  bool m_Filled = false;
  bool m_WithTest = false;
  std::string m_TestScenario;
  // The engine of the router test while it runs, so that a cancel can reach it.
  TTelnetScenar* m_TestEngine = nullptr;
  bool m_Cancelled = false;
  int m_Busy = 0;
};

}  // namespace velnari
