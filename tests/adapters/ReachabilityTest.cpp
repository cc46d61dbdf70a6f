// The router test against the terminal simulator on loopback: echo, the Telnet probe and the
// shipped test scenario. Echo comes from the simulated network, Telnet goes over real loopback
// TCP, and time is the virtual clock's.
#include "adapters/Reachability.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "adapters/AdapterManager.h"
#include "data/BuiltInData.h"
#include "data/TerminalAccount.h"
#include "platform/TcpSocket.h"
#include "platform/sim/RouterSim.h"
#include "platform/sim/SimNetwork.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "support/LanguageModule.h"
#include "support/TraceLog.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// The test scenario the program ships: the language module's.
std::string ShippedTestScenario() {
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  return module.GetText("Ini_TestConnection");
}

// A port on loopback where nothing listens.
std::string ClosedPort(TEventLoop& loop) {
  TRouterSim probe(loop, TRouterSimOptions::Defaults());
  EXPECT_EQ(probe.Listen("127.0.0.1", 0), 0);
  return std::to_string(probe.Port());
}

class Reachability : public ::testing::Test {
 protected:
  Reachability() {
    std::string error;
    m_Network = *TSimNetwork::Parse("[echo]\nanswer = 127.0.0.1\n", error);
    m_Icmp = m_Network.MakeIcmpService();
    m_Router.Options().Login = std::string(TerminalLogin);
    m_Router.Options().Password = std::string(TerminalPassword);
    EXPECT_EQ(m_Router.Listen("127.0.0.1", 0), 0);
    m_Reach.Loop = m_Loop.get();
    m_Reach.Icmp = m_Icmp.get();
    m_Reach.Port = std::to_string(m_Router.Port());
    m_Engine.Dico_InsertOrModif("Telnetlogin", std::string(TerminalLogin));
    m_Engine.Dico_InsertOrModif("Telnetpass", std::string(TerminalPassword));
  }

  // Lets the simulator see what the last test did.
  void Settle() {
    test::RunLoopUntil(*m_Loop, [&] { return m_Router.OpenSessions() == 0; });
  }

  std::unique_ptr<TEventLoop> m_Loop = MakePollEventLoop(TClockMode::Virtual);
  TSimNetwork m_Network;
  std::unique_ptr<TIcmpService> m_Icmp;
  TRouterSim m_Router{*m_Loop, TRouterSimOptions::Defaults()};
  TReachability m_Reach;
  TTelnetScenar m_Engine{*m_Loop};
  test::TLoopWatchdog m_Watchdog{std::chrono::seconds(30)};
};

TEST_F(Reachability, NoGatewayGivesMinusOneWithoutTraffic) {
  TScopedMemoryTrace trace;
  for (const char* gateway : {"", "0.0.0.0"}) {
    EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, gateway, false), -1);
    EXPECT_EQ(TestConnection(m_Engine, m_Reach, gateway, ShippedTestScenario()), -1);
  }
  EXPECT_TRUE(m_Network.State().EchoLog.empty());
  EXPECT_EQ(m_Router.SessionCount(), 0);
  EXPECT_EQ(m_Engine.statut(), statut_Created);
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Warning, "Tentative de conection sur une adresse ip vide !"));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "= test error ! CANNOT PING                               ="));
}

TEST_F(Reachability, SilentGatewayGivesMinusOneWithoutConnecting) {
  EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, "127.0.0.2", false), -1);
  EXPECT_EQ(m_Network.State().EchoLog, (std::vector<std::string>{"127.0.0.2"}));
  EXPECT_EQ(m_Router.SessionCount(), 0);
}

TEST_F(Reachability, EchoWithoutTelnetServerGivesZero) {
  TScopedMemoryTrace trace;
  m_Reach.Port = ClosedPort(*m_Loop);
  EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, "127.0.0.1", false), 0);
  EXPECT_EQ(TestConnection(m_Engine, m_Reach, "127.0.0.1", ShippedTestScenario()), 0);
  EXPECT_EQ(m_Engine.statut(), statut_Created);
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "= test = false ! No Telnet Server in this ip             ="));
}

