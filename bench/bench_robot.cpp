// The shipped configuration scenario played against the router simulator (routersim, no delay),
// timed as a whole, beside expect typing the same command sequence to the same simulator:
//   - the robot in this process, from its creation to its end;
//   - velnari-scenario run, the robot as a whole program, start to exit;
//   - expect running bench/robot_typing.exp, start to exit.
// BM_SideBySide runs the three in turn and prints the ratios of our median times to expect's.
// Needs the `expect` package.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "data/TerminalAccount.h"
#include "platform/EventLoop.h"
#include "robot/U_Scenar_TelnetFTP.h"

extern char** environ;

namespace {

using namespace velnari;

const std::filesystem::path SourceDir = std::filesystem::path(__FILE__).parent_path().parent_path();
const std::string ScenarioFile = (SourceDir / "data" / "scenarios" / "Inicontent.ini").string();
const std::string ExpectScript = (SourceDir / "bench" / "robot_typing.exp").string();

std::filesystem::path BuildDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// Starts a program with standard output to a pipe (returned in `out`) or to /dev/null.
pid_t Spawn(const std::vector<std::string>& args, int* out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (out != nullptr && pipe(fds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (out != nullptr) {
    close(fds[1]);
    *out = fds[0];
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The router simulator, one process for every run of every benchmark.
struct TSimulator {
  TSimulator() {
    int out = -1;
    Pid = Spawn({(BuildDir() / "tools" / "routersim" / "routersim").string(), "--listen", "127.0.0.1:0", "--record",
                 "/dev/null"},
                &out);
    std::string line;
    char c = 0;
    while (out >= 0 && read(out, &c, 1) == 1 && c != '\n') line.push_back(c);
    if (out >= 0) close(out);
    const std::size_t colon = line.rfind(':');
    if (Pid > 0 && colon != std::string::npos) Port = line.substr(colon + 1);
  }
  ~TSimulator() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      WaitFor(Pid);
    }
  }
  pid_t Pid = -1;
  std::string Port;
};

TSimulator& Simulator() {
  static TSimulator simulator;
  return simulator;
}

// One whole run of the configuration scenario by the robot in this process; true when it ended
// normally.
bool PlayInProcess(const std::string& port, const std::string& scenario) {
  auto loop = MakePollEventLoop();
  TTelnetScenar robot(*loop);
  robot.TelnetConnection().SetPort(port);
  robot.Dico_InsertOrModif("adsllogin", "jdupont@velnari");
  robot.Dico_InsertOrModif("adslPWD", "s3cret");
  robot.Dico_InsertOrModif("Domain_Name", "0612345678.mgcp");
  robot.Dico_InsertOrModif("Telnetlogin", std::string(TerminalLogin));
  robot.Dico_InsertOrModif("Telnetpass", std::string(TerminalPassword));
  robot.ExternalAction = [&loop](TTelnetScenar& sender, const std::string& action, const std::string&) {
    if (action != "Reboot") return std::string("Nada");
    loop->Post([&sender] { sender.ReponseExterne("Ok"); });
    return std::string();
  };
  robot.OnExit = [&loop](TTelnetScenar&) { loop->Quit(); };
  robot.InitScenar("127.0.0.1", scenario);
  loop->Run();
  return robot.statut() == statut_NormalTerminaison;
}

std::vector<std::string> ToolArgs(const std::string& port) {
  return {(BuildDir() / "tools" / "scenario" / "velnari-scenario").string(), "run", "--host", "127.0.0.1:" + port,
          "--file", ScenarioFile, "--set", "adsllogin=jdupont@velnari", "--set", "adslPWD=s3cret", "--set",
          "Domain_Name=0612345678.mgcp", "--set", "Telnetlogin=" + std::string(TerminalLogin), "--set",
          "Telnetpass=" + std::string(TerminalPassword)};
}

std::vector<std::string> ExpectArgs(const std::string& port) {
  return {"/usr/bin/expect", ExpectScript, "127.0.0.1", port, std::string(TerminalLogin),
          std::string(TerminalPassword)};
}

bool RunToEnd(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args, nullptr);
  return pid > 0 && WaitFor(pid) == 0;
}

void BM_RobotInProcess(benchmark::State& state) {
  const std::string port = Simulator().Port;
  const std::string scenario = LoadScenarioFile(ScenarioFile).value_or("");
  if (port.empty() || scenario.empty()) {
    state.SkipWithError("routersim or the scenario file is missing");
    return;
  }
  for (auto _ : state) {
    if (!PlayInProcess(port, scenario)) {
      state.SkipWithError("the run did not end normally");
      return;
    }
  }
}
BENCHMARK(BM_RobotInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The three contenders in turn within each iteration, so that the machine's changing load weighs
// on all of them alike; the counters are the median times in milliseconds.
void BM_SideBySide(benchmark::State& state) {
  const std::string port = Simulator().Port;
  const std::string scenario = LoadScenarioFile(ScenarioFile).value_or("");
  if (port.empty() || scenario.empty()) {
    state.SkipWithError("routersim or the scenario file is missing");
    return;
  }
  std::vector<double> robot;
  std::vector<double> tool;
  std::vector<double> expect;
  auto timed = [](std::vector<double>& into, const auto& run) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run();
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return ok;
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = timed(robot, [&] { return PlayInProcess(port, scenario); }) &&
                    timed(tool, [&] { return RunToEnd(ToolArgs(port)); }) &&
                    timed(expect, [&] { return RunToEnd(ExpectArgs(port)); });
    if (!ok) {
      state.SkipWithError("a run did not end normally (is expect installed?)");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["robot_ms"] = Median(robot);
  state.counters["tool_ms"] = Median(tool);
  state.counters["expect_ms"] = Median(expect);
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

// Keeps the counters of the side-by-side run.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      for (const auto& [name, counter] : run.counters) Counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Counters;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& c = reporter.Counters;
  if (c.count("expect_ms") && c.at("expect_ms") > 0) {
    const double expect = c.at("expect_ms");
    std::printf("median of a whole run: robot in process %.2f ms, velnari-scenario %.2f ms, expect %.2f ms\n",
                c.at("robot_ms"), c.at("tool_ms"), expect);
    std::printf("ratio robot in process / expect = %.3f\n", c.at("robot_ms") / expect);
    std::printf("ratio velnari-scenario / expect = %.3f (target: at most 1)\n", c.at("tool_ms") / expect);
  }
  benchmark::Shutdown();
  return 0;
}
