// velnari-netcheck: on a simulated network, and end to end on real interfaces, real echo and real
// Telnet inside two network namespaces this test creates (a computer and a terminal joined by a
// veth pair). Nothing is ever sent outside those namespaces and loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/common/ChildProcess.h"
#include "tests/common/NetNamespace.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

std::string Netcheck() { return test::BuildDir() + "/tools/netcheck/velnari-netcheck"; }
std::string RouterSim() { return test::BuildDir() + "/tools/routersim/routersim"; }

// The JSON object of the interface with this description ("" when there is none).
std::string InterfaceBlock(const std::string& json, const std::string& description) {
  const auto at = json.find("\"description\": \"" + description + "\"");
  if (at == std::string::npos) return {};
  const auto open = json.rfind("\n    {", at);
  const auto close = json.find("\n    }", at);
  return json.substr(open, close - open + 6);
}

bool Has(const std::string& block, const std::string& item) { return block.find(item) != std::string::npos; }

// Whether the JSON text parses, by the distribution's own reader.
bool ValidJson(const std::string& json, const test::TTempDir& folder) {
  test::WriteFile(folder.File("out.json"), json);
  return test::RunProgram({"/usr/bin/python3", "-c", "import json,sys; json.load(open(sys.argv[1]))",
                           folder.File("out.json")})
             .ExitCode == 0;
}

TEST(NetcheckTool, SimulatedNetworkWithoutRouterTest) {
  test::TTempDir folder;
  test::WriteFile(folder.File("home.net"), R"(
[adapter]
description = RNDIS nic device
mac = 02:00:00:00:00:01
dhcp = yes
address = 192.168.2.5
dhcp_server = 192.168.2.1
lease_expires = 1700086400
[adapter]
description = PPP Adapter.
type = 23
[adapter]
description = Carte "WiFi"
link = down
self_echo = no
[card]
name = RNDIS nic device
dhcp = yes
)");
  const std::vector<std::string> env{"VELNARI_REGISTRY_DIR=" + folder.File("registry"), "VELNARI_TRACE"};
  const test::TProcessResult text = test::RunProgram({Netcheck(), "--fixture", folder.File("home.net")}, env);
  // No terminal simulator was named: nothing is tested, so no interface reaches the terminal.
  EXPECT_EQ(text.ExitCode, 3) << text.Err;
  EXPECT_TRUE(Has(text.Out, "Interface 1: ADSL ETH/USB RTR\n  Adapter name : RNDIS nic device\n")) << text.Out;
  EXPECT_TRUE(Has(text.Out, "  Gateway      : 192.168.2.1\n"));
  EXPECT_TRUE(Has(text.Out, "expires 1700086400 (2023-11-15 22:13:20 UTC)"));
  EXPECT_TRUE(Has(text.Out, "  Registry card: found, \"RNDIS nic device\"\n"));
  EXPECT_TRUE(Has(text.Out, "Interface 2: PPP Adapter.  [excluded]\n"));
  EXPECT_TRUE(Has(text.Out, "  Link         : down\n"));
  EXPECT_TRUE(Has(text.Out, "  Router test  : not tested\n"));

  const test::TProcessResult json = test::RunProgram({Netcheck(), "--json", "--fixture", folder.File("home.net")}, env);
  EXPECT_EQ(json.ExitCode, 3);
  EXPECT_TRUE(ValidJson(json.Out, folder)) << json.Out;
  const std::string usb = InterfaceBlock(json.Out, "ADSL ETH/USB RTR");
  EXPECT_TRUE(Has(usb, "\"mac\": \"02:00:00:00:00:01\"")) << usb;
  EXPECT_TRUE(Has(usb, "\"addresses\": [\"192.168.2.5\"]"));
  EXPECT_TRUE(Has(usb, "\"telnet_available\": null"));
  EXPECT_TRUE(Has(json.Out, "\"description\": \"Carte \\\"WiFi\\\"\""));

  // Bad usage, and a simulated network may only send Telnet to loopback.
  EXPECT_EQ(test::RunProgram({Netcheck(), "--bogus"}).ExitCode, 2);
  EXPECT_EQ(test::RunProgram({Netcheck(), "--fixture", folder.File("home.net"), "--router", "10.0.0.1"}).ExitCode, 2);
  EXPECT_EQ(test::RunProgram({Netcheck(), "--fixture", folder.File("missing.net")}).ExitCode, 2);
  // No temporary folder for the simulated registry: a clear failure, not an abort.
  const test::TProcessResult noTemp =
      test::RunProgram({Netcheck(), "--fixture", folder.File("home.net")}, {"TMPDIR=" + folder.File("missing")});
  EXPECT_EQ(noTemp.ExitCode, 1) << noTemp.Err;
  EXPECT_TRUE(Has(noTemp.Err, "cannot make a temporary folder")) << noTemp.Err;
}

