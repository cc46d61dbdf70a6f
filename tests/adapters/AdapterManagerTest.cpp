// The adapter manager over a simulated network: scans, the name rules of the language data, the
// combo box, the stored settings, release and renew, and the single-adapter refresh.
#include "adapters/AdapterManager.h"

#include <gtest/gtest.h>

#include "adapters/StoredCardLayout.h"
#include "support/TraceLog.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

constexpr const char* Home = R"(
[adapter]
description = Realtek RTL8139 Family PCI Fast Ethernet NIC
guid = {BBBBBBBB-0000-0000-0000-000000000001}
address = 192.168.1.10
gateway = 192.168.1.1

[adapter]
description = RNDIS nic device
guid = {BBBBBBBB-0000-0000-0000-000000000002}
dhcp = yes
address = 169.254.7.8 255.255.0.0

[adapter]
description = PPP Adapter.
guid = {BBBBBBBB-0000-0000-0000-000000000003}
type = 23
address = 80.1.2.3 255.255.255.255
gateway = 80.1.2.3

[adapter]
description = PPP Adapter.
guid = {BBBBBBBB-0000-0000-0000-000000000004}
type = 23

[adapter]
description = Carte WiFi
guid = {BBBBBBBB-0000-0000-0000-000000000005}
dhcp = yes
link = down
self_echo = no
address = 0.0.0.0 0.0.0.0

[card]
name = Realtek RTL8139 Family PCI Fast Ethernet NIC
address = 192.168.1.10
mask = 255.255.255.0
gateway = 192.168.1.1
dns = 192.168.1.1
)";

constexpr const char* RenameRules = "RNDIS nic device=ADSL ETH/USB RTR;";
constexpr const char* ExcludeRules = "PPP Adapter.;PPP Adapter;";

// A simulated computer and its manager.
class TSimComputer {
 public:
  explicit TSimComputer(const std::string& fixture, const char* windows = "xp") {
    std::string error;
    auto network = TSimNetwork::Parse(fixture, error);
    EXPECT_TRUE(network) << error;
    if (network) m_Network = *network;
    m_Platform.Loop = MakePollEventLoop(TClockMode::Virtual);
    m_Platform.Registry = MakeFileRegistryStore(m_Folder.Path());
    m_Platform.OSVersion = *WindowsVersionNamed(windows);
    m_Platform.IpHelper = m_Network.MakeIpHelper();
    m_Platform.Icmp = m_Network.MakeIcmpService();
    LayOutStoredCards(*m_Platform.Registry, TcpipFamilyOf(m_Platform.OSVersion), m_Network.State().Cards);
    m_Manager = std::make_unique<TAdapterManager>(m_Platform);
    m_Manager->SetUSB_Default_Gateway("192.168.2.1");
  }

  TAdapterManager& Manager() { return *m_Manager; }
  TSimNetworkState& Net() { return m_Network.State(); }
  TPlatform& Platform() { return m_Platform; }
  TComboBox& Combo() { return m_Combo; }
  std::vector<std::string> Lines() const { return m_Combo.Items(); }
  bool Scan() {
    test::TLoopWatchdog watchdog;
    return m_Manager->getDevice(false, "", RenameRules, ExcludeRules);
  }

 private:
  test::TTempDir m_Folder;
  TSimNetwork m_Network;
  TPlatform m_Platform;
  std::unique_ptr<TAdapterManager> m_Manager;
  TWindowModel m_Window{"TFormWZ", nullptr};
  TComboBox m_Combo{m_Window, "ComboDevice"};
};

std::vector<int> LineIndices(const TComboBox& combo) {
  std::vector<int> indices;
  for (int line = 0; line < combo.Count(); ++line) indices.push_back(IndiceOfLine(combo, line)->Index());
  return indices;
}

