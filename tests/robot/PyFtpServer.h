// A real FTP server for the tests: Debian's python3-pyftpdlib, started on 127.0.0.1 with a free
// port and one account whose home is a temporary folder, and stopped (by its process id) at the
// end of the test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/common/ChildProcess.h"
#include "tests/common/TestKit.h"

namespace velnari::test {

class TPyFtpServer {
 public:
  struct TOptions {
    std::string User = "robot";
    std::string Password = "s3cret-ftp";
    // The address the server names in its passive replies instead of its own ("" for its own).
    std::string Masquerade;
  };

  // Why no server can be started on this machine (the interpreter or the package is missing);
  // empty when one can.
  static std::string Unavailable();

  // Starts the server and waits until it listens; Port() is 0 when it could not start.
  explicit TPyFtpServer(TOptions options);
  TPyFtpServer() : TPyFtpServer(TOptions{}) {}
  ~TPyFtpServer();
  TPyFtpServer(const TPyFtpServer&) = delete;
  TPyFtpServer& operator=(const TPyFtpServer&) = delete;

  std::uint16_t Port() const { return m_Port; }
  const TOptions& Options() const { return m_Options; }
  // The account's home folder, and a file in it.
  const std::string& Root() const { return m_Root.Path(); }
  std::string File(const std::string& name) const { return m_Root.File(name); }
  // What the server said on its error output, for a failure message.
  std::string Log();

 private:
  TOptions m_Options;
  TTempDir m_Root;
  TTempDir m_Work;
  std::unique_ptr<TChildProcess> m_Process;
  std::uint16_t m_Port = 0;
};

}  // namespace velnari::test
