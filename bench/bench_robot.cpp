// The shipped configuration scenario played against the router simulator (routersim, no delay),
// timed as a whole, beside expect typing the same command sequence to the same simulator:
//   - the robot in this process, from its creation to its end;
//   - velnari-scenario run, the robot as a whole program, start to exit;
//   - expect running bench/robot_typing.exp, start to exit.
// After the runs it prints the ratios of our times to expect's. Needs the `expect` package.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

void BM_RobotInProcess(benchmark::State& state) {
  const std::string port = Simulator().Port;
  const std::string scenario = LoadScenarioFile(ScenarioFile).value_or("");
  if (port.empty() || scenario.empty()) {
    state.SkipWithError("routersim or the scenario file is missing");
    return;
  }
  for (auto _ : state) {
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
    if (robot.statut() != statut_NormalTerminaison) {
      state.SkipWithError("the run did not end normally");
      return;
    }
  }
}
BENCHMARK(BM_RobotInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunProgram(benchmark::State& state, const std::vector<std::string>& args) {
  if (Simulator().Port.empty()) {
    state.SkipWithError("routersim is missing");
    return;
  }
  for (auto _ : state) {
    const pid_t pid = Spawn(args, nullptr);
    if (pid <= 0 || WaitFor(pid) != 0) {
      state.SkipWithError((args[0] + " failed").c_str());
      return;
    }
  }
}

void BM_VelnariScenarioProcess(benchmark::State& state) {
  RunProgram(state, {(BuildDir() / "tools" / "scenario" / "velnari-scenario").string(), "run", "--host",
                     "127.0.0.1:" + Simulator().Port, "--file", ScenarioFile, "--set", "adsllogin=jdupont@velnari",
                     "--set", "adslPWD=s3cret", "--set", "Domain_Name=0612345678.mgcp", "--set",
                     "Telnetlogin=" + std::string(TerminalLogin), "--set",
                     "Telnetpass=" + std::string(TerminalPassword)});
}
BENCHMARK(BM_VelnariScenarioProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpectProcess(benchmark::State& state) {
  RunProgram(state, {"/usr/bin/expect", ExpectScript, "127.0.0.1", Simulator().Port, std::string(TerminalLogin),
                     std::string(TerminalPassword)});
}
BENCHMARK(BM_ExpectProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the real time per iteration of every benchmark that ran without error.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.Times;
  const auto expect = t.find("BM_ExpectProcess/real_time");
  for (const char* ours : {"BM_RobotInProcess/real_time", "BM_VelnariScenarioProcess/real_time"}) {
    const auto it = t.find(ours);
    if (it == t.end() || expect == t.end() || expect->second <= 0) continue;
    std::printf("ratio %s / BM_ExpectProcess = %.3f (%.2f ms against %.2f ms; target: at most 1)\n", ours,
                it->second / expect->second, it->second, expect->second);
  }
  benchmark::Shutdown();
  return 0;
}
