#include "tests/robot/PyFtpServer.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace velnari::test {

namespace {

// The server: one account, logging kept to warnings (nobody reads its output while it runs),
// the port written to a file once it listens.
constexpr const char* ServerScript = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, port_file, masquerade = sys.argv[1:6]
logging.basicConfig(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0.05
if masquerade:
    FTPHandler.masquerade_address = masquerade
server = FTPServer(("127.0.0.1", 0), FTPHandler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)PY";

// Debian's interpreter first: another one on the PATH (a virtual environment, pyenv) may not
// see the Debian package.
std::string Interpreter() {
  std::vector<std::string> candidates = {"/usr/bin/python3"};
  if (const char* path = std::getenv("PATH")) {
    std::stringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
      if (!folder.empty()) candidates.push_back(folder + "/python3");
    }
  }
  for (const auto& candidate : candidates) {
    if (::access(candidate.c_str(), X_OK) != 0) continue;
    if (RunProgram({candidate, "-c", "import pyftpdlib"}, {}, std::chrono::seconds(20)).ExitCode == 0) {
      return candidate;
    }
  }
  return {};
}

const std::string& CachedInterpreter() {
  static const std::string interpreter = Interpreter();
  return interpreter;
}

}  // namespace

std::string TPyFtpServer::Unavailable() {
  if (!CachedInterpreter().empty()) return {};
  return "no python3 with pyftpdlib (Debian package python3-pyftpdlib) on this machine";
}

TPyFtpServer::TPyFtpServer(TOptions options) : m_Options(std::move(options)) {
  if (!Unavailable().empty()) return;
  const std::string portFile = m_Work.File("port");
  m_Process = std::make_unique<TChildProcess>(std::vector<std::string>{
      CachedInterpreter(), "-c", ServerScript, m_Root.Path(), m_Options.User, m_Options.Password, portFile,
      m_Options.Masquerade});
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    if (std::filesystem::exists(portFile)) {
      m_Port = static_cast<std::uint16_t>(std::stoi(ReadFile(portFile)));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TPyFtpServer::~TPyFtpServer() = default;

std::string TPyFtpServer::Log() {
  if (!m_Process) return {};
  // Stopping it is the only way to read what it said.
  const TProcessResult result = m_Process->Wait(std::chrono::milliseconds(1));
  m_Process.reset();
  m_Port = 0;
  return result.Err;
}

}  // namespace velnari::test
