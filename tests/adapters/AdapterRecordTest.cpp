// One adapter record filled from the IP Helper service of a simulated network: identity,
// addresses, link state with its echo fallbacks, DNS, and its stored card.
#include <gtest/gtest.h>

#include "adapters/Ad_Manag_CheckTCP.h"
#include "adapters/Ad_Manag_IpHlpApi.h"
#include "adapters/Ad_Manag_U_Adapter.h"
#include "adapters/StoredCardLayout.h"
#include "support/TraceLog.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// Parses a fixture. On a parse error it records a non-fatal failure with the parser's message and
// returns an empty network, so the test goes on and fails on its own checks.
TSimNetwork Network(const std::string& text) {
  std::string error;
  auto network = TSimNetwork::Parse(text, error);
  EXPECT_TRUE(network) << error;
  return network ? *network : TSimNetwork();
}

// A simulated machine: its network, echo, IP Helper and stored cards, on the virtual clock.
struct TMachine {
  // Members are built in declaration order, not in the order of this list. That order puts Folder
  // before Store, which needs its path, and Net before Helper and Icmp. It also puts Api, Cards
  // and the loop before Services, which is built from them.
  explicit TMachine(const std::string& fixture)
      : Net(Network(fixture)),
        Loop(MakePollEventLoop(TClockMode::Virtual)),
        Helper(Net.MakeIpHelper()),
        Icmp(Net.MakeIcmpService()),
        Store(MakeFileRegistryStore(Folder.Path())),
        Api(Helper.get()),
        Cards(*Store, TTcpipFamily::W2K),
        Services{*Loop, Icmp.get(), Api, Cards} {
    // Binds the API to the simulated helper before any scan reads through it. The result is not
    // checked, so a fixture without adapter calls still gives a machine.
    Api.IpHlpApiInitAPI();
    // Writes the fixture's [card] sections into the store in the W2K layout that Cards reads, so
    // adapters can find their stored settings.
    LayOutStoredCards(*Store, TTcpipFamily::W2K, Net.State().Cards);
  }

  // The adapters of the chain, filled as a scan fills them.
  std::vector<std::unique_ptr<TAdapter>> Scan() {
    // Held for the whole scan, because filling pings linkless adapters through the event loop on
    // the virtual clock.
    test::TLoopWatchdog watchdog;
    // Kept in a member so tests can inspect it, and so it lives as long as the adapters filled
    // from it. It is null when no adapter is in the interface table.
    Table = TInterfaceTable::Read(Api);
    std::vector<TIpAdapterInfo> chain;
    // The error code is ignored. On failure the chain stays empty, so Scan returns no adapters.
    ReadAdapterChain(Api, chain);
    std::vector<std::unique_ptr<TAdapter>> adapters;
    // One adapter per record, in chain order, so index i is the fixture's i-th [adapter] section.
    for (const TIpAdapterInfo& record : chain) {
      adapters.push_back(std::make_unique<TAdapter>(Services));
      adapters.back()->FillFromRecord(record, Table.get());
    }
    return adapters;
  }

  test::TTempDir Folder;
  TSimNetwork Net;
  std::unique_ptr<TEventLoop> Loop;
  std::unique_ptr<TIpHelper> Helper;
  std::unique_ptr<TIcmpService> Icmp;
  std::unique_ptr<TRegistryStore> Store;
  TIpHlpApi Api;
  TCheckTCP Cards;
  TAdapterServices Services;
  std::unique_ptr<TInterfaceTable> Table;
};

// The first description ends in spaces that the checks expect gone. The first adapter has three
// DNS servers, of which two are kept. The last adapter has type 71, which has no name, and an
// empty MAC.
constexpr const char* Office = R"(
[adapter]
description = Realtek RTL8139 Family PCI Fast Ethernet NIC   
guid = {AAAAAAAA-0000-0000-0000-000000000001}
mac = 00:0c:29:12:34:56
dhcp = yes
address = 192.168.1.10 255.255.255.0
address = 192.168.1.11
gateway = 192.168.1.1
dhcp_server = 192.168.1.1
lease_obtained = 1700000000
lease_expires = 1700086400
dns = 192.168.1.1
dns = 8.8.8.8
dns = 9.9.9.9

