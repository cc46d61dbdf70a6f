// Network namespaces that a test creates for itself, so that real interfaces, real echo and real
// Telnet can be used without the machine's own network ever seeing a packet. Everything made in
// one is removed with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/common/ChildProcess.h"

namespace velnari::test {

class TNetNamespace {
 public:
  // Empty when this machine lets a test make namespaces (root, the `ip` tool, kernel support);
  // otherwise why not, for the skip message.
  static std::string Unavailable();
  // The `ip` tool's path.
  static std::string IpTool();

  // Creates a namespace with a name of its own and its loopback up; Ok() says whether it worked.
  explicit TNetNamespace(const std::string& tag);
  // Deletes the namespace, and with it every interface inside.
  ~TNetNamespace();
  TNetNamespace(const TNetNamespace&) = delete;
  TNetNamespace& operator=(const TNetNamespace&) = delete;

  bool Ok() const { return m_Ok; }
  const std::string& Name() const { return m_Name; }
  // Runs `ip` inside the namespace ("ip -n NAME ..."); true when it succeeded. A failure is added
  // to the running test's failures.
  bool Ip(const std::vector<std::string>& arguments);
  // The command line that runs a program inside the namespace.
  std::vector<std::string> Exec(std::vector<std::string> argv) const;

 private:
  std::string m_Name;
  bool m_Ok = false;
};

}  // namespace velnari::test