TEST(AdapterManager, ScanRenamesTheRouterLinkAndHidesDialUp) {
  TSimComputer pc(Home);
  TAdapterManager& manager = pc.Manager();
  manager.SetComboBox_trace(&pc.Combo());
  ASSERT_TRUE(pc.Scan());
  ASSERT_EQ(manager.Count(), 5);
  const TAdapter& usb = *manager.Adapter(1);
  EXPECT_EQ(usb.Description(), "ADSL ETH/USB RTR");
  EXPECT_EQ(usb.AdapterName(), "RNDIS nic device");
  EXPECT_EQ(usb.IPDefaultGateway(), "192.168.2.1");
  // A gateway the system gave is kept.
  EXPECT_EQ(manager.Adapter(0)->IPDefaultGateway(), "192.168.1.1");
  // Both dial-up links are hidden by the one entry.
  EXPECT_TRUE(manager.Adapter(2)->Excluded());
  EXPECT_TRUE(manager.Adapter(3)->Excluded());
  EXPECT_EQ(pc.Lines(), (std::vector<std::string>{"Realtek RTL8139 Family PCI Fast Ethernet NIC", "ADSL ETH/USB RTR",
                                                  "Carte WiFi"}));
  EXPECT_EQ(LineIndices(pc.Combo()), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(pc.Combo().ItemIndex(), 0);
  EXPECT_EQ(manager.Current().Index(), 4);
  EXPECT_EQ(manager.Current().Name(), "Carte WiFi");
  EXPECT_EQ(manager.Str_ExcludeAdapters(), ExcludeRules);

  // An empty exclusion list shows every adapter again.
  manager.SetStr_ExcludeAdapters("");
  EXPECT_EQ(pc.Combo().Count(), 5);
  // Renaming starts again from the system's names each time.
  manager.SetStr_RenomeAdapters("");
  EXPECT_EQ(manager.Adapter(1)->Description(), "RNDIS nic device");
}

TEST(AdapterManager, RenamingRulesApplyInOrder) {
  TSimComputer pc(Home);
  ASSERT_TRUE(pc.Scan());
  TAdapterManager& manager = pc.Manager();
  // A later pair sees the name an earlier one gave; a last pair may lack its ";"; a piece without
  // "=" names nothing.
  manager.Rename_Adaptateur_in_stringList("rndis NIC device=Routeur;junk;Routeur=Terminal USB", false);
  EXPECT_EQ(manager.Adapter(1)->Description(), "Terminal USB");
  EXPECT_EQ(manager.Adapter(0)->Description(), "Realtek RTL8139 Family PCI Fast Ethernet NIC");
  EXPECT_EQ(manager.Str_RenomeAdapters(), "rndis NIC device=Routeur;junk;Routeur=Terminal USB");
  // Without rules nothing gets the default gateway, not even on Windows Me.
  manager.SetModeMe(true);
  manager.Rename_Adaptateur_in_stringList("", false);
  EXPECT_EQ(manager.Adapter(4)->IPDefaultGateway(), "");
  // With rules, on Windows Me every adapter without a gateway gets the default one.
  manager.Rename_Adaptateur_in_stringList(RenameRules, false);
  EXPECT_EQ(manager.Adapter(4)->IPDefaultGateway(), "192.168.2.1");
  EXPECT_EQ(manager.Adapter(2)->IPDefaultGateway(), "80.1.2.3");
}

TEST(AdapterManager, UsbPreferenceLooksAtListedInterfacesOnly) {
  TSimComputer pc(Home);
  TAdapterManager& manager = pc.Manager();
  manager.SetComboBox_trace(&pc.Combo());
  ASSERT_TRUE(pc.Scan());
  const std::string usbList = "RNDIS nic device;ADSL ETH/USB RTR;";
  EXPECT_TRUE(manager.SearchUSBAndExcludeOthersDeviceIfFound(usbList));
  EXPECT_EQ(pc.Lines(), (std::vector<std::string>{"ADSL ETH/USB RTR"}));
  EXPECT_EQ(manager.Str_ExcludeAdapters(),
            std::string(ExcludeRules) + "Realtek RTL8139 Family PCI Fast Ethernet NIC;Carte WiFi;");

  // The router link itself excluded (unplugged): the working card must stay.
  manager.SetStr_ExcludeAdapters(std::string(ExcludeRules) + "ADSL ETH/USB RTR");
  EXPECT_FALSE(manager.SearchUSBAndExcludeOthersDeviceIfFound(usbList));
  EXPECT_EQ(pc.Lines(), (std::vector<std::string>{"Realtek RTL8139 Family PCI Fast Ethernet NIC", "Carte WiFi"}));
}

TEST(AdapterManager, ComboOfConnectedAdaptersOnly) {
  TSimComputer pc(R"(
[adapter]
description = Carte WiFi
link = down
self_echo = no
address = 10.9.9.9
)");
  TAdapterManager& manager = pc.Manager();
  // The first fill scans by itself.
  test::TLoopWatchdog watchdog;
  manager.FillComboBox(pc.Combo(), true);
  EXPECT_TRUE(manager.Filled());
  EXPECT_EQ(pc.Combo().Count(), 0);
  EXPECT_EQ(pc.Combo().ItemIndex(), -1);
  manager.FillComboBox(pc.Combo(), false);
  EXPECT_EQ(pc.Lines(), (std::vector<std::string>{"Carte WiFi"}));
}

TEST(AdapterManager, RefillKeepsTheSelectedAdapter) {
  TSimComputer pc(Home);
  TAdapterManager& manager = pc.Manager();
  manager.SetComboBox_trace(&pc.Combo());
  ASSERT_TRUE(pc.Scan());
  pc.Combo().UserSelect(2);  // "Carte WiFi", adapter 4
  manager.SetStr_ExcludeAdapters("");
  EXPECT_EQ(pc.Combo().Text(), "Carte WiFi");
  EXPECT_EQ(IndiceOfLine(pc.Combo(), pc.Combo().ItemIndex())->Index(), 4);
  // Operations address the adapter of a line.
  EXPECT_EQ(manager.AdapterDescription(IndiceOfLine(pc.Combo(), 0)), "Realtek RTL8139 Family PCI Fast Ethernet NIC");
  EXPECT_EQ(manager.AdapterIPAddress(), "192.168.1.10");
  EXPECT_EQ(manager.AdapterGateway(), "192.168.1.1");
  EXPECT_FALSE(manager.AdapterDHCP());
  EXPECT_EQ(manager.AdapterTelnetAvailable(), -1);
  const TIndice outside(9, "?");
  EXPECT_EQ(manager.AdapterDescription(&outside), "");
  EXPECT_EQ(manager.AdapterGateway(), "");
  EXPECT_EQ(manager.AdapterTelnetAvailable(), -1);
  EXPECT_FALSE(manager.RegistreOk());
  EXPECT_FALSE(manager.SetDhcpDNSEnable());
}

TEST(AdapterManager, StoredSettingsCompleteTheAdapters) {
  TSimComputer pc(Home);
  ASSERT_TRUE(pc.Scan());
  TAdapterManager& manager = pc.Manager();
  const TAdapter& card = *manager.Adapter(0);
  EXPECT_EQ(card.NdisIndex(), 0);
  EXPECT_FALSE(card.DNSActif());
  EXPECT_EQ(card.DNS1(), "192.168.1.1");
  // The renamed USB link found no card, under either name.
  EXPECT_EQ(manager.Adapter(1)->NdisIndex(), TAdapter::NdisNotFound);
  EXPECT_TRUE(manager.RegistreOk(nullptr) == false);  // current is the last adapter, without a card
  const TIndice first(0, "");
  EXPECT_TRUE(manager.RegistreOk(&first));
  EXPECT_TRUE(manager.CanEnableDhcpDNS(&first));
}

TEST(AdapterManager, OnWindowsMeTheDhcpStateComesFromTheRegistry) {
  TSimComputer pc(std::string(Home) + "[card]\nname = RNDIS nic device\ndhcp = no\naddress = 192.168.2.9\n", "me");
  pc.Manager().SetModeMe(true);
  ASSERT_TRUE(pc.Scan());
  // IP Helper said DHCP, the stored settings say a fixed address.
  EXPECT_FALSE(pc.Manager().Adapter(1)->DHCPactif());
  EXPECT_EQ(pc.Manager().Adapter(1)->NdisIndex(), 1);
}

TEST(AdapterManager, ReconfigurationPerFamily) {
  for (const char* windows : {"me", "nt4", "xp"}) {
    SCOPED_TRACE(windows);
    TSimComputer pc(Home, windows);
    ASSERT_TRUE(pc.Scan());
    const TIndice card(0, "");
    ASSERT_TRUE(pc.Manager().CanEnableDhcpDNS(&card));
    EXPECT_TRUE(pc.Manager().SetDhcpDNSEnable(&card));
    TCheckTCP cards(*pc.Platform().Registry, TcpipFamilyOf(pc.Platform().OSVersion));
    bool dhcp = false;
    bool dnsAuto = false;
    std::string dns1;
    std::string dns2;
    ASSERT_TRUE(cards.CheckTPCIP());
    cards.getinfo_CHeckTCPIP(0, dhcp, dnsAuto, dns1, dns2);
    EXPECT_TRUE(dhcp);
    EXPECT_EQ(cards.CardAddresses()[0], "0.0.0.0");
    // A card that is already automatic in both ways needs nothing.
    pc.Manager().Adapter(0)->SetDHCPactif(true);
    pc.Manager().Adapter(0)->SetDNSActif(true);
    EXPECT_FALSE(pc.Manager().CanEnableDhcpDNS(&card));
  }
}

TEST(AdapterManager, ReleaseAndRenew) {
  TScopedMemoryTrace trace;
  TSimComputer pc(Home);
  pc.Net().Adapters[4].InInterfaceTable = false;
  ASSERT_TRUE(pc.Scan());
  TAdapterManager& manager = pc.Manager();
  const TIndice fixed(0, ""), usb(1, ""), wifi(4, ""), outside(5, "");

  // A fixed address: nothing is sent to the system.
  EXPECT_FALSE(manager.IpReleaseAddress(&fixed));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "DHCP Not Actif !"));
  EXPECT_FALSE(manager.IpReleaseAddress(&outside));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "Index OUt Of Bound !"));
  EXPECT_TRUE(pc.Net().ReleaseLog.empty());

  // Missing from the interface table: the release attempt fails, then the renew.
  EXPECT_FALSE(manager.IpRenewAddress(&wifi));
  EXPECT_EQ(trace.Sink().Texts(TTraceKind::Error).size(), 4u);
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "Info sur l'interface Non Trouvé !"));
  EXPECT_TRUE(pc.Net().ReleaseLog.empty());
  EXPECT_TRUE(pc.Net().RenewLog.empty());

  EXPECT_TRUE(manager.IpRenewAddress(&usb));
  EXPECT_EQ(pc.Net().ReleaseLog.size(), 1u);
  EXPECT_EQ(pc.Net().RenewLog.size(), 1u);
  EXPECT_EQ(pc.Net().RenewLog[0], "\\DEVICE\\TCPIP_{BBBBBBBB-0000-0000-0000-000000000002}");

  pc.Net().Adapters[1].RenewResult = ip_error::NotSupported;
  EXPECT_FALSE(manager.IpRenewAddress(&usb));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "DHCP Renew return ERROR_NOT_SUPPORTED : 50"));
  pc.Net().Adapters[1].ReleaseResult = 1168;
  EXPECT_FALSE(manager.IpReleaseAddress(&usb));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "DHCP Release return Error : 1168"));
}