# no link, but its own address answers
[adapter]
description = Carte sans lien
guid = {AAAAAAAA-0000-0000-0000-000000000002}
link = down
address = 10.1.0.2

# no link, its own address is silent, the gateway answers
[adapter]
description = Carte passerelle
guid = {AAAAAAAA-0000-0000-0000-000000000003}
link = down
self_echo = no
address = 10.2.0.2
gateway = 10.2.0.1

# no link, no IPv4 address, no gateway
[adapter]
description = Carte vide
guid = {AAAAAAAA-0000-0000-0000-000000000004}
type = 71
link = down
mac =

[card]
name = Realtek RTL8139 Family PCI Fast Ethernet NIC
address = 192.168.1.10
dns = 192.168.1.1

[echo]
answer = 10.2.0.1
)";

TEST(AdapterRecord, GuidOfInterfaceNames) {
  const struct {
    const char* name;
    const char* guid;
  } cases[] = {
      {"\\DEVICE\\TCPIP_{2D3C5B4A-1111-2222-3333-444455556666}", "{2D3C5B4A-1111-2222-3333-444455556666}"},
      {"{A}", "{A}"},
      {"\\DEVICE\\{A}\\X{B}tail", "{A}\\X{B}"},
      {"\\DEVICE\\TCPIP_no_braces", ""},
      {"\\DEVICE\\TCPIP_{unclosed", ""},
      {"x}", "x}"},
      {"}{", ""},
      {"", ""},
  };
  // The cases pin the rule: the span runs from the first "{" to the last "}". Without "{", it
  // starts at the beginning ("x}" stays "x}"). With no "}", or a "}" before the "{", it is empty.
  for (const auto& c : cases) EXPECT_EQ(GuidOfInterfaceName(c.name), c.guid) << c.name;
}

TEST(AdapterRecord, TypeNamesAndHardwareAddresses) {
  // Codes outside the named set come back as their decimal number, as 71 gives "71".
  const std::pair<std::uint32_t, const char*> types[] = {{1, "Autre"}, {6, "Ethernet"}, {9, "Token Ring"}, {15, "FDDI"},
                                                         {23, "PPP"},  {24, "Loopback"}, {28, "SLIP"},     {71, "71"}};
  for (const auto& [code, name] : types) EXPECT_EQ(AdapterTypeName(code), name);
  EXPECT_EQ(MacText({0x00, 0x0c, 0xab}), "00:0C:AB");
  // Six bytes give six uppercase hex pairs and five colons: 12 + 5 = 17 characters.
  EXPECT_EQ(MacText({0, 1, 2, 3, 4, 5}).size(), 17u);
  EXPECT_EQ(MacText({}), "");
}

