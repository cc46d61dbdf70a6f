/*
 * Tests TSimNetwork, which parses a sectioned text fixture of adapters, cards and echo settings
 * into a TSimNetworkState and hands out an IP helper and an ICMP service that act on that state.
 * The helper copies the size negotiation of the system calls: a buffer size that is too small
 * gives BufferOverflow and the needed size, and a second call with that size succeeds. Release and
 * renew change an adapter's first address and are appended to logs in the state. Echo requests are
 * answered through an event loop, so a virtual clock lets timeouts pass without real waiting.
 */
#include "platform/sim/SimNetwork.h"

#include <gtest/gtest.h>

#include "tests/common/LoopWatchdog.h"

namespace velnari {
namespace {

// Two adapters: the first uses DHCP and has two addresses, the second of them without a mask. The
// second is down, left out of the interface table, and does not answer echoes to its own address.
// There is also one card and an echo target that answers after 3 ms.
constexpr const char* TwoAdapters = R"(
# a PC with a card and the router's USB link
[adapter]
description = Realtek RTL8139 Family PCI Fast Ethernet NIC
mac = 00:0c:29:12:34:56
dhcp = yes
address = 192.168.1.10 255.255.255.0
address = 10.0.0.5
gateway = 192.168.1.1
dns = 192.168.1.1
dns = 8.8.8.8
lease_obtained = 1700000000
lease_expires = 1700086400

[adapter]
description = RNDIS nic device
guid = {11111111-2222-3333-4444-555555555555}
link = down
in_interface_table = no
self_echo = no
address = 192.168.2.5

[card]
name = Realtek RTL8139
dhcp = yes

[echo]
answer = 192.168.1.1
delay_ms = 3
)";

// A parse failure is reported through gtest with its message, and a default network is returned so
// that the test still runs and fails on its own expectations.
TSimNetwork Parsed(const std::string& text) {
  std::string error;
  auto network = TSimNetwork::Parse(text, error);
  EXPECT_TRUE(network) << error;
  return network ? *network : TSimNetwork();
}

TEST(SimNetwork, FixtureFillsAdaptersCardsAndEcho) {
  const TSimNetwork network = Parsed(TwoAdapters);
  const TSimNetworkState& state = network.State();
  ASSERT_EQ(state.Adapters.size(), 2u);
  const TIpAdapterInfo& card = state.Adapters[0].Info;
  // Indexes start at 2, so the second adapter is index 3, which the GetIfEntry check later finds
  // Disconnected because of link = down.
  EXPECT_EQ(card.Index, 2u);
  EXPECT_EQ(card.Address, (std::vector<std::uint8_t>{0x00, 0x0C, 0x29, 0x12, 0x34, 0x56}));
  EXPECT_EQ(card.DhcpEnabled, 1u);
  ASSERT_EQ(card.IpAddressList.size(), 2u);
  EXPECT_EQ(card.IpAddressList[1], (TIpAddrString{"10.0.0.5", "255.255.255.0"}));
  EXPECT_EQ(card.LeaseExpires, 1700086400);
  // An adapter without a GUID gets a stable one, and the usual interface name holds it.
  EXPECT_EQ(card.AdapterName, Parsed(TwoAdapters).State().Adapters[0].Info.AdapterName);
  // 38 characters is the length of a braced GUID such as the second adapter's: 32 hex digits, 4
  // dashes and 2 braces.
  EXPECT_EQ(card.AdapterName.size(), 38u);
  EXPECT_EQ(state.Adapters[0].InterfaceName, "\\DEVICE\\TCPIP_" + card.AdapterName);
  EXPECT_EQ(state.Adapters[1].Info.AdapterName, "{11111111-2222-3333-4444-555555555555}");
  EXPECT_FALSE(state.Adapters[1].LinkUp);
  ASSERT_EQ(state.Cards.size(), 1u);
  EXPECT_TRUE(state.Cards[0].Dhcp);
  EXPECT_EQ(state.EchoDelay, TLoopDuration(3));
}

TEST(SimNetwork, MalformedFixturesSayWhere) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"description = x\n", "line 1: an item before any section"},
      {"[adapter]\naddress = 300.1.1.1\n", "line 2: unknown key or bad value: address = 300.1.1.1"},
      {"[adapter]\nmac = 00:zz\n", "line 2: unknown key or bad value: mac = 00:zz"},
      {"\n[router]\n", "line 2: unknown section [router]"},
      {"[adapter\n", "line 1: unterminated section name"},
      {"[adapter]\ndhcp = maybe\n", "line 2: unknown key or bad value: dhcp = maybe"},
      {"[echo]\nno equal sign\n", "line 2: no '=' in the line"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(TSimNetwork::Parse(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(SimNetwork, IpHelperAsksForBiggerBuffersLikeTheLibrary) {
  const TSimNetwork network = Parsed(TwoAdapters);
  auto helper = network.MakeIpHelper();
  std::vector<TIpAdapterInfo> chain;
  // Starting with room for one adapter info, the two-adapter chain needs twice that. The first
  // call therefore fails, reports the needed size and leaves the chain empty.
  std::uint32_t size = TIpHelper::AdapterInfoSize;
  EXPECT_EQ(helper->GetAdaptersInfo(chain, size), ip_error::BufferOverflow);
  EXPECT_EQ(size, 2 * TIpHelper::AdapterInfoSize);
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(helper->GetAdaptersInfo(chain, size), ip_error::Success);
  EXPECT_EQ(chain.size(), 2u);

  // The USB link is missing from the interface table: one entry fits the first buffer.
  std::vector<TIpInterfaceEntry> table;
  size = InterfaceTableSize(1);
  ASSERT_EQ(helper->GetInterfaceInfo(table, size), ip_error::Success);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Index, 2u);

  TIpPerAdapterInfo dns;
  size = PerAdapterInfoSize(1);
  // The overflowing call updates size, so repeating it with the same variable succeeds.
  EXPECT_EQ(helper->GetPerAdapterInfo(2, dns, size), ip_error::BufferOverflow);
  EXPECT_EQ(helper->GetPerAdapterInfo(2, dns, size), ip_error::Success);
  EXPECT_EQ(dns.DnsServerList, (std::vector<std::string>{"192.168.1.1", "8.8.8.8"}));

  TIfRow row;
  row.Index = 3;
  ASSERT_EQ(helper->GetIfEntry(row), ip_error::Success);
  EXPECT_EQ(row.OperStatus, if_oper::Disconnected);
  // An index that names no adapter is an error.
  row.Index = 99;
  EXPECT_NE(helper->GetIfEntry(row), ip_error::Success);
}

TEST(SimNetwork, ReleaseAndRenewChangeTheLeaseAndAreRecorded) {
  TSimNetwork network = Parsed(TwoAdapters);
  auto helper = network.MakeIpHelper();
  // Index 2 with the first adapter's interface name addresses the adapter that is in the interface
  // table.
  const TIpInterfaceEntry entry{2, network.State().Adapters[0].InterfaceName};
  EXPECT_EQ(helper->IpReleaseAddress(entry), ip_error::Success);
  EXPECT_EQ(network.State().Adapters[0].Info.IpAddressList.front().IpAddress, "0.0.0.0");
  EXPECT_EQ(helper->IpRenewAddress(entry), ip_error::Success);
  EXPECT_EQ(network.State().Adapters[0].Info.IpAddressList.front().IpAddress, "192.168.1.10");
  // An interface that is not in the table cannot be driven.
  EXPECT_EQ(helper->IpRenewAddress({3, network.State().Adapters[1].InterfaceName}), ip_error::InvalidParameter);
  // The refused renew is still recorded: one release, plus one accepted and one refused renew,
  // gives logs of 1 and 2.
  EXPECT_EQ(network.State().ReleaseLog.size(), 1u);
  EXPECT_EQ(network.State().RenewLog.size(), 2u);
}

TEST(SimNetwork, EchoAnswersListedHostsAndOwnAddressesOnTheLoop) {
  const TSimNetwork network = Parsed(TwoAdapters);
  auto icmp = network.MakeIcmpService();
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  std::string error;
  auto handle = icmp->Open(*loop, error);
  ASSERT_TRUE(handle);
  const struct {
    const char* host;
    bool replies;
  } cases[] = {{"192.168.1.1", true}, {"192.168.1.10", true}, {"192.168.2.5", false}, {"192.168.1.77", false}};
  for (const auto& c : cases) {
    TIPv4 address = 0;
    ASSERT_TRUE(icmp->Resolve(c.host, address));
    TEchoRequest request;
    request.Address = address;
    const TLoopTime start = loop->Now();
    std::optional<TEchoReply> reply;
    handle->SendEcho(request, [&](const TEchoReply& answer) { reply = answer; });
    // RunLoopUntil advances the virtual clock, so a silent host reaches its timeout at once in
    // real time.
    ASSERT_TRUE(test::RunLoopUntil(*loop, [&] { return reply.has_value(); }));
    EXPECT_EQ(reply->Replied, c.replies) << c.host;
    // A silent host costs the whole timeout, on the virtual clock.
    EXPECT_EQ(loop->Now() - start >= request.Timeout, !c.replies) << c.host;
  }
  TIPv4 ignored = 0;
  // A host name does not resolve.
  EXPECT_FALSE(icmp->Resolve("router.example", ignored));
  // All four sends are logged whether answered or not, and the failed Resolve adds nothing.
  EXPECT_EQ(network.State().EchoLog.size(), 4u);
}

TEST(SimNetwork, RequestsAreDroppedWithTheirHandle) {
  const TSimNetwork network = Parsed(TwoAdapters);
  auto icmp = network.MakeIcmpService();
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  std::string error;
  auto handle = icmp->Open(*loop, error);
  ASSERT_TRUE(handle);
  TEchoRequest request;
  ASSERT_TRUE(icmp->Resolve("192.168.1.1", request.Address));
  int called = 0;
  // The second request is refused (one at a time); both go with the handle.
  handle->SendEcho(request, [&](const TEchoReply&) { ++called; });
  handle->SendEcho(request, [&](const TEchoReply&) { ++called; });
  // Dropping the handle before the loop turns must cancel both pending replies.
  handle.reset();
  // The predicate never holds, so the loop runs the full 100 ms of loop time, long enough for the
  // 3 ms echo delay to pass.
  ProcessEventsUntil(*loop, [] { return false; }, TLoopDuration(100));
  EXPECT_EQ(called, 0);
}

}  // namespace
}  // namespace velnari
