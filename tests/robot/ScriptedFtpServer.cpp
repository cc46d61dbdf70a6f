/*
 * Accepts loopback connections, greets each with Banner, splits incoming bytes into CR
 * LF-terminated lines, records each line in Received and sends back whatever Answer returns. A
 * newly accepted connection closes the one before it.
 */
#include "tests/robot/ScriptedFtpServer.h"

#include <gtest/gtest.h>

namespace velnari::test {

TScriptedFtpServer::TScriptedFtpServer(TEventLoop& loop) : m_Loop(loop), m_Listener(loop) {
  m_Listener.OnAccept = [this](std::unique_ptr<TTcpSocket> connection) {
    if (m_Connection) m_Connection->Close();
    m_Connection = std::move(connection);
    m_Connection->OnReceive = [this](std::string_view bytes) {
      m_Line.append(bytes);
      for (std::size_t end; (end = m_Line.find("\r\n")) != std::string::npos;) {
        const std::string line = m_Line.substr(0, end);
        m_Line.erase(0, end + 2);
        Received.push_back(line);
        const std::string reply = Answer ? Answer(line) : std::string();
        if (!reply.empty() && m_Connection) m_Connection->Send(reply + "\r\n");
      }
    };
    if (!Banner.empty()) m_Connection->Send(Banner + "\r\n");
  };
  // Port 0 lets the system choose a free port, which tests read back through Port().
  EXPECT_EQ(m_Listener.Listen("127.0.0.1", 0), 0);
}

void TScriptedFtpServer::HangUp() {
  if (m_Connection) m_Connection->Close();
}

}  // namespace velnari::test
