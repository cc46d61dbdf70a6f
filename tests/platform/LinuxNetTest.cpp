// The Linux network services: the parsers of the system files, and echo. Echo goes to 127.0.0.1
// only; nothing here reads or changes the machine's interfaces.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/linux/LinuxIcmp.h"
#include "platform/linux/LinuxIpHelper.h"
#include "tests/common/LoopWatchdog.h"

namespace velnari {
namespace {

// Only default routes count. The gateway field is little-endian hex, so 0101A8C0 is read as the
// bytes C0 A8 01 01, giving 192.168.1.1. The header, the eth0 subnet route (destination 0001A8C0),
// tun0's default without a gateway and the short "bad line" all yield nothing.
TEST(LinuxNetFiles, DefaultRoutesOfProcNetRoute) {
  const std::string text =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      "wlan0\t00000000\t01000A0A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
      "bad line\n";
  const std::vector<TDefaultRoute> routes = ParseProcNetRoute(text);
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].Interface, "eth0");
  EXPECT_EQ(routes[0].Gateway, "192.168.1.1");
  EXPECT_EQ(routes[0].Metric, 100);
  // By the same byte order, wlan0's 01000A0A becomes 10.10.0.1.
  EXPECT_EQ(routes[1].Gateway, "10.10.0.1");
}

TEST(LinuxNetFiles, ResolverAndNetworkdDns) {
  // Only IPv4 servers are kept, so fe80::1 is dropped. A tab after the keyword and spaces around
  // the line are accepted, and comment and search lines are ignored.
  EXPECT_EQ(ParseResolvConf("# generated\nnameserver 192.168.1.1\nnameserver fe80::1\n  nameserver\t8.8.8.8 \n"
                            "search example\n"),
            (std::vector<std::string>{"192.168.1.1", "8.8.8.8"}));
  // DNS= holds a space-separated list; the IPv6 entry is dropped and the rest keep their order.
  EXPECT_EQ(ParseNetworkdLinkDns("ADMIN_STATE=configured\nDNS=10.0.0.1 2001:db8::1 10.0.0.2\nNTP=\n"),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
}

TEST(LinuxNetFiles, NetworkdLease) {
  // The second argument is the current time. Obtained takes it, and Expires adds LIFETIME:
  // 1700000000 + 86400 = 1700086400.
  const TLeaseInfo lease = ParseNetworkdLease(
      "# This is private data. Do not parse.\nADDRESS=192.168.1.20\nNETMASK=255.255.255.0\nROUTER=192.168.1.1\n"
      "SERVER_ADDRESS=192.168.1.1\nLIFETIME=86400\nDNS=192.168.1.1 1.1.1.1\n",
      1700000000);
  EXPECT_TRUE(lease.Found);
  EXPECT_EQ(lease.Address, "192.168.1.20");
  EXPECT_EQ(lease.Server, "192.168.1.1");
  EXPECT_EQ(lease.Obtained, 1700000000);
  EXPECT_EQ(lease.Expires, 1700086400);
  EXPECT_EQ(lease.Dns, (std::vector<std::string>{"192.168.1.1", "1.1.1.1"}));
  // Without an ADDRESS line the lease is not found, even though a lifetime is given.
  EXPECT_FALSE(ParseNetworkdLease("LIFETIME=60\n", 5).Found);
}

TEST(LinuxNetFiles, DhclientLeasesTakeTheLastOfTheInterface) {
  const std::string text = R"(lease {
  interface "eth0";
  fixed-address 192.168.1.20;
  option dhcp-lease-time 3600;
  option dhcp-server-identifier 192.168.1.1;
  expire 2 2024/01/02 03:00:00;
}
lease {
  interface "eth1";
  fixed-address 10.0.0.9;
}
lease {
  interface "eth0";
  fixed-address 192.168.1.21;
  option subnet-mask 255.255.255.0;
  option domain-name-servers 192.168.1.1,9.9.9.9;
  option dhcp-lease-time 86400;
  option dhcp-server-identifier 192.168.1.254;
  renew 2 2024/01/02 10:00:00;
  expire epoch 1704240000; # Wed Jan 03 00:00:00 2024
}
)";
  // Of the two eth0 blocks the later one wins, and eth1's block in between is skipped. Obtained is
  // derived as the expiry minus dhcp-lease-time.
  const TLeaseInfo lease = ParseDhclientLeases(text, "eth0");
  EXPECT_TRUE(lease.Found);
  EXPECT_EQ(lease.Address, "192.168.1.21");
  EXPECT_EQ(lease.Server, "192.168.1.254");
  EXPECT_EQ(lease.Expires, 1704240000);
  EXPECT_EQ(lease.Obtained, 1704240000 - 86400);
  EXPECT_EQ(lease.Dns, (std::vector<std::string>{"192.168.1.1", "9.9.9.9"}));
  // Searching from offset 10 skips the "lease {" at the start and cuts at the next one, leaving
  // only the first block. Its expire is in the weekday-date-time form and is read as UTC.
  const TLeaseInfo first = ParseDhclientLeases(text.substr(0, text.find("lease {", 10)), "eth0");
  EXPECT_EQ(first.Expires, 1704164400);  // 2024-01-02 03:00:00 UTC
  // No block names wlan0, so nothing is found.
  EXPECT_FALSE(ParseDhclientLeases(text, "wlan0").Found);
}