TEST(AdapterManager, ReleaseNeverTouchesAnotherInterface) {
  TScopedMemoryTrace trace;
  {
    // The system reports the USB link without a GUID, and has a table entry whose name holds no
    // braces: the empty GUID of one must not find the other.
    TSimComputer pc(Home);
    pc.Net().Adapters[1].Info.AdapterName.clear();
    pc.Net().Adapters[4].InterfaceName = "\\DEVICE\\NDISWANIP";
    ASSERT_TRUE(pc.Scan());
    const TIndice usb(1, "");
    EXPECT_EQ(pc.Manager().Adapter(1)->InterfaceIndex(), -1);
    EXPECT_FALSE(pc.Manager().IpReleaseAddress(&usb));
    EXPECT_TRUE(pc.Net().ReleaseLog.empty());
  }
  {
    // A refresh reads the interface table again; an interface gone from it moves the others up,
    // and the position the scan found for the USB link is now a dial-up link's.
    TSimComputer pc(Home);
    ASSERT_TRUE(pc.Scan());
    pc.Net().Adapters[0].InInterfaceTable = false;
    const TIndice usb(1, ""), wifi(4, "");
    test::TLoopWatchdog watchdog;
    pc.Manager().RefreshAdapter(&wifi);
    EXPECT_TRUE(pc.Manager().IpRenewAddress(&usb));
    const std::vector<std::string> usbOnly{"\\DEVICE\\TCPIP_{BBBBBBBB-0000-0000-0000-000000000002}"};
    EXPECT_EQ(pc.Net().ReleaseLog, usbOnly);
    EXPECT_EQ(pc.Net().RenewLog, usbOnly);
  }
}