TEST_F(Reachability, ProbeConnectsAndClosesUnlessKeptOpen) {
  EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, "127.0.0.1", false), 1);
  EXPECT_FALSE(m_Engine.TelnetConnection().IsConnected());
  Settle();
  EXPECT_EQ(m_Router.SessionCount(), 1);
  EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, "127.0.0.1", true), 1);
  EXPECT_TRUE(m_Engine.TelnetConnection().IsConnected());
  // An open connection answers at once.
  EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, "", false), 1);
  EXPECT_EQ(m_Engine.statut(), statut_Created);
  // Without echo, straight to the connection.
  m_Engine.FreeTelnetConnection();
  m_Reach.SkipPing = true;
  m_Network.State().EchoLog.clear();
  EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, "127.0.0.1", false), 1);
  EXPECT_TRUE(m_Network.State().EchoLog.empty());
}

TEST_F(Reachability, TestScenarioAcceptedGivesOneAndClosesTheConnection) {
  bool handlerKept = false;
  m_Engine.OnExit = [&](TTelnetScenar&) { handlerKept = true; };
  EXPECT_EQ(TestConnection(m_Engine, m_Reach, "127.0.0.1", ShippedTestScenario()), 1);
  EXPECT_EQ(m_Engine.statut(), statut_Created);
  EXPECT_FALSE(m_Engine.HasTelnetConnection());
  Settle();
  EXPECT_EQ(m_Router.OpenSessions(), 0);
  // The probe's session, then the log-in with the terminal's account.
  EXPECT_EQ(m_Router.SessionCount(), 2);
  ASSERT_GE(m_Router.Received().size(), 2u);
  EXPECT_EQ(m_Router.Received()[0], TerminalLogin);
  EXPECT_EQ(m_Router.Received()[1], TerminalPassword);
  // The caller's handlers are back, and were not called by the test's run.
  ASSERT_TRUE(m_Engine.OnExit);
  EXPECT_FALSE(handlerKept);
  // The engine serves the next gateway.
  EXPECT_EQ(TestConnection(m_Engine, m_Reach, "127.0.0.1", ShippedTestScenario()), 1);
}

TEST_F(Reachability, TestScenarioRefusedGivesTwo) {
  m_Router.Options().RefuseLogin = true;
  EXPECT_EQ(TestConnection(m_Engine, m_Reach, "127.0.0.1", ShippedTestScenario()), 2);
  EXPECT_EQ(m_Engine.statut(), statut_Created);
  m_Router.Options().RefuseLogin = false;
  // A terminal that never says anything: the scenario's timer ends it.
  m_Router.Options().SilentFrom = 0;
  const TLoopTime start = m_Loop->Now();
  EXPECT_EQ(TestConnection(m_Engine, m_Reach, "127.0.0.1", ShippedTestScenario()), 2);
  EXPECT_GE(m_Loop->Now() - start, std::chrono::seconds(9));
}

TEST_F(Reachability, InterruptedEngineStaysInterrupted) {
  m_Engine.Stop();
  EXPECT_EQ(Telnetpossible(m_Engine, m_Reach, "127.0.0.1", false), -1);
  EXPECT_EQ(TestConnection(m_Engine, m_Reach, "127.0.0.1", ShippedTestScenario()), -1);
  EXPECT_EQ(m_Engine.statut(), statut_Interupted);
  EXPECT_EQ(m_Router.SessionCount(), 0);
}

// The whole scan with the router test, as the device page runs it.
class ScanWithRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Router.Options().Login = std::string(TerminalLogin);
    m_Router.Options().Password = std::string(TerminalPassword);
    ASSERT_EQ(m_Router.Listen("127.0.0.1", 0), 0);
    std::string error;
    m_Network = *TSimNetwork::Parse(R"(
[adapter]
description = Carte routeur
address = 127.0.0.5 255.0.0.0
gateway = 127.0.0.1
[adapter]
description = Carte sans passerelle
address = 10.0.0.2
[adapter]
description = Carte injoignable
address = 10.1.0.2
gateway = 10.1.0.1
[echo]
answer = 127.0.0.1
)",
                                    error);
    m_Platform.IpHelper = m_Network.MakeIpHelper();
    m_Platform.Icmp = m_Network.MakeIcmpService();
    m_Platform.Registry = MakeFileRegistryStore(m_Folder.Path());
    m_Platform.OSVersion = *WindowsVersionNamed("xp");
    m_Manager = std::make_unique<TAdapterManager>(m_Platform);
    m_Manager->SetTelnetPort(std::to_string(m_Router.Port()));
    m_Manager->Dico_InsertOrModif("Telnetlogin", std::string(TerminalLogin));
    m_Manager->Dico_InsertOrModif("Telnetpass", std::string(TerminalPassword));
  }

  test::TTempDir m_Folder;
  TPlatform m_Platform = [] {
    TPlatform platform;
    platform.Loop = MakePollEventLoop(TClockMode::Virtual);
    return platform;
  }();
  TRouterSim m_Router{*m_Platform.Loop, TRouterSimOptions::Defaults()};
  TSimNetwork m_Network;
  std::unique_ptr<TAdapterManager> m_Manager;
  test::TLoopWatchdog m_Watchdog{std::chrono::seconds(30)};
};

