// velnari-scenario run and lint, and routersim, as the programs people run: real processes over loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/TerminalAccount.h"
#include "platform/EventLoop.h"
#include "platform/TcpSocket.h"
#include "platform/sim/RouterSim.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// Found from this source file's location: three parent steps lead from the file to the repository
// root, then into data/scenarios.
const std::string ScenarioFile =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "scenarios" /
     "Inicontent.ini")
        .string();

std::string Tool(const std::string& folder, const std::string& name) {
  return test::BuildDir() + "/tools/" + folder + "/" + name;
}

// Every run sets the scenario variables with --set name=value. The Telnet account comes from
// TerminalLogin and TerminalPassword, the same constants a routersim record is compared against
// below.
std::vector<std::string> RunArgs(const std::string& port) {
  return {Tool("scenario", "velnari-scenario"),
          "run",
          "--host",
          "127.0.0.1:" + port,
          "--set",
          "adsllogin=jdupont@velnari",
          "--set",
          "adslPWD=s3cret",
          "--set",
          "Domain_Name=0612345678.mgcp",
          "--set",
          "Telnetlogin=" + std::string(TerminalLogin),
          "--set",
          "Telnetpass=" + std::string(TerminalPassword)};
}

// The router simulator served by a thread of its own while the test waits for a child process.
class TSimThread {
 public:
  // The listener is bound to port 0 so the system chooses a free port, which Port reads back.
  // m_Loop must be declared before m_Sim because m_Sim is built on *m_Loop, and the thread starts
  // only once both exist. The loop waits at most 20 loop-duration units per pass, so the thread
  // ends soon after m_Stop is set.
  explicit TSimThread(TRouterSimOptions options) : m_Loop(MakePollEventLoop()), m_Sim(*m_Loop, std::move(options)) {
    EXPECT_EQ(m_Sim.Listen("127.0.0.1", 0), 0);
    m_Thread = std::thread([this] {
      while (!m_Stop) m_Loop->ProcessEvents(TLoopDuration(20));
    });
  }
  ~TSimThread() { Join(); }
  std::string Port() const { return std::to_string(m_Sim.Port()); }
  // Stops serving; the record may be read afterwards.
  const std::vector<std::string>& Received() {
    // Joining first means the vector is read only after the loop thread can no longer add to it.
    Join();
    return m_Sim.Received();
  }

 private:
  void Join() {
    // Set before the join so the loop's next check ends it; a second call, from the destructor
    // after Received, only sets the flag again because joinable is false after the first join.
    m_Stop = true;
    if (m_Thread.joinable()) m_Thread.join();
  }
  std::unique_ptr<TEventLoop> m_Loop;
  TRouterSim m_Sim;
  // Atomic because the test thread writes it while the loop thread reads it.
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The file scenario must end in state 5, and the sim must receive 32 command lines. Entry 23 is
// the PPPoE command built from the user and password passed by --set, and the last entry is the
// reboot.
TEST(VelnariScenarioRun, PlaysAScenarioFileToItsNormalEnd) {
  TSimThread sim(TRouterSimOptions::Defaults());
  auto args = RunArgs(sim.Port());
  args.insert(args.end(), {"--file", ScenarioFile});
  const test::TProcessResult result = test::RunProgram(args);
  EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  for (const char* line : {"bloc 1\n", "bloc 2\n", "bloc 3\n", "bloc 4\n", "bloc 6\n", "progress 2/31\n",
                           "info Configuration du call agent\n", "extern Reboot\n", "Cmd Telnet : reboot",
                           "final state 5 statut_NormalTerminaison\n"}) {
    EXPECT_TRUE(Has(result.Out, line)) << line << "\n" << result.Out;
  }
  const auto& received = sim.Received();
  ASSERT_EQ(received.size(), 32u);
  EXPECT_EQ(received[23], "pppoe 0 -o -if ppp0 -encap llc -auth chap -user jdupont@velnari -pass s3cret -vpi 8 "
                          "-vci 35 -nat enable -mtu 1400 -mru 1492");
  EXPECT_EQ(received.back(), "reboot");
}

// Without --file the run plays a built-in scenario, which sends the same count of lines.
TEST(VelnariScenarioRun, PlaysTheBuiltInScenario) {
  TSimThread sim(TRouterSimOptions::Defaults());
  const test::TProcessResult result = test::RunProgram(RunArgs(sim.Port()));
  EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  EXPECT_EQ(sim.Received().size(), 32u);
}

// With UsageWord set to pppoe, the run ends in state 7 with exit 1 and prints the terminal-version
// message.
TEST(VelnariScenarioRun, OtherEndsExitOneAndNameTheState) {
  TRouterSimOptions options = TRouterSimOptions::Defaults();
  options.UsageWord = "pppoe";
  TSimThread sim(options);
  auto args = RunArgs(sim.Port());
  args.insert(args.end(), {"--file", ScenarioFile});
  const test::TProcessResult result = test::RunProgram(args);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_TRUE(Has(result.Out, "final state 7 statut_anormalTerminaison\n")) << result.Out;
  EXPECT_TRUE(Has(result.Out, "Version de terminal incorrecte.")) << result.Out;
}

// A missing file or an unknown built-in scenario counts as a wrong command line here, giving exit
// 2 like a missing value or a non-numeric --reboot-wait.
TEST(VelnariScenarioRun, WrongCommandLinesExitTwo) {
  const std::vector<std::vector<std::string>> lines = {
      {"run"},
      {"run", "--host"},
      {"run", "--host", "127.0.0.1:23", "--set", "novalue"},
      {"run", "--host", "127.0.0.1:23", "--file", "/nonexistent/scenario.ini"},
      {"run", "--host", "127.0.0.1:23", "--builtin", "NoSuchScenario"},
      {"run", "--host", "127.0.0.1:23", "--reboot-wait", "soon"},
      {"lint-everything"},
  };
  for (auto line : lines) {
    line.insert(line.begin(), Tool("scenario", "velnari-scenario"));
    const test::TProcessResult result = test::RunProgram(line);
    EXPECT_EQ(result.ExitCode, 2) << line.back();
    EXPECT_FALSE(result.Err.empty()) << line.back();
  }
}

// A port that was free a moment ago.
std::uint16_t FreePort() {
  // Binding to port 0 picks a port; the listener closes when the function returns, leaving the
  // port for the child process.
  auto loop = MakePollEventLoop();
  TTcpListener listener(*loop);
  EXPECT_EQ(listener.Listen("127.0.0.1", 0), 0);
  return listener.Port();
}

// Tries a blocking connect to loopback and closes the socket whether or not the connect succeeded.
bool Connectable(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

TEST(Routersim, BothToolsTogetherRecordARefusedLogIn) {
  test::TTempDir dir;
  const std::uint16_t port = FreePort();
  // --sessions 2 makes the sim exit after two sessions: the probe below and the scenario run.
  test::TChildProcess sim({Tool("routersim", "routersim"), "--listen", "127.0.0.1:" + std::to_string(port),
                           "--refuse-login", "--record", dir.File("record"), "--sessions", "2"});
  // Our own probe counts as the first session.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 20 ms, for up to 10 seconds, until the child accepts connections.
  while (!Connectable(port) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto args = RunArgs(std::to_string(port));
  args.insert(args.end(), {"--file", ScenarioFile});
  const test::TProcessResult run = test::RunProgram(args);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Has(run.Out, "final state 7 statut_anormalTerminaison\n")) << run.Out;
  const test::TProcessResult ended = sim.Wait(std::chrono::seconds(10));
  EXPECT_EQ(ended.ExitCode, 0);
  EXPECT_TRUE(Has(ended.Out, "routersim listening on 127.0.0.1:" + std::to_string(port))) << ended.Out;
  const std::string login(TerminalLogin);
  const std::string password(TerminalPassword);
  // The refused log-in leaves two account and password pairs in the record, each line ending LF.
  EXPECT_EQ(test::ReadFile(dir.File("record")), login + "\n" + password + "\n" + login + "\n" + password + "\n");
}

// Each bad line must give exit 2; the 10-second limit keeps a sim that started listening instead
// from blocking the test.
TEST(Routersim, RefusesABadCommandLine) {
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"--listen", "nowhere"}, {"--drop-at", "-1"}, {"--bogus"}}) {
    std::vector<std::string> args = {Tool("routersim", "routersim")};
    args.insert(args.end(), line.begin(), line.end());
    const test::TProcessResult result = test::RunProgram(args, {}, std::chrono::seconds(10));
    EXPECT_EQ(result.ExitCode, 2) << line[0];
  }
}

