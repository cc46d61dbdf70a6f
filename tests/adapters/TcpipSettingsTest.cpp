// The stored TCP/IP settings of the three Windows families: the card lists, reading, and the
// rewrite to DHCP, on registries laid out as each family keeps them.
#include <gtest/gtest.h>

#include "adapters/Ad_Manag_CheckTCP.h"
#include "adapters/StoredCardLayout.h"
#include "support/TraceLog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// Every value these tests read back, and the ST530 entries written by hand, are under this one
// hive.
constexpr THive Machine = THive::LocalMachine;

TSimCard FixedCard() {
  TSimCard card;
  card.Name = "Realtek RTL8139 Family PCI Fast Ethernet NIC";
  card.Address = "192.168.1.5";
  card.Mask = "255.255.255.0";
  card.Gateway = "192.168.1.1";
  card.Dns = {"192.168.1.1", "8.8.8.8"};
  card.HostName = "poste1";
  card.Domain = "maison";
  return card;
}

TSimCard DhcpCard() {
  TSimCard card;
  card.Name = "Intel(R) PRO/100 VE Network Connection";
  card.Bus = "usb";
  card.Dhcp = true;
  return card;
}

// Each instance lays out its cards in its own temporary folder; with the default list, index 0 is
// the static card and index 1 the DHCP one.
struct TFamilyRegistry {
  explicit TFamilyRegistry(TTcpipFamily family, std::vector<TSimCard> cards = {FixedCard(), DhcpCard()})
      : Store(MakeFileRegistryStore(Folder.Path())), Cards(*Store, family) {
    // EXPECT rather than ASSERT, since a constructor cannot use ASSERT: a failed layout is
    // reported but the test still runs.
    EXPECT_TRUE(LayOutStoredCards(*Store, family, cards));
  }
  // Gives an empty optional when the key or value is absent, so a test can check a deletion with
  // EXPECT_FALSE.
  std::optional<TRegValue> Value(const std::string& key, const std::string& name) {
    return Store->ReadValue(Machine, key, name);
  }
  // Folder, Store and Cards are built in declaration order: Store's initialiser uses Folder.Path()
  // and Cards uses *Store, so moving these fields would hand them objects not yet built.
  test::TTempDir Folder;
  std::unique_ptr<TRegistryStore> Store;
  TCheckTCP Cards;
};

