// A small FTP peer of the tests' own on loopback, in the test's event loop: it greets, answers
// each command line with what the test scripts (or says nothing at all), and can hang up. For the
// cases a real server will not play: silence, a dropped session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/TcpSocket.h"

namespace velnari::test {

class TScriptedFtpServer {
 public:
  explicit TScriptedFtpServer(TEventLoop& loop);

  std::uint16_t Port() const { return m_Listener.Port(); }
  // Sent to each connection as it is accepted; empty: nothing.
  std::string Banner;
  // The reply to a command line (without its CR LF); empty: no reply.
  std::function<std::string(const std::string& line)> Answer;
  // The command lines received, in order.
  std::vector<std::string> Received;
  bool Accepted() const { return m_Connection != nullptr; }
  // Closes the connection accepted last.
  void HangUp();

 private:
  TEventLoop& m_Loop;
  TTcpListener m_Listener;
  std::unique_ptr<TTcpSocket> m_Connection;
  std::string m_Line;
};

}  // namespace velnari::test