// Lint fixtures live in tests/robot/lint, found from this source file's location.
std::string LintFixture(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "robot" / "lint" / name).string();
}

// Each output line reads file: severity: [section] key: detail, with (section) when the whole
// section is concerned. Any error gives exit 1, while warnings alone still give 0.
TEST(VelnariScenarioLint, NamesSectionAndKeyAndExitsOneOnAnError) {
  struct TCase {
    const char* File;
    int Exit;
    const char* Line;
  } cases[] = {
      {"missing_action.ini", 1, "error: [Action_1] prompt2_action: leads to action 7"},
      {"prompt_after_gap.ini", 1, "error: [Action_1] prompt3: never read"},
      {"not_an_integer.ini", 1, "error: [Action_1] defaultaction: \"nine\""},
      {"unreachable_action.ini", 0, "warning: [Action_5] (section)"},
      {"short_prompt.ini", 0, "warning: [Action_1] prompt2: \"ok\" is two characters long"},
      {"disabled_key.ini", 0, "warning: [Action_1] _defaultaction: never read"},
      {"clean.ini", 0, "0 errors, 0 warnings"},
  };
  for (const auto& c : cases) {
    const test::TProcessResult result = test::RunProgram({Tool("scenario", "velnari-scenario"), "lint", LintFixture(c.File)});
    EXPECT_EQ(result.ExitCode, c.Exit) << c.File << "\n" << result.Out << result.Err;
    EXPECT_NE(result.Out.find(LintFixture(c.File) + ": " + c.Line), std::string::npos) << result.Out;
  }
  // Several files: the worst of them decides.
  const test::TProcessResult both = test::RunProgram(
      {Tool("scenario", "velnari-scenario"), "lint", LintFixture("clean.ini"), LintFixture("missing_action.ini")});
  EXPECT_EQ(both.ExitCode, 1);
}

// Without file arguments, lint checks each built-in scenario and labels it with (built-in); an
// unreadable file gives exit 2.
TEST(VelnariScenarioLint, WithoutAFileChecksTheBuiltInScenarios) {
  const test::TProcessResult result = test::RunProgram({Tool("scenario", "velnari-scenario"), "lint"});
  EXPECT_EQ(result.ExitCode, 0) << result.Out;
  EXPECT_NE(result.Out.find("Inicontent (built-in): 0 errors"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("Ini_TestConnection (built-in): 0 errors"), std::string::npos) << result.Out;
  const test::TProcessResult missing =
      test::RunProgram({Tool("scenario", "velnari-scenario"), "lint", LintFixture("absent.ini")});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_NE(missing.Err.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace velnari