// The cases show the parse rules: outer blanks trimmed, a missing part left empty, a long part cut
// to three characters ("1234" gives "123") and a fifth part dropped; an address counts as unset
// when it is empty, all zeros or has an empty part.
TEST(TcpipSettings, ParseAndUnparseAddresses) {
  const struct {
    const char* text;
    TIPParts parts;
    bool unset;
  } cases[] = {
      {"", {"0", "0", "0", "0"}, true},
      {"192.168.1.5", {"192", "168", "1", "5"}, false},
      {" 10.0.0.1 ", {"10", "0", "0", "1"}, false},
      {"0.0.0.0", {"0", "0", "0", "0"}, true},
      {"1.2.3", {"1", "2", "3", ""}, true},
      {"1..3.4", {"1", "", "3", "4"}, true},
      {"1234.5.6.7.8", {"123", "5", "6", "7"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIP(c.text), c.parts) << c.text;
    EXPECT_EQ(IsUnsetIP(ParseIP(c.text)), c.unset) << c.text;
  }
  EXPECT_EQ(UnparseIP({"192", "168", "1", "5"}), "192.168.1.5");
}

TEST(TcpipSettings, FamilyOfTheVersionRecord) {
  // Me and 98 are both the 9x family; 2000 and XP are both the 2000 family.
  EXPECT_EQ(TcpipFamilyOf(*WindowsVersionNamed("me")), TTcpipFamily::Win9x);
  EXPECT_EQ(TcpipFamilyOf(*WindowsVersionNamed("98")), TTcpipFamily::Win9x);
  EXPECT_EQ(TcpipFamilyOf(*WindowsVersionNamed("nt4")), TTcpipFamily::NT4);
  EXPECT_EQ(TcpipFamilyOf(*WindowsVersionNamed("2000")), TTcpipFamily::W2K);
  EXPECT_EQ(TcpipFamilyOf(*WindowsVersionNamed("xp")), TTcpipFamily::W2K);
}

TEST(TcpipSettings, EveryFamilyListsAndReadsItsCards) {
  for (TTcpipFamily family : {TTcpipFamily::Win9x, TTcpipFamily::NT4, TTcpipFamily::W2K}) {
    SCOPED_TRACE(static_cast<int>(family));
    TFamilyRegistry registry(family);
    // CheckTPCIP builds the name and address lists that the next two checks read.
    ASSERT_TRUE(registry.Cards.CheckTPCIP());
    EXPECT_EQ(registry.Cards.CardNames(), (std::vector<std::string>{FixedCard().Name, DhcpCard().Name}));
    EXPECT_EQ(registry.Cards.CardAddresses(), (std::vector<std::string>{"192.168.1.5", "0.0.0.0"}));
    bool dhcp = true;
    bool dnsAuto = true;
    std::string dns1;
    std::string dns2;
    ASSERT_TRUE(registry.Cards.getinfo_CHeckTCPIP(0, dhcp, dnsAuto, dns1, dns2));
    EXPECT_FALSE(dhcp);
    EXPECT_FALSE(dnsAuto);
    EXPECT_EQ(dns1, "192.168.1.1");
    EXPECT_EQ(dns2, "8.8.8.8");
    // Out of the list: neutral values.
    EXPECT_FALSE(registry.Cards.getinfo_CHeckTCPIP(2, dhcp, dnsAuto, dns1, dns2));
    // dhcp and dnsAuto were already false after the read of index 0, so only the emptied DNS
    // strings show that the out-of-range call wrote anything.
    EXPECT_FALSE(dhcp || dnsAuto);
    EXPECT_TRUE(dns1.empty() && dns2.empty());
  }
}

TEST(TcpipSettings, ReconfigOn2000WritesDhcpAndKeepsTheCardsHostName) {
  TFamilyRegistry registry(TTcpipFamily::W2K);
  ASSERT_TRUE(registry.Cards.CheckTPCIP());
  // The interface key of the 2000 family is Interfaces2K followed by the service name of device 0,
  // the static card.
  const std::string key =
      std::string(tcpip_keys::Interfaces2K) + registry.Cards.IPConf().Devices()[0].ServiceName;
  ASSERT_TRUE(registry.Cards.ReconfigTCPIP(0));
  EXPECT_EQ(registry.Value(key, "EnableDHCP"), TRegValue::Dword(1));
  EXPECT_EQ(registry.Value(key, "IPAddress"), TRegValue::MultiString({"0.0.0.0"}));
  EXPECT_EQ(registry.Value(key, "SubNetMask"), TRegValue::MultiString({"0.0.0.0"}));
  EXPECT_EQ(registry.Value(key, "DefaultGateway"), TRegValue::MultiString({}));
  EXPECT_EQ(registry.Value(key, "NameServer"), TRegValue::String(""));
  // The card read last (the DHCP one, without a host name) must not lend it its own.
  EXPECT_EQ(registry.Value(key, "Hostname"), TRegValue::String("poste1"));
  EXPECT_EQ(registry.Value(key, "Domain"), TRegValue::String("maison"));
  // Each output starts at the opposite value, so the checks below prove the read after the rewrite
  // set them.
  bool dhcp = false;
  bool dnsAuto = false;
  std::string dns1 = "x";
  std::string dns2 = "x";
  registry.Cards.getinfo_CHeckTCPIP(0, dhcp, dnsAuto, dns1, dns2);
  EXPECT_TRUE(dhcp && dnsAuto);
  EXPECT_TRUE(dns1.empty() && dns2.empty());
}

TEST(TcpipSettings, ReconfigOnNT4StartsTheDhcpServiceAndClearsTheServers) {
  TFamilyRegistry registry(TTcpipFamily::NT4);
  ASSERT_TRUE(registry.Cards.CheckTPCIP());
  // On NT4 the card key is ServicesRoot, then the service name, then NT4CardSuffix.
  const std::string key = std::string(tcpip_keys::ServicesRoot) + registry.Cards.IPConf().Devices()[0].ServiceName +
                          tcpip_keys::NT4CardSuffix;
  ASSERT_TRUE(registry.Cards.ReconfigTCPIP(0));
  EXPECT_EQ(registry.Value(key, "EnableDHCP"), TRegValue::Dword(1));
  EXPECT_EQ(registry.Value(key, "IPAddress"), TRegValue::MultiString({"0.0.0.0"}));
  EXPECT_EQ(registry.Value(key, "DefaultGateway"), TRegValue::MultiString({}));
  // Besides the card key, the NT4 rewrite writes under LEGACY_NETDETECT, the DHCP service key and
  // the global Parameters, where the server list is emptied.
  const std::string detect = "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_NETDETECT\\0000";
  EXPECT_EQ(registry.Value(detect, "StatusFlags"), TRegValue::Dword(8));
  EXPECT_EQ(registry.Value(detect + "\\Control", "ActiveService"), TRegValue::String("NetDetect"));
  EXPECT_EQ(registry.Value("SYSTEM\\CurrentControlSet\\Services\\DHCP", "Start"), TRegValue::Dword(2));
  EXPECT_EQ(registry.Value(tcpip_keys::TcpipParameters, "NameServer"), TRegValue::String(""));
}

TEST(TcpipSettings, StaticWriteOnNT4SeparatesServersWithABlank) {
  TFamilyRegistry registry(TTcpipFamily::NT4);
  ASSERT_TRUE(registry.Cards.CheckTPCIP());
  TNdisDevice device = registry.Cards.IPConf().Devices()[0];
  // Reading then writing the same card makes the static settings go through the NT4 write path
  // unchanged.
  ASSERT_TRUE(registry.Cards.IPConf().GetTCPIP_ConfigLan(device));
  ASSERT_TRUE(registry.Cards.IPConf().SetTCPIP_ConfigLan(device));
  // NT4 keeps both servers in a single string, separated by one blank.
  EXPECT_EQ(registry.Value(tcpip_keys::TcpipParameters, "NameServer"), TRegValue::String("192.168.1.1 8.8.8.8"));
}

TEST(TcpipSettings, ReconfigOn9xWritesTextValuesAndDeletesTheGateway) {
  TFamilyRegistry registry(TTcpipFamily::Win9x);
  ASSERT_TRUE(registry.Cards.CheckTPCIP());
  const std::string key = std::string(tcpip_keys::NetTrans9x) + registry.Cards.IPConf().Devices()[0].ServiceName;
  ASSERT_TRUE(registry.Value(key, "DefaultGateway"));
  ASSERT_TRUE(registry.Cards.ReconfigTCPIP(0));
  // The 9x family keeps these settings as plain strings, not as lists or numbers.
  EXPECT_EQ(registry.Value(key, "IPAddress"), TRegValue::String("0.0.0.0"));
  EXPECT_EQ(registry.Value(key, "IPMask"), TRegValue::String("0.0.0.0"));
  EXPECT_FALSE(registry.Value(key, "DefaultGateway"));
  EXPECT_EQ(registry.Value(key, "NodeType"), TRegValue::String("1"));
  EXPECT_EQ(registry.Value(tcpip_keys::MSTCP9x, "EnableDNS"), TRegValue::String("0"));
  EXPECT_EQ(registry.Value(tcpip_keys::MSTCP9x, "NameServer"), TRegValue::String(""));
  EXPECT_EQ(registry.Value(tcpip_keys::MSTCP9x, "Hostname"), TRegValue::String("poste1"));
  bool dhcp = false;
  bool dnsAuto = false;
  std::string dns1;
  std::string dns2;
  registry.Cards.getinfo_CHeckTCPIP(0, dhcp, dnsAuto, dns1, dns2);
  EXPECT_TRUE(dhcp && dnsAuto);
}

TEST(TcpipSettings, The9xWalkLooksOnlyAtTheKindsAsked) {
  TSimCard dialUp;
  dialUp.Name = "Dial-Up Adapter";
  // The "root" bus is none of the kinds CheckTPCIP searches.
  dialUp.Bus = "root";
  TFamilyRegistry registry(TTcpipFamily::Win9x, {FixedCard(), DhcpCard(), dialUp});
  // The card search takes PCI and USB cards only.
  ASSERT_TRUE(registry.Cards.CheckTPCIP());
  // Two names: the static and DHCP cards; the dial-up card is left out.
  EXPECT_EQ(registry.Cards.CardNames().size(), 2u);
  // A separate TIPConf over the same store, so the kinds searched can be switched without touching
  // registry.Cards.
  TIPConf conf(*registry.Store, TTcpipFamily::Win9x);
  conf.SetbUSB(false);
  ASSERT_TRUE(conf.EnumNDIDevice());
  ASSERT_EQ(conf.Devices().size(), 2u);  // PCI and the logical kinds, which are on by default
  // With USB off, the DHCP card drops out and the dial-up card takes index 1.
  EXPECT_EQ(conf.Devices()[1].Name, "Dial-Up Adapter");
  // A card under the ST530 bus is known by its CRGuid, whatever its class.
  registry.Store->WriteValue(Machine, "enum\\ALCACR\\0000", "CRGuid", TRegValue::String(tcpip_keys::ST530Guid));
  // The binding under Bindings and the Driver entry both name 0009, the service name expected
  // below.
  registry.Store->WriteValue(Machine, "enum\\ALCACR\\0000", "DeviceDesc", TRegValue::String("ST530"));
  registry.Store->WriteValue(Machine, "enum\\ALCACR\\0000\\Bindings", "MSTCP\\0009", TRegValue::String(""));
  registry.Store->WriteValue(Machine, std::string(tcpip_keys::Network9x) + "0009", "Driver",
                             TRegValue::String("NetTrans\\0009"));
  // With the ST530 kind on, the list grows to three and the ST530 card is at index 1.
  conf.SetbUSBST530(true);
  ASSERT_TRUE(conf.EnumNDIDevice());
  ASSERT_EQ(conf.Devices().size(), 3u);
  EXPECT_EQ(conf.Devices()[1].Name, "ST530");
  EXPECT_EQ(conf.Devices()[1].ServiceName, "0009");
}

// The store is empty, so every read and write below finds no key.
TEST(TcpipSettings, MissingKeysGiveNeutralValuesAndFailedWrites) {
  TScopedMemoryTrace trace;
  test::TTempDir folder;
  auto store = MakeFileRegistryStore(folder.Path());
  TIPConf conf(*store, TTcpipFamily::W2K);
  TNdisDevice device;
  device.ServiceName = "{00000000-0000-0000-0000-000000000000}";
  device.DNSAuto = true;
  EXPECT_FALSE(conf.GetTCPIP_ConfigLan(device));
  EXPECT_EQ(UnparseIP(device.IPAddress), "0.0.0.0");
  EXPECT_EQ(UnparseIP(device.DNS1), "0.0.0.0");
  // DNSAuto was set true before the call; the failed read resets it to false along with the
  // addresses.
  EXPECT_FALSE(device.DNSAuto);
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "Erreur lecture registre des DNS => DNS set to 0.0.0.0 and DNSdyn=false"));
  // The write fails on the missing key and, as the next check shows, does not create it.
  EXPECT_FALSE(conf.SetTCPIP_ConfigLan(device));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "Erreur Ouverture base de registre"));
  // Nothing was created by the failed write.
  EXPECT_FALSE(store->KeyExists(Machine, std::string(tcpip_keys::Interfaces2K) + device.ServiceName));
  // With no cards stored, the list is empty, and a rewrite of index 0 fails.
  TCheckTCP empty(*store, TTcpipFamily::W2K);
  EXPECT_FALSE(empty.CheckTPCIP());
  EXPECT_FALSE(empty.ReconfigTCPIP(0));
}