TEST(AdapterManager, RefreshFindsTheRecordByGuid) {
  TScopedMemoryTrace trace;
  TSimComputer pc(Home);
  TAdapterManager& manager = pc.Manager();
  manager.SetComboBox_trace(&pc.Combo());
  ASSERT_TRUE(pc.Scan());
  // The system now lists the interfaces in another order, and the USB link got a lease.
  std::swap(pc.Net().Adapters[0], pc.Net().Adapters[1]);
  pc.Net().Adapters[0].Info.IpAddressList = {{"192.168.2.2", "255.255.255.0"}};
  pc.Net().Adapters[0].Info.GatewayList = {{"192.168.2.1", "255.255.255.255"}};
  const TIndice usb(1, "");
  manager.RefreshAdapter(&usb);
  EXPECT_EQ(manager.Adapter(1)->IPDefaultAdresse(), "192.168.2.2");
  EXPECT_EQ(manager.Adapter(1)->Description(), "ADSL ETH/USB RTR");
  EXPECT_EQ(manager.Adapter(0)->IPDefaultAdresse(), "192.168.1.10");
  EXPECT_EQ(pc.Combo().Count(), 3);

  // A record gone from the chain leaves the adapter as it was.
  pc.Net().Adapters.erase(pc.Net().Adapters.begin());
  manager.RefreshAdapter(&usb);
  EXPECT_EQ(manager.Adapter(1)->IPDefaultAdresse(), "192.168.2.2");
  EXPECT_EQ(manager.Adapter(1)->GUID(), "{BBBBBBBB-0000-0000-0000-000000000002}");
}