TEST(AdapterRecord, FilledFromTheChainWithLinkFallbacks) {
  TScopedMemoryTrace trace;
  TMachine machine(Office);
  const auto adapters = machine.Scan();
  ASSERT_EQ(adapters.size(), 4u);

  const TAdapter& card = *adapters[0];
  EXPECT_EQ(card.Description(), "Realtek RTL8139 Family PCI Fast Ethernet NIC");
  EXPECT_EQ(card.AdapterName(), card.Description());
  EXPECT_EQ(card.GUID(), "{AAAAAAAA-0000-0000-0000-000000000001}");
  EXPECT_EQ(card.AdrMac(), "00:0C:29:12:34:56");
  EXPECT_EQ(card.AdapterType(), "Ethernet");
  EXPECT_EQ(card.IPaddresseList(), (std::vector<std::string>{"192.168.1.10", "192.168.1.11"}));
  EXPECT_EQ(card.IPDefaultAdresse(), "192.168.1.10");
  EXPECT_EQ(card.Mask(), "255.255.255.0");
  EXPECT_EQ(card.IPDefaultGateway(), "192.168.1.1");
  EXPECT_TRUE(card.DHCPactif());
  EXPECT_EQ(card.DHCPServerIP(), "192.168.1.1");
  EXPECT_EQ(card.DHCPLeaseObtained(), "1700000000");
  EXPECT_EQ(card.DHCPLeaseExpires(), "1700086400");
  // Three servers do not fit the first buffer; the first two are taken.
  EXPECT_EQ(card.DNS1(), "192.168.1.1");
  EXPECT_EQ(card.DNS2(), "8.8.8.8");
  // The card's position in the interface table, read by the scan.
  EXPECT_EQ(card.InterfaceIndex(), 0);
  EXPECT_TRUE(card.Connected());
  EXPECT_EQ(card.TelnetAvailable(), -1);

  // Each of these adapters reports no link. The second is connected by its own echo, and the third
  // by its gateway's echo. The fourth has no address to ping.
  EXPECT_TRUE(adapters[1]->Connected());
  EXPECT_TRUE(adapters[2]->Connected());
  EXPECT_FALSE(adapters[3]->Connected());
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Interface Connected because Self Ping Reply"));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Interface Connected because Gateway Ping Reply."));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Interface NOT Connected All Ping Reply =>not respond."));

  const TAdapter& empty = *adapters[3];
  EXPECT_TRUE(empty.IPaddresseList().empty());
  EXPECT_EQ(empty.IPDefaultAdresse(), "");
  EXPECT_EQ(empty.Mask(), "");
  EXPECT_EQ(empty.AdrMac(), "");
  EXPECT_EQ(empty.AdapterType(), "71");
  // Only the linkless adapters were pinged, and nothing was sent for the one without addresses.
  EXPECT_EQ(machine.Net.State().EchoLog, (std::vector<std::string>{"10.1.0.2", "10.2.0.2", "10.2.0.1"}));
}

TEST(AdapterRecord, WithoutTheTableOrThePerAdapterCall) {
  TScopedMemoryTrace trace;
  // This system line turns off the per-adapter call, so no DNS is read and DnsSupported stays
  // false.
  TMachine machine(std::string(Office) + "[system]\nper_adapter_info = no\n");
  // With no entry in the table, the table read gives null, and every interface index is -1.
  for (auto& adapter : machine.Net.State().Adapters) adapter.InInterfaceTable = false;
  const auto adapters = machine.Scan();
  ASSERT_EQ(adapters.size(), 4u);
  EXPECT_EQ(machine.Table, nullptr);
  EXPECT_EQ(adapters[0]->InterfaceIndex(), -1);
  EXPECT_EQ(adapters[0]->DNS1(), "");
  EXPECT_FALSE(machine.Api.DnsSupported());
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "Erreur : Pointeur sur Interface Info est nul"));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Procedure_DNS_Supported = FALSE => cannot get Infos AdapterRezo"));
  // The link state needs the table: the card is connected only because its own address answers.
  EXPECT_TRUE(adapters[0]->Connected());
}

TEST(AdapterRecord, InterfaceTableTakesTheLastMatchingEntry) {
  TMachine machine(Office);
  // Two table entries carry the first card's GUID; the last one decides, and it has no link.
  machine.Net.State().Adapters[1].InterfaceName = machine.Net.State().Adapters[0].InterfaceName;
  const auto table = TInterfaceTable::Read(machine.Api);
  ASSERT_TRUE(table);
  // The lookup keeps the last match, position 1, and compares case by case, so the lowercase GUID
  // finds nothing.
  EXPECT_EQ(table->IndexOfGuid("{AAAAAAAA-0000-0000-0000-000000000001}"), 1);
  EXPECT_FALSE(table->LinkState(machine.Api, "{AAAAAAAA-0000-0000-0000-000000000001}"));
  EXPECT_EQ(table->IndexOfGuid("{aaaaaaaa-0000-0000-0000-000000000001}"), -1);
  EXPECT_EQ(InterfaceIndexOfGuid(table.get(), "{none}"), -1);
}

TEST(AdapterRecord, ChainErrorsAreTracedWithTheirTexts) {
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {50, "Erreur : GetAdaptersInfo n'est pas supporté par ce système d'exploitation."},
      {87, "Erreur : Problème avec un des paramètres."},
      {232, "Erreur : Il n'y a aucune information disponible."},
      {31, "Erreur : Un périphérique attaché au système ne fonctionne pas correctement."},
  };
  for (const auto& c : cases) {
    TScopedMemoryTrace trace;
    // The appended line makes the chain read fail with that code. The code is returned, the chain
    // stays empty, and the trace shows the French text for that code.
    TMachine machine(std::string(Office) + "[system]\nadapters_info_error = " + std::to_string(c.code) + "\n");
    std::vector<TIpAdapterInfo> chain;
    EXPECT_EQ(ReadAdapterChain(machine.Api, chain), c.code);
    EXPECT_TRUE(chain.empty());
    EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, c.text)) << c.code;
  }
}

