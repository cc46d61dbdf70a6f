// The echo component: its defaults, its events, the addresses it never sends to, and a system
// that refuses echo sockets.
#include "adapters/Ping.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>

#include "adapters/Ad_Manag_CheckTCP.h"
#include "adapters/Ad_Manag_IpHlpApi.h"
#include "adapters/Ad_Manag_U_Adapter.h"
#include "platform/linux/LinuxIcmp.h"
#include "platform/sim/SimNetwork.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

TEST(Ping, DefaultsEventsAndAddressesNeverSentTo) {
  std::string error;
  TSimNetwork network = *TSimNetwork::Parse("[echo]\nanswer = 10.0.0.1\ndelay_ms = 7\n", error);
  auto icmp = network.MakeIcmpService();
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  test::TLoopWatchdog watchdog;
  TPing ping(*icmp, *loop);
  EXPECT_EQ(ping.Size(), 56);
  EXPECT_EQ(ping.Timeout(), 4000);
  EXPECT_EQ(ping.TTL(), 64);
  EXPECT_EQ(ping.Flags(), 0);
  std::vector<std::string> events;
  ping.OnDnsLookupDone = [&](TPing&, int failed) { events.push_back("dns " + std::to_string(failed)); };
  ping.OnEchoRequest = [&](TPing&) { events.push_back("request"); };
  ping.OnEchoReply = [&](TPing&, int replies) { events.push_back("reply " + std::to_string(replies)); };
  ping.OnDisplay = [&](TPing&, const std::string& text) { events.push_back(text); };

  ping.SetAddress("10.0.0.1");
  EXPECT_EQ(ping.Ping(), 1);
  EXPECT_EQ(ping.Reply().RoundTrip, TLoopDuration(7));
  EXPECT_EQ(events, (std::vector<std::string>{"dns 0", "Pinging 10.0.0.1 - 56 bytes of data, TTL=64", "request",
                                              "Received from 10.0.0.1 in 7 ms", "reply 1"}));
  // A silent host costs the timeout that was set, on the loop's clock.
  ping.SetAddress("10.0.0.2");
  ping.SetTimeout(1500);
  const TLoopTime start = loop->Now();
  EXPECT_EQ(ping.Ping(), 0);
  EXPECT_EQ(loop->Now() - start, TLoopDuration(1500));
  // No address, or one that names nothing, is never resolved nor sent to.
  for (const char* address : {"", "0.0.0.0", "router.example"}) {
    events.clear();
    ping.SetAddress(address);
    EXPECT_EQ(ping.Ping(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"dns 1", std::string("Unable to resolve ") + address}));
  }
  EXPECT_EQ(network.State().EchoLog, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
}

TEST(Ping, NoEchoSocketAllowedIsAClearErrorAndNoReply) {
  auto refusing = MakeLinuxIcmpService([](int) { return -EPERM; });
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  try {
    TPing ping(*refusing, *loop);
    ADD_FAILURE() << "the echo component was created without an echo socket";
  } catch (const EICMPException& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Unable to get ping handle: no permission for an ICMP socket", 0), 0u)
        << error.what();
  }
  // An adapter whose echo cannot be created reports no reply and goes on.
  test::TTempDir folder;
  auto store = MakeFileRegistryStore(folder.Path());
  TIpHlpApi api(nullptr);
  TCheckTCP cards(*store, TTcpipFamily::W2K);
  TAdapterServices services{*loop, refusing.get(), api, cards};
  TAdapter adapter(services);
  EXPECT_FALSE(adapter.PingReply("127.0.0.1"));
}

}  // namespace
}  // namespace velnari