TEST(LinuxIcmp, NoPermissionForAnyEchoSocketIsAClearError) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  // Each case gives what the datagram and the raw attempt return; the EMFILE case's raw value is
  // never reached.
  const struct {
    int datagram;
    int raw;
    const char* says;
  } cases[] = {
      {-EACCES, -EPERM, "no permission for an ICMP socket"},
      {-EPROTONOSUPPORT, -EPERM, "ping_group_range"},
      {-EMFILE, 0, "cannot open an ICMP socket: Too many open files"},
  };
  for (const auto& c : cases) {
    std::vector<int> asked;
    // The factory passed in replaces socket creation: it receives the socket type and returns a
    // descriptor or a negated errno, and it records each type asked for.
    auto service = MakeLinuxIcmpService([&](int type) {
      asked.push_back(type);
      return type == SOCK_DGRAM ? c.datagram : c.raw;
    });
    std::string error;
    // A failed Open gives no handle and leaves its reason in error.
    EXPECT_EQ(service->Open(*loop, error), nullptr);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // The raw socket is tried only when the datagram one was refused for want of permission.
    EXPECT_EQ(asked.size(), c.datagram == -EMFILE ? 1u : 2u);
  }
}

TEST(LinuxIcmp, EchoToLoopbackIsAnswered) {
  // Real clock and real sockets; the test is skipped where the machine permits no echo socket.
  auto loop = MakePollEventLoop(TClockMode::Real);
  auto service = MakeLinuxIcmpService();
  std::string error;
  auto handle = service->Open(*loop, error);
  if (!handle) GTEST_SKIP() << "this machine allows no echo socket: " << error;
  TIPv4 address = 0;
  ASSERT_TRUE(service->Resolve("127.0.0.1", address));
  for (int size : {0, 56, 1400}) {
    TEchoRequest request;
    request.Address = address;
    request.Size = size;
    request.TTL = 3;
    request.Timeout = TLoopDuration(3000);
    std::optional<TEchoReply> reply;
    handle->SendEcho(request, [&](const TEchoReply& answer) { reply = answer; });
    // The reply comes through the loop, so the loop runs until the callback has stored it.
    ASSERT_TRUE(test::RunLoopUntil(*loop, [&] { return reply.has_value(); }));
    EXPECT_TRUE(reply->Replied) << reply->Error;
    EXPECT_EQ(reply->DataSize, size);
    EXPECT_EQ(IPv4Text(reply->From), "127.0.0.1");
  }
  // Out-of-range parameters are refused without sending.
  TEchoRequest bad;
  bad.Address = address;
  // A TTL of 0 is out of range. The refusal still arrives as a callback through the loop, not as a
  // return value.
  bad.TTL = 0;
  std::optional<TEchoReply> reply;
  handle->SendEcho(bad, [&](const TEchoReply& answer) { reply = answer; });
  ASSERT_TRUE(test::RunLoopUntil(*loop, [&] { return reply.has_value(); }));
  EXPECT_FALSE(reply->Replied);
  EXPECT_FALSE(reply->Error.empty());
}

TEST(LinuxIcmp, ARefusedRequestIsDroppedWithItsHandle) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  // Any datagram socket will do as the handle's: a refused request never reaches it.
  auto service = MakeLinuxIcmpService([](int) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A failure is returned as a negated errno, the same convention the factory uses above.
    return fd >= 0 ? fd : -errno;
  });
  std::string error;
  auto handle = service->Open(*loop, error);
  ASSERT_TRUE(handle) << error;
  TEchoRequest bad;
  bad.TTL = 0;
  bool called = false;
  handle->SendEcho(bad, [&](const TEchoReply&) { called = true; });
  // The one waiting for the answer is gone with the handle: nothing may call it any more.
  handle.reset();
  // The predicate never holds, so the loop runs for the full 100, giving any queued refusal the
  // chance to fire.
  ProcessEventsUntil(*loop, [] { return false; }, TLoopDuration(100));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace velnari