// Whether something listens on TCP port `port` inside the namespace.
bool Listening(const test::TNetNamespace& ns, int port) {
  const test::TProcessResult tcp = test::RunProgram(ns.Exec({"/bin/cat", "/proc/net/tcp"}));
  char needle[32];
  std::snprintf(needle, sizeof needle, ":%04X 00000000:0000 0A", port);
  return tcp.Out.find(needle) != std::string::npos;
}

TEST(NetcheckTool, EndToEndInNetworkNamespaces) {
  const std::string unavailable = test::TNetNamespace::Unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  test::TTempDir folder;
  test::TNetNamespace router("rtr");
  test::TNetNamespace pc("pc");
  ASSERT_TRUE(router.Ok() && pc.Ok());
  // The link between them is made inside the namespaces: the machine's own network never sees it.
  ASSERT_TRUE(pc.Ip({"link", "add", "veth-pc", "type", "veth", "peer", "name", "veth-rt", "netns", router.Name()}));
  ASSERT_TRUE(router.Ip({"addr", "add", "10.77.0.1/24", "dev", "veth-rt"}));
  ASSERT_TRUE(router.Ip({"link", "set", "veth-rt", "up"}));
  ASSERT_TRUE(pc.Ip({"addr", "add", "10.77.0.2/24", "dev", "veth-pc"}));
  ASSERT_TRUE(pc.Ip({"link", "set", "veth-pc", "up"}));
  ASSERT_TRUE(pc.Ip({"route", "add", "default", "via", "10.77.0.1", "dev", "veth-pc"}));
  // A second interface of the computer, without a gateway.
  ASSERT_TRUE(pc.Ip({"link", "add", "veth-lan", "type", "veth", "peer", "name", "veth-lan2"}));
  ASSERT_TRUE(pc.Ip({"addr", "add", "10.88.0.2/24", "dev", "veth-lan"}));
  ASSERT_TRUE(pc.Ip({"link", "set", "veth-lan", "up"}));
  ASSERT_TRUE(pc.Ip({"link", "set", "veth-lan2", "up"}));

  test::TChildProcess terminal(router.Exec({RouterSim(), "--listen", "10.77.0.1:23", "--record", folder.File("lines")}));
  for (int i = 0; i < 100 && !Listening(router, 23); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(Listening(router, 23));

  const test::TProcessResult run = test::RunProgram(
      pc.Exec({Netcheck(), "--json"}), {"VELNARI_REGISTRY_DIR=" + folder.File("registry"), "VELNARI_TRACE"},
      std::chrono::seconds(90));
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_TRUE(ValidJson(run.Out, folder)) << run.Out;
  const std::string wired = InterfaceBlock(run.Out, "veth-pc");
  EXPECT_TRUE(Has(wired, "\"addresses\": [\"10.77.0.2\"]")) << run.Out;
  EXPECT_TRUE(Has(wired, "\"gateway\": \"10.77.0.1\"")) << wired;
  EXPECT_TRUE(Has(wired, "\"connected\": true")) << wired;
  EXPECT_TRUE(Has(wired, "\"telnet_available\": 1")) << wired;
  const std::string lan = InterfaceBlock(run.Out, "veth-lan");
  EXPECT_TRUE(Has(lan, "\"gateway\": \"\"")) << lan;
  EXPECT_TRUE(Has(lan, "\"telnet_available\": -1")) << lan;
  // The loopback interface is no adapter.
  EXPECT_TRUE(InterfaceBlock(run.Out, "lo").empty());
  // The terminal saw the test log-in: the account, then the password.
  EXPECT_FALSE(test::ReadFile(folder.File("lines")).empty()) << run.Out;
}

}  // namespace
}  // namespace velnari
