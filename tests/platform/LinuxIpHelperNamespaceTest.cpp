// The Linux IP Helper service on real interfaces. They live in a network namespace this test
// creates and removes; the reading runs in a child process inside it (this very program, asked
// for one test), so the machine's own interfaces are never looked at, and the DHCP clients it
// may run are recording scripts in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/linux/LinuxIpHelper.h"
#include "tests/common/NetNamespace.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

constexpr const char* ChildFolder = "VELNARI_TEST_NETNS_FOLDER";

// The files of the machine the child sees: lease files, resolver configuration and a DHCP client
// that only writes down how it was called.
void LayOutMachine(const std::string& root) {
  for (const char* folder : {"/var/dhcp", "/run", "/etc", "/bin"}) std::filesystem::create_directories(root + folder);
  test::WriteFile(root + "/var/dhcp/dhclient.veth-a.leases",
                  "lease {\n  interface \"veth-a\";\n  fixed-address 10.55.0.2;\n"
                  "  option dhcp-server-identifier 10.55.0.1;\n  option dhcp-lease-time 7200;\n"
                  "  option domain-name-servers 10.55.0.53,10.55.0.54;\n  expire epoch 1900000000;\n}\n");
  test::WriteFile(root + "/etc/resolv.conf", "nameserver 10.55.0.99\n");
  const std::string client = root + "/bin/dhclient";
  test::WriteFile(client, "#!/bin/sh\necho \"$@\" >> \"" + root + "/calls\"\n");
  ::chmod(client.c_str(), 0755);
}

const TIpAdapterInfo* Named(const std::vector<TIpAdapterInfo>& chain, const std::string& name) {
  for (const TIpAdapterInfo& record : chain) {
    if (record.Description == name) return &record;
  }
  return nullptr;
}

TEST(LinuxIpHelperNamespace, ReadsTheInterfacesOfItsOwnNamespace) {
  const std::string unavailable = test::TNetNamespace::Unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  test::TTempDir folder;
  LayOutMachine(folder.Path());
  test::TNetNamespace ns("iphlp");
  ASSERT_TRUE(ns.Ok());
  ASSERT_TRUE(ns.Ip({"link", "add", "veth-a", "type", "veth", "peer", "name", "veth-b"}));
  ASSERT_TRUE(ns.Ip({"addr", "add", "10.55.0.2/24", "dev", "veth-a", "valid_lft", "7200", "preferred_lft", "7200"}));
  ASSERT_TRUE(ns.Ip({"link", "set", "veth-a", "up"}));
  ASSERT_TRUE(ns.Ip({"link", "set", "veth-b", "up"}));
  ASSERT_TRUE(ns.Ip({"route", "add", "default", "via", "10.55.0.1", "dev", "veth-a"}));
  // A link whose other end is down has no carrier; its address has a lifetime that no lease
  // file explains.
  ASSERT_TRUE(ns.Ip({"link", "add", "veth-c", "type", "veth", "peer", "name", "veth-d"}));
  ASSERT_TRUE(ns.Ip({"addr", "add", "10.66.0.2/24", "dev", "veth-c", "valid_lft", "600", "preferred_lft", "600"}));
  ASSERT_TRUE(ns.Ip({"link", "set", "veth-c", "up"}));

  const test::TProcessResult child = test::RunProgram(
      ns.Exec({test::SelfPath(), "--gtest_filter=LinuxIpHelperInside.*", "--gtest_also_run_disabled_tests"}),
      {std::string(ChildFolder) + "=" + folder.Path()}, std::chrono::seconds(60));
  EXPECT_EQ(child.ExitCode, 0) << child.Out << child.Err;
  EXPECT_NE(child.Out.find("[  PASSED  ] 1 test"), std::string::npos) << child.Out;
}

