/*
 * Starts a program as a child process, with its standard output and error captured through pipes,
 * and collects both until the child exits or a time limit passes. The constructor copies this
 * process's environment, applies the requested changes and builds the pointer arrays before
 * forking. The child redirects descriptors 0 to 2 and execs, ending with 127 if exec fails. Wait
 * polls both pipes until each reaches end of file, then reaps the child; the destructor kills and
 * reaps a child that Wait never collected.
 */
#include "tests/common/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace velnari::test {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) merged.emplace_back(*entry);
  for (const auto& change : changes) {
    // A change without '=' uses the whole string as its name, so "HOME" removes every HOME= entry
    // and adds nothing, while "A=1" replaces any existing A= entry.
    const std::string name = change.substr(0, change.find('='));
    const std::string prefix = name + "=";
    std::erase_if(merged, [&](const std::string& e) { return e.starts_with(prefix); });
    if (change.find('=') != std::string::npos) merged.push_back(change);
  }
  return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers point into `texts`, so that vector must outlive them and must not be resized
  // while they are in use.
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TChildProcess::TChildProcess(std::vector<std::string> argv, std::vector<std::string> env) {
  std::vector<std::string> environment = MergedEnvironment(env);
  // Everything exec needs is prepared before fork: the child only calls async-signal-safe code.
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(environment);
  int out[2];
  int err[2];
  // The dup2 copies that the child makes onto 0 to 2 lose close-on-exec, so only the original pipe
  // ends close at exec and the parent never leaks them into other children.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  m_Pid = ::fork();
  if (m_Pid < 0) throw std::runtime_error("fork failed");
  if (m_Pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  m_Out = out[0];
  m_Err = err[0];
}

TChildProcess::~TChildProcess() {
  if (m_Pid > 0) {
    ::kill(m_Pid, SIGKILL);
    ::waitpid(m_Pid, nullptr, 0);
  }
  if (m_Out >= 0) ::close(m_Out);
  if (m_Err >= 0) ::close(m_Err);
}

TProcessResult TChildProcess::Wait(std::chrono::milliseconds limit) {
  TProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int* fds[2] = {&m_Out, &m_Err};
  std::string* sinks[2] = {&result.Out, &result.Err};
  while (m_Out >= 0 || m_Err >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.TimedOut = true;
      break;
    }
    pollfd polls[2] = {{m_Out, POLLIN, 0}, {m_Err, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is retried with the time left recomputed
    // at the top of the loop.
    if (::poll(polls, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (*fds[i] < 0 || polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(*fds[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(*fds[i]);
        *fds[i] = -1;
      }
    }
  }
  if (result.TimedOut) ::kill(m_Pid, SIGKILL);
  int status = 0;
  ::waitpid(m_Pid, &status, 0);
  m_Pid = -1;
  // A child ended by a signal, including the SIGKILL sent at the limit, reports -1.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TProcessResult RunProgram(std::vector<std::string> argv, std::vector<std::string> env,
                          std::chrono::milliseconds limit) {
  TChildProcess child(std::move(argv), std::move(env));
  return child.Wait(limit);
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string BuildDir() {
  return std::filesystem::path(SelfPath()).parent_path().parent_path().string();
}

}  // namespace velnari::test
