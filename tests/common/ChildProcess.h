// Real child processes for the tests of tools and of the single-instance guard.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace velnari::test {

struct TProcessResult {
  int ExitCode = -1;       // -1 when it was killed or ended by a signal
  bool TimedOut = false;   // it was still running at the limit and was killed
  std::string Out;
  std::string Err;
};

// A program started with `argv` (argv[0] is its path), standard input from /dev/null, standard
// output and error captured. `env` adds or replaces variables ("NAME=value") or removes them
// ("NAME").
class TChildProcess {
 public:
  explicit TChildProcess(std::vector<std::string> argv, std::vector<std::string> env = {});
  // A child still running is killed (by its process id) and reaped.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return m_Pid; }
  // Reads its output until it ends; kills it once `limit` has passed.
  TProcessResult Wait(std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  pid_t m_Pid = -1;
  int m_Out = -1;
  int m_Err = -1;
};

// Starts a program and waits for it.
TProcessResult RunProgram(std::vector<std::string> argv, std::vector<std::string> env = {},
                          std::chrono::milliseconds limit = std::chrono::seconds(30));

// The running test program's own path, and the build folder holding it (its parent's parent:
// build/tests/test_x gives build).
std::string SelfPath();
std::string BuildDir();

}  // namespace velnari::test