// A registry that refuses every write, as a full or read-only disk would.
class TRefusingStore : public TRegistryStore {
 public:
  // Reads, key checks and listings go to the wrapped store; every create, delete and write returns
  // false. It holds only a reference, so the wrapped store must outlive it.
  explicit TRefusingStore(TRegistryStore& inner) : m_Inner(inner) {}
  bool KeyExists(THive hive, const std::string& key) override { return m_Inner.KeyExists(hive, key); }
  bool CreateKey(THive, const std::string&) override { return false; }
  bool DeleteKey(THive, const std::string&) override { return false; }
  std::optional<TRegValue> ReadValue(THive hive, const std::string& key, const std::string& name) override {
    return m_Inner.ReadValue(hive, key, name);
  }
  bool WriteValue(THive, const std::string&, const std::string&, const TRegValue&) override { return false; }
  bool DeleteValue(THive, const std::string&, const std::string&) override { return false; }
  std::vector<std::string> ValueNames(THive hive, const std::string& key) override { return m_Inner.ValueNames(hive, key); }
  std::vector<std::string> SubKeyNames(THive hive, const std::string& key) override {
    return m_Inner.SubKeyNames(hive, key);
  }

 private:
  TRegistryStore& m_Inner;
};

// CheckTPCIP still succeeds because reads pass through, so the only failure left is the rewrite's,
// which must come back as false in each family.
TEST(TcpipSettings, AFailedRewriteIsReportedAsAFailure) {
  for (TTcpipFamily family : {TTcpipFamily::Win9x, TTcpipFamily::NT4, TTcpipFamily::W2K}) {
    TFamilyRegistry registry(family);
    // registry is declared before refusing, so the store it wraps outlives it.
    TRefusingStore refusing(*registry.Store);
    TCheckTCP cards(refusing, family);
    ASSERT_TRUE(cards.CheckTPCIP());
    EXPECT_FALSE(cards.ReconfigTCPIP(0)) << static_cast<int>(family);
  }
}

}  // namespace
}  // namespace velnari