TEST(AdapterRecord, AMissingServiceReportsFailureWithoutTouchingTheSystem) {
  TScopedMemoryTrace trace;
  // With no helper, init fails, every call returns ProcNotFound without reaching a system, and no
  // table is read.
  TIpHlpApi none(nullptr);
  EXPECT_FALSE(none.IpHlpApiInitAPI());
  EXPECT_FALSE(none.Available());
  std::vector<TIpAdapterInfo> chain;
  EXPECT_EQ(ReadAdapterChain(none, chain), ip_error::ProcNotFound);
  EXPECT_EQ(none.IpReleaseAddress({2, "x"}), ip_error::ProcNotFound);
  EXPECT_EQ(TInterfaceTable::Read(none), nullptr);

  // Here the helper exists but lacks the adapter calls. Init still fails, and renew returns
  // ProcNotFound without adding to the network's renew log.
  TMachine machine(std::string(Office) + "[system]\nadapter_calls = no\n");
  TIpHlpApi missing(machine.Helper.get());
  EXPECT_FALSE(missing.IpHlpApiInitAPI());
  EXPECT_EQ(missing.IpRenewAddress({2, "x"}), ip_error::ProcNotFound);
  EXPECT_TRUE(machine.Net.State().RenewLog.empty());
}

TEST(AdapterRecord, StoredCardIsSearchedOnceAndRewritten) {
  TScopedMemoryTrace trace;
  TMachine machine(Office);
  const auto adapters = machine.Scan();
  TAdapter& card = *adapters[0];
  TAdapter& other = *adapters[3];
  // The index starts as not searched. RegistreOk runs the search, which finds stored card 0
  // through the card's name.
  EXPECT_EQ(card.NdisIndex(), TAdapter::NdisNotSearched);
  EXPECT_TRUE(card.RegistreOk());
  EXPECT_EQ(card.NdisIndex(), 0);
  card.getinfo_CHeckTCPIP();
  EXPECT_TRUE(card.RegistryInfoLoaded());
  EXPECT_FALSE(card.CHeckTCPIP_DHCP());
  EXPECT_FALSE(card.CHeckTCPIP_DNSAuto());
  EXPECT_EQ(card.CHeckTCPIP_DNS1(), "192.168.1.1");
  EXPECT_EQ(card.CHeckTCPIP_DNS2(), "");
  // A second read is skipped and only traced.
  card.getinfo_CHeckTCPIP();
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Informations already found"));

  // The empty adapter has no stored card, so the read marks it not found, and reconfiguring is
  // refused.
  other.getinfo_CHeckTCPIP();
  EXPECT_TRUE(other.RegistryInfoLoaded());
  EXPECT_EQ(other.NdisIndex(), TAdapter::NdisNotFound);
  EXPECT_FALSE(other.CanEnableDHCPDNS());
  EXPECT_FALSE(other.EnableDHCPandDNS());
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Cannot Reconfig"));
  // A reset puts it back to not searched, so the next use searches again.
  other.ResetRegistryInfo();
  EXPECT_EQ(other.NdisIndex(), TAdapter::NdisNotSearched);
  EXPECT_FALSE(other.RegistryInfoLoaded());

  EXPECT_TRUE(card.CanEnableDHCPDNS());
  // Rewrites stored card 0. Reading it back through Cards shows both DHCP and automatic DNS turned
  // on.
  EXPECT_TRUE(card.EnableDHCPandDNS());
  bool dhcp = false;
  bool dnsAuto = false;
  std::string dns1;
  std::string dns2;
  machine.Cards.getinfo_CHeckTCPIP(0, dhcp, dnsAuto, dns1, dns2);
  EXPECT_TRUE(dhcp && dnsAuto);
}

}  // namespace
}  // namespace velnari
