// The shipped scenarios played by the real robot, over real loopback TCP, against the router
// simulator, on the virtual clock: the 90-second step timeouts and the 80-second reboot pass in
// milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/TerminalAccount.h"
#include "platform/EventLoop.h"
#include "platform/sim/RouterSim.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "tests/common/LoopWatchdog.h"

namespace velnari {
namespace {

// Three levels up from this source file, then data/scenarios.
const std::string ScenarioDir =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "scenarios").string();

// An unreadable scenario gives an empty string, which the run then plays.
std::string Shipped(const std::string& name) { return LoadScenarioFile(ScenarioDir + "/" + name + ".ini").value_or(""); }

const std::vector<std::string> LogIn = {std::string(TerminalLogin), std::string(TerminalPassword)};

// Everything the configuration scenario types after the log-in, in order.
const std::vector<std::string> ConfigurationCommands = {
    "sndcp", "pppoastop 0", "pppoadel 0", "pppoestop 0", "pppoedel 0", "routedbridge atm0 disable 8 35",
    "ipoa atm0 disable 8 35", "mer delete", "home", "atm", "deletevc 8 35",
    "vcadd 8 35 ubr aal5 -o -peak 3000 -avg 3000 -mbs 45 -cdvt 900000", "home", "adsl", "setmode multi", "home",
    "atm", "vcadd 8 35 ubr aal5", "home", "sndcp", "pppoedel all",
    "pppoe 0 -o -if ppp0 -encap llc -auth chap -user jdupont@velnari -pass s3cret -vpi 8 -vci 35 -nat enable "
    "-mtu 1400 -mru 1492",
    "pppoestart 0", "home", "mgcp", "configca * -Domain callagent.velnari.example:2427",
    "configrg ppp0 0612345678.mgcp -o -port 2427", "home", "save", "reboot"};

// Takes `a` by value so that it can be extended and returned.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first `count` lines the terminal receives in a good run.
std::vector<std::string> FirstLines(std::size_t count) {
  // For example, FirstLines(3) is the login, the password and "sndcp".
  const std::vector<std::string> all = Concat(LogIn, ConfigurationCommands);
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

class LoopbackRun : public testing::Test {
 protected:
  LoopbackRun() : Loop(MakePollEventLoop(TClockMode::Virtual)) {}

  // Plays `scenario` against a simulator with `options`; returns when the run has ended.
  void Play(const std::string& scenario, TRouterSimOptions options = TRouterSimOptions::Defaults()) {
    // Each Play starts a fresh simulator. Listening on port 0 takes a free port, which the robot
    // then uses.
    Sim = std::make_unique<TRouterSim>(*Loop, std::move(options));
    ASSERT_EQ(Sim->Listen("127.0.0.1", 0), 0);
    Robot = std::make_unique<TTelnetScenar>(*Loop);
    Robot->TelnetConnection().SetPort(std::to_string(Sim->Port()));
    // These dictionary values reappear in the expected commands, for example in the "pppoe 0"
    // line.
    Robot->Dico_InsertOrModif("adsllogin", "jdupont@velnari");
    Robot->Dico_InsertOrModif("adslPWD", "s3cret");
    Robot->Dico_InsertOrModif("Domain_Name", "0612345678.mgcp");
    Robot->Dico_InsertOrModif("Telnetlogin", std::string(TerminalLogin));
    Robot->Dico_InsertOrModif("Telnetpass", std::string(TerminalPassword));
    Robot->OnChangeProgess = [this](TTelnetScenar& r) {
      Events.push_back("OnChangeProgess");
      // Only changes of block are recorded, so repeated reports of one block collapse into one
      // entry.
      if (Blocs.empty() || Blocs.back() != r.blocinprogress()) Blocs.push_back(r.blocinprogress());
    };
    Robot->OnNormalExit = [this](TTelnetScenar&) { Events.push_back("OnNormalExit"); };
    Robot->OnAnormalExit = [this](TTelnetScenar&) { Events.push_back("OnAnormalExit"); };
    Robot->OnExit = [this](TTelnetScenar&) {
      Events.push_back("OnExit");
      Ended = true;
    };
    // As the wizard does: the reboot answer comes 80 seconds later, everything else is "Nada".
    Robot->ExternalAction = [this](TTelnetScenar& r, const std::string& action, const std::string&) {
      Externs.push_back(action);
      if (action != "Reboot") return std::string("Nada");
      Loop->AddTimer(TLoopDuration(80000), false, [&r] { r.ReponseExterne("Ok"); });
      return std::string();
    };
    Robot->InitScenar("127.0.0.1", scenario);
    // The run is over at OnExit. Waiting for zero open sessions then lets the last bytes reach the
    // simulator's log.
    ASSERT_TRUE(test::RunLoopUntil(*Loop, [this] { return Ended; }));
    // Let the last bytes and the closing reach the simulator.
    test::RunLoopUntil(*Loop, [this] { return Sim->OpenSessions() == 0; });
  }

  // The end events, from the OnChangeProgess just before them to OnExit.
  std::vector<std::string> EndEvents() const {
    // From the event just before the first exit event through OnExit. The result is empty if
    // either is absent or if the exit event comes first.
    auto first = std::find_if(Events.begin(), Events.end(),
                              [](const std::string& e) { return e == "OnNormalExit" || e == "OnAnormalExit"; });
    auto exit = std::find(Events.begin(), Events.end(), "OnExit");
    if (first == Events.end() || first == Events.begin() || exit == Events.end()) return {};
    return {first - 1, exit + 1};
  }
  // The event raised right after OnExit.
  std::string AfterExit() const {
    // Empty when OnExit is missing or is the last event.
    auto exit = std::find(Events.begin(), Events.end(), "OnExit");
    return exit == Events.end() || exit + 1 == Events.end() ? std::string() : *(exit + 1);
  }

  std::unique_ptr<TEventLoop> Loop;
  std::unique_ptr<TRouterSim> Sim;
  std::unique_ptr<TTelnetScenar> Robot;
  std::vector<std::string> Events;
  std::vector<int> Blocs;
  std::vector<std::string> Externs;
  bool Ended = false;
};

TEST_F(LoopbackRun, ConfigurationScenarioTypesTheExactSequenceAndEndsNormally) {
  Play(Shipped("Inicontent"));
  EXPECT_EQ(Sim->Received(), Concat(LogIn, ConfigurationCommands));
  EXPECT_EQ(Robot->statut(), statut_NormalTerminaison);
  EXPECT_EQ(Robot->indiceAction(), 110);
  // Block 5 never appears in a good run; the fault cases end in it.
  EXPECT_EQ(Blocs, (std::vector<int>{1, 2, 3, 4, 6}));
  // The reboot request and the final "exit" are the only external actions.
  EXPECT_EQ(Externs, (std::vector<std::string>{"Reboot", "exit"}));
  EXPECT_EQ(EndEvents(), (std::vector<std::string>{"OnChangeProgess", "OnNormalExit", "OnExit"}));
  EXPECT_EQ(Robot->inprogress(), Robot->progressMax());
  EXPECT_NE(Robot->infocmd().find("L'installation a bien été effectuée !"), std::string::npos);
  // The robot answered the terminal's question about its type.
  EXPECT_EQ(Sim->TerminalTypes(), (std::vector<std::string>{"VT100"}));
}

// The same scenario with the simulator writing one byte at a time must type the same lines.
TEST_F(LoopbackRun, OutputInSingleBytesOrFloodedGivesTheSameRun) {
  TRouterSimOptions options = TRouterSimOptions::Defaults();
  options.SingleBytes = true;
  Play(Shipped("Inicontent"), options);
  EXPECT_EQ(Sim->Received(), Concat(LogIn, ConfigurationCommands));
  EXPECT_EQ(Robot->statut(), statut_NormalTerminaison);

  // Events and Ended are reset so that the second Play waits for its own end.
  Events.clear();
  Ended = false;
  options = TRouterSimOptions::Defaults();
  // The fourth line received is "pppoastop 0".
  options.FloodAt = 4;  // "pppoastop 0" is answered with 8 MB first
  options.FloodBytes = 8u << 20;
  Play(Shipped("Inicontent"), options);
  EXPECT_EQ(Sim->Received(), Concat(LogIn, ConfigurationCommands));
  EXPECT_EQ(Robot->statut(), statut_NormalTerminaison);
  // Even with 8 MiB of output, the script stays under twice MaxScriptBytes.
  EXPECT_LT(Robot->AllScript().size(), 2 * TTelnetScenar::MaxScriptBytes);
}

// Configure alters the default simulator options. Received is the exact list of lines the
// simulator must get, and Action and Statut are where the run must end.
struct TFaultCase {
  const char* Name;
  void (*Configure)(TRouterSimOptions& options);
  std::vector<std::string> Received;
  int Action;
  int Statut;
};

class LoopbackFault : public LoopbackRun, public testing::WithParamInterface<TFaultCase> {};

// Every fault runs the configuration scenario and must end in an error step that reports block 5.
TEST_P(LoopbackFault, EndsWhereTheScenarioRoutesIt) {
  const TFaultCase& c = GetParam();
  TRouterSimOptions options = TRouterSimOptions::Defaults();
  c.Configure(options);
  Play(Shipped("Inicontent"), options);
  EXPECT_EQ(Sim->Received(), c.Received);
  EXPECT_EQ(Robot->indiceAction(), c.Action);
  EXPECT_EQ(Robot->statut(), c.Statut);
  // An error step: OnAnormalExit, OnExit, then OnChangeProgess.
  EXPECT_EQ(EndEvents(), (std::vector<std::string>{"OnChangeProgess", "OnAnormalExit", "OnExit"}));
  // For error steps a progress report follows OnExit.
  EXPECT_EQ(AfterExit(), "OnChangeProgess");
  EXPECT_EQ(Blocs.back(), 5);
}

// RefusedLogIn sends the log-in twice before action 107. Usage returns to the 24th line, the
// "pppoe 0" command: 2 log-in lines plus 22 commands, then action 104. DropAt 0 closes before any
// prompt, so nothing is typed and the run ends at action 106.
INSTANTIATE_TEST_SUITE_P(
    Faults, LoopbackFault,
    testing::Values(
        TFaultCase{"RefusedLogIn", [](TRouterSimOptions& o) { o.RefuseLogin = true; },
                   {LogIn[0], LogIn[1], LogIn[0], LogIn[1]}, 107, statut_anormalTerminaison},
        TFaultCase{"Silence", [](TRouterSimOptions& o) { o.SilentFrom = 3; }, FirstLines(3), 103,
                   statut_anormalTerminaison},
        TFaultCase{"Usage", [](TRouterSimOptions& o) { o.UsageWord = "pppoe"; },
                   FirstLines(24), 104, statut_anormalTerminaison},
        TFaultCase{"ClosedBeforeTheFirstPrompt", [](TRouterSimOptions& o) { o.DropAt = 0; }, {}, 106,
                   statut_anormalTerminaison},
        TFaultCase{"DroppedMidway", [](TRouterSimOptions& o) { o.DropAt = 4; }, FirstLines(4), 103,
                   statut_anormalTerminaison}),
    [](const testing::TestParamInfo<TFaultCase>& param) { return std::string(param.param.Name); });

// The "$" prompt of the first command is pointed at action -1, so its answer finds no action.
TEST_F(LoopbackRun, NoNextActionEndsAsUndefined) {
  // A scenario whose "$" leads nowhere: the first command's answer finds no action.
  std::string scenario = Shipped("Inicontent");
  const std::string always = "AlwaysPrompt1_action=++";
  // The replace assumes the text is present; find returning npos would make replace throw.
  scenario.replace(scenario.find(always), always.size(), "AlwaysPrompt1_action=-1");
  Play(scenario);
  EXPECT_EQ(Sim->Received(), (std::vector<std::string>{LogIn[0], LogIn[1], "sndcp"}));
  EXPECT_EQ(Robot->statut(), statut_wrongaction);
  EXPECT_EQ(Robot->infocmd(), "Anormal quit... Undefined Action");
  EXPECT_EQ(EndEvents(), (std::vector<std::string>{"OnChangeProgess", "OnAnormalExit", "OnExit"}));
}

// The connection-test scenario types only the log-in and requests "exitTest".
TEST_F(LoopbackRun, LogInTestScenarioSucceedsAndTouchesNothing) {
  Play(Shipped("Ini_TestConnection"));
  EXPECT_EQ(Sim->Received(), LogIn);
  EXPECT_EQ(Robot->statut(), statut_NormalTerminaison);
  EXPECT_EQ(Externs, (std::vector<std::string>{"exitTest"}));
}

// The simulator is created only to take a free port and is then destroyed, so connecting to that
// port is refused.
TEST_F(LoopbackRun, UnreachableTerminalIsNotFound) {
  // Nobody listens on the port: the connection is refused, as a router that is not there.
  Sim = std::make_unique<TRouterSim>(*Loop, TRouterSimOptions::Defaults());
  ASSERT_EQ(Sim->Listen("127.0.0.1", 0), 0);
  const std::string port = std::to_string(Sim->Port());
  Sim.reset();
  Robot = std::make_unique<TTelnetScenar>(*Loop);
  Robot->TelnetConnection().SetPort(port);
  Robot->OnExit = [this](TTelnetScenar&) { Ended = true; };
  Robot->InitScenar("127.0.0.1", Shipped("Inicontent"));
  ASSERT_TRUE(test::RunLoopUntil(*Loop, [this] { return Ended; }));
  EXPECT_EQ(Robot->indiceAction(), 106);
}

}  // namespace
}  // namespace velnari