// Runs only inside the namespace above, started by it.
TEST(LinuxIpHelperInside, DISABLED_ChainTableStatesDnsAndClients) {
  const char* root = std::getenv(ChildFolder);
  if (!root) GTEST_SKIP() << "runs inside the namespace test only";
  TLinuxNetPaths paths;
  paths.Run = std::string(root) + "/run";
  paths.VarLib = std::string(root) + "/var";
  paths.Etc = std::string(root) + "/etc";
  paths.ClientDirs = {std::string(root) + "/bin"};
  auto helper = MakeLinuxIpHelper(paths);

  std::vector<TIpAdapterInfo> chain;
  std::uint32_t size = TIpHelper::AdapterInfoSize;
  ASSERT_EQ(helper->GetAdaptersInfo(chain, size), ip_error::BufferOverflow);
  ASSERT_EQ(helper->GetAdaptersInfo(chain, size), ip_error::Success);
  // The loopback interface is not an adapter.
  ASSERT_EQ(chain.size(), 4u);
  const TIpAdapterInfo* veth = Named(chain, "veth-a");
  const TIpAdapterInfo* peer = Named(chain, "veth-b");
  const TIpAdapterInfo* unplugged = Named(chain, "veth-c");
  ASSERT_TRUE(veth && peer && unplugged);
  EXPECT_EQ(veth->Type, if_type::Ethernet);
  EXPECT_EQ(veth->Address.size(), 6u);
  ASSERT_EQ(veth->IpAddressList.size(), 1u);
  EXPECT_EQ(veth->IpAddressList[0], (TIpAddrString{"10.55.0.2", "255.255.255.0"}));
  ASSERT_EQ(veth->GatewayList.size(), 1u);
  EXPECT_EQ(veth->GatewayList[0].IpAddress, "10.55.0.1");
  EXPECT_EQ(veth->DhcpEnabled, 1u);
  EXPECT_EQ(veth->DhcpServer.IpAddress, "10.55.0.1");
  EXPECT_EQ(veth->LeaseExpires, 1900000000);
  EXPECT_EQ(veth->LeaseObtained, 1900000000 - 7200);
  EXPECT_TRUE(peer->IpAddressList.empty());
  EXPECT_TRUE(peer->GatewayList.empty());
  EXPECT_EQ(peer->DhcpEnabled, 0u);
  EXPECT_EQ(unplugged->DhcpEnabled, 1u);
  EXPECT_NEAR(static_cast<double>(unplugged->LeaseExpires), static_cast<double>(std::time(nullptr) + 600), 30);
  EXPECT_TRUE(unplugged->GatewayList.empty());

  // The same names give the same GUIDs, and the table names hold them.
  std::vector<TIpAdapterInfo> again;
  ASSERT_EQ(helper->GetAdaptersInfo(again, size), ip_error::Success);
  EXPECT_EQ(Named(again, "veth-a")->AdapterName, veth->AdapterName);
  std::vector<TIpInterfaceEntry> table;
  std::uint32_t tableSize = InterfaceTableSize(1);
  ASSERT_EQ(helper->GetInterfaceInfo(table, tableSize), ip_error::InsufficientBuffer);
  ASSERT_EQ(helper->GetInterfaceInfo(table, tableSize), ip_error::Success);
  const auto entry = std::find_if(table.begin(), table.end(), [&](const TIpInterfaceEntry& e) { return e.Index == veth->Index; });
  ASSERT_NE(entry, table.end());
  EXPECT_EQ(entry->Name, "\\DEVICE\\TCPIP_" + veth->AdapterName);

  TIfRow row;
  row.Index = veth->Index;
  ASSERT_EQ(helper->GetIfEntry(row), ip_error::Success);
  EXPECT_EQ(row.OperStatus, if_oper::Operational);
  row.Index = unplugged->Index;
  ASSERT_EQ(helper->GetIfEntry(row), ip_error::Success);
  EXPECT_NE(row.OperStatus, if_oper::Operational);

  // DNS: the lease's servers; the resolver configuration serves the default route's interface
  // only when nothing more specific is known.
  TIpPerAdapterInfo dns;
  std::uint32_t dnsSize = PerAdapterInfoSize(2);
  ASSERT_EQ(helper->GetPerAdapterInfo(veth->Index, dns, dnsSize), ip_error::Success);
  EXPECT_EQ(dns.DnsServerList, (std::vector<std::string>{"10.55.0.53", "10.55.0.54"}));
  ASSERT_EQ(helper->GetPerAdapterInfo(unplugged->Index, dns, dnsSize), ip_error::Success);
  EXPECT_TRUE(dns.DnsServerList.empty());

  // Release and renew go to the client that holds the lease; a fixed address is refused and an
  // address whose client is unknown is not guessed at.
  EXPECT_EQ(helper->IpReleaseAddress(*entry), ip_error::Success);
  EXPECT_EQ(helper->IpRenewAddress(*entry), ip_error::Success);
  EXPECT_EQ(test::ReadFile(std::string(root) + "/calls"), "-r veth-a\n-1 veth-a\n");
  const TIpInterfaceEntry peerEntry{peer->Index, "\\DEVICE\\TCPIP_" + peer->AdapterName};
  EXPECT_EQ(helper->IpRenewAddress(peerEntry), ip_error::InvalidParameter);
  const TIpInterfaceEntry unpluggedEntry{unplugged->Index, "\\DEVICE\\TCPIP_" + unplugged->AdapterName};
  EXPECT_EQ(helper->IpReleaseAddress(unpluggedEntry), ip_error::NotSupported);
  EXPECT_EQ(helper->IpReleaseAddress({veth->Index, "\\DEVICE\\TCPIP_{not-this-one}"}), ip_error::InvalidParameter);
}

}  // namespace
}  // namespace velnari