TEST_F(ScanWithRouterTest, EachGatewayGetsItsResult) {
  ASSERT_TRUE(m_Manager->getDevice(true, ShippedTestScenario(), "@Nada@", "@Nada@"));
  ASSERT_EQ(m_Manager->Count(), 3);
  EXPECT_EQ(m_Manager->Adapter(0)->TelnetAvailable(), 1);
  EXPECT_EQ(m_Manager->Adapter(1)->TelnetAvailable(), -1);
  EXPECT_EQ(m_Manager->Adapter(2)->TelnetAvailable(), -1);
  // Without a scenario, the probe alone.
  m_Router.Options().RefuseLogin = true;
  m_Manager->FillInfoTelnet("");
  EXPECT_EQ(m_Manager->Adapter(0)->TelnetAvailable(), 1);
  m_Manager->FillInfoTelnet(ShippedTestScenario());
  EXPECT_EQ(m_Manager->Adapter(0)->TelnetAvailable(), 2);
  // The single-adapter refresh runs the test of that adapter again.
  m_Router.Options().RefuseLogin = false;
  const TIndice first(0, "");
  m_Manager->RefreshAdapter(&first);
  EXPECT_EQ(m_Manager->Adapter(0)->TelnetAvailable(), 1);
  EXPECT_EQ(m_Manager->Adapter(2)->TelnetAvailable(), -1);
}

TEST_F(ScanWithRouterTest, CancelStopsTheTestsAndLeavesTheRestUntested) {
  // The first gateway's terminal is silent: Cancel comes while its test waits.
  m_Router.Options().SilentFrom = 0;
  m_Platform.Loop->AddTimer(TLoopDuration(3000), false, [&] { m_Manager->CancelScan(); });
  m_Network.State().Adapters[2].Info.GatewayList = {{"127.0.0.1", "255.255.255.255"}};
  ASSERT_TRUE(m_Manager->getDevice(true, ShippedTestScenario(), "@Nada@", "@Nada@"));
  EXPECT_EQ(m_Manager->Adapter(0)->TelnetAvailable(), -1);
  EXPECT_EQ(m_Manager->Adapter(2)->TelnetAvailable(), -1);
  // Only the first gateway's two sessions (probe and scenario) were opened.
  EXPECT_EQ(m_Router.SessionCount(), 2);
  EXPECT_FALSE(m_Manager->Busy());
}

TEST_F(ScanWithRouterTest, AScanOrRefreshAskedForWhileOneWaitsIsRefused) {
  TScopedMemoryTrace trace;
  // The first gateway's terminal is silent: its test waits for the scenario's timer, and
  // meanwhile something on the loop asks for a scan and a refresh (a second click, a timer).
  m_Router.Options().SilentFrom = 0;
  bool rescanned = true;
  m_Platform.Loop->AddTimer(TLoopDuration(3000), false, [&] {
    rescanned = m_Manager->getDevice(false, "", "@Nada@", "@Nada@");
    const TIndice first(0, "");
    m_Manager->RefreshAdapter(&first);
  });
  ASSERT_TRUE(m_Manager->getDevice(true, ShippedTestScenario(), "@Nada@", "@Nada@"));
  EXPECT_FALSE(rescanned);
  const std::vector<std::string> warnings = trace.Sink().Texts(TTraceKind::Warning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Analyse des interfaces deja en cours : demande ignoree"), 2);
  // The running scan's adapters were neither replaced nor refilled under its feet.
  ASSERT_EQ(m_Manager->Count(), 3);
  EXPECT_EQ(m_Manager->Adapter(0)->TelnetAvailable(), 2);
  EXPECT_EQ(m_Manager->Adapter(2)->TelnetAvailable(), -1);
  EXPECT_FALSE(m_Manager->Busy());
  // Once it has returned, a scan runs again.
  EXPECT_TRUE(m_Manager->getDevice(false, "", "@Nada@", "@Nada@"));
}

}  // namespace
}  // namespace velnari