TEST(AdapterManager, ServiceFailuresKeepOrClearTheList) {
  TSimComputer pc(Home);
  TAdapterManager& manager = pc.Manager();
  ASSERT_TRUE(pc.Scan());
  // An error keeps what the last scan found.
  pc.Net().AdaptersInfoError = ip_error::InvalidParameter;
  EXPECT_FALSE(pc.Scan());
  EXPECT_EQ(manager.Count(), 5);
  // No interface at all is an answer: the list empties.
  pc.Net().AdaptersInfoError = ip_error::Success;
  pc.Net().Adapters.clear();
  EXPECT_TRUE(pc.Scan());
  EXPECT_EQ(manager.Count(), 0);
  EXPECT_EQ(manager.Current().Index(), -1);

  // No IP Helper at all: nothing found, nothing breaks.
  pc.Platform().IpHelper.reset();
  TAdapterManager bare(pc.Platform());
  EXPECT_FALSE(bare.getDevice(false, "", "@Nada@", "@Nada@"));
  EXPECT_EQ(bare.Count(), 0);
  EXPECT_FALSE(bare.IpRenewAddress());
  EXPECT_FALSE(bare.Info_DNS_Supported());
}

TEST(AdapterManager, Dictionary) {
  TSimComputer pc(Home);
  TAdapterManager& manager = pc.Manager();
  EXPECT_EQ(manager.Dico_InsertOrModif("Telnetlogin", "a"), 0);
  EXPECT_EQ(manager.Dico_InsertOrModif("Telnetpass", "b"), 1);
  EXPECT_EQ(manager.Dico_InsertOrModif("TELNETLOGIN", "c"), 0);
  EXPECT_EQ(manager.ListkeyWord(), (std::vector<std::string>{"Telnetlogin", "Telnetpass"}));
}

}  // namespace
}  // namespace velnari
