/*
 * Creates and deletes Linux network namespaces for tests by running the ip tool through
 * RunProgram. Unavailable checks for root and the tool, then really adds and deletes a probe
 * namespace, since only that shows whether the kernel allows it. Each TNetNamespace gets a name
 * built from its tag, the process id and a shared counter, and brings its loopback up. Its
 * destructor deletes the namespace even when creation failed.
 */
#include "tests/common/NetNamespace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

namespace velnari::test {

std::string TNetNamespace::IpTool() {
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

std::string TNetNamespace::Unavailable() {
  if (::geteuid() != 0) return "network namespaces need root";
  if (IpTool().empty()) return "the ip tool (iproute2) is not installed";
  const std::string probe = "velnari-probe-" + std::to_string(::getpid());
  const TProcessResult made = RunProgram({IpTool(), "netns", "add", probe});
  if (made.ExitCode != 0) return "this machine does not allow network namespaces: " + made.Err;
  RunProgram({IpTool(), "netns", "delete", probe});
  return {};
}

TNetNamespace::TNetNamespace(const std::string& tag) {
  static std::atomic<int> counter{0};
  m_Name = "vln-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const TProcessResult made = RunProgram({IpTool(), "netns", "add", m_Name});
  // Because && stops at a failed add, Ip runs only for a namespace that exists.
  m_Ok = made.ExitCode == 0 && Ip({"link", "set", "lo", "up"});
  if (!m_Ok) ADD_FAILURE() << "cannot create namespace " << m_Name << ": " << made.Err;
}

TNetNamespace::~TNetNamespace() { RunProgram({IpTool(), "netns", "delete", m_Name}); }

bool TNetNamespace::Ip(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{IpTool(), "-n", m_Name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const TProcessResult result = RunProgram(argv);
  if (result.ExitCode == 0) return true;
  std::string line;
  for (const std::string& part : argv) line += part + " ";
  ADD_FAILURE() << line << "failed: " << result.Err;
  return false;
}

// Exec only builds the command line; nothing runs until the caller passes it to RunProgram or
// TChildProcess.
std::vector<std::string> TNetNamespace::Exec(std::vector<std::string> argv) const {
  std::vector<std::string> full{IpTool(), "netns", "exec", m_Name};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

}  // namespace velnari::test
