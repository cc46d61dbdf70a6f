// The Telnet connection over real loopback sockets, against the router simulator.
#include "robot/TnCnx.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/TcpSocket.h"
#include "platform/sim/RouterSim.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/robot/RobotDoubles.h"

namespace velnari {
namespace {

using test::RunLoopUntil;

const std::string ShippedConfiguration =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "scenarios" /
     "Inicontent.ini")
        .string();

// Every event of a connection, in order; data runs merged.
struct TCnxLog {
  explicit TCnxLog(TTnCnx& cnx) {
    cnx.OnSessionConnected = [this](TTnCnx&, int error) { Events.push_back("connected " + std::to_string(error)); };
    cnx.OnSessionClosed = [this](TTnCnx&, int error) { Events.push_back("closed " + std::to_string(error)); };
    cnx.OnDataAvailable = [this](TTnCnx&, const char* buffer, int length) {
      if (length <= 0 || length > 2048 || buffer[length] != '\0') Events.push_back("bad block");
      Data.append(buffer, static_cast<std::size_t>(length));
      if (Events.empty() || Events.back() != "data") Events.push_back("data");
    };
    cnx.OnDisplay = [this](TTnCnx&, const std::string& text) { Events.push_back("display " + text); };
    cnx.OnTermType = [this](TTnCnx&) { Events.push_back("termtype"); };
    cnx.OnLocalEcho = [this](TTnCnx&) { Events.push_back("localecho"); };
  }
  bool Has(const std::string& event) const { return std::find(Events.begin(), Events.end(), event) != Events.end(); }
  std::vector<std::string> Events;
  std::string Data;
};

class TnCnxLoopback : public testing::Test {
 protected:
  TnCnxLoopback() : Loop(MakePollEventLoop(TClockMode::Virtual)), Sim(*Loop, TRouterSimOptions::Defaults()) {
    EXPECT_EQ(Sim.Listen("127.0.0.1", 0), 0);
    Cnx.SetHost("127.0.0.1");
    Cnx.SetPort(std::to_string(Sim.Port()));
  }
  std::unique_ptr<TEventLoop> Loop;
  TRouterSim Sim;
  TTnCnx Cnx{*Loop};
  TCnxLog Log{Cnx};
};

TEST_F(TnCnxLoopback, NegotiatesDeliversAndReportsTheRemoteClosing) {
  EXPECT_EQ(Cnx.Send("early"), -1);
  Cnx.Connect();
  ASSERT_TRUE(RunLoopUntil(*Loop, [this] { return Log.Data.find("login: ") != std::string::npos; }));
  EXPECT_TRUE(Cnx.IsConnected());
  EXPECT_FALSE(Cnx.LocalEcho());  // the terminal echoes
  Cnx.Send(std::string(TRouterSimOptions::Defaults().Login) + "\r");
  ASSERT_TRUE(RunLoopUntil(*Loop, [this] { return Log.Data.find("Password: ") != std::string::npos; }));
  Cnx.Send(TRouterSimOptions::Defaults().Password + "\rexit\r");
  ASSERT_TRUE(RunLoopUntil(*Loop, [this] { return Log.Has("closed 0"); }));
  EXPECT_EQ(Log.Events.front(), "connected 0");
  EXPECT_TRUE(Log.Has("termtype"));
  EXPECT_TRUE(Log.Has("localecho"));
  EXPECT_FALSE(Log.Has("bad block"));
  // The peer's hang-up is shown, then the session ends.
  EXPECT_EQ(Log.Events[Log.Events.size() - 2], "display \r\n**** Remote has closed ****\r\n");
  // Negotiation bytes never reach the owner.
  EXPECT_EQ(Log.Data.find('\xFF'), std::string::npos);
  EXPECT_EQ(Sim.Received(), (std::vector<std::string>{TRouterSimOptions::Defaults().Login,
                                                      TRouterSimOptions::Defaults().Password, "exit"}));
}

TEST_F(TnCnxLoopback, OwnCloseEndsTheSessionOnALaterTurnWithoutNotice) {
  Cnx.Connect();
  ASSERT_TRUE(RunLoopUntil(*Loop, [this] { return Cnx.IsConnected(); }));
  Cnx.Close();
  EXPECT_FALSE(Log.Has("closed 0"));
  ASSERT_TRUE(RunLoopUntil(*Loop, [this] { return Log.Has("closed 0"); }));
  for (const auto& event : Log.Events) EXPECT_EQ(event.rfind("display", 0), std::string::npos) << event;
  Cnx.Close();  // closing a closed connection does nothing
  Loop->ProcessEvents(TLoopDuration(10));
  EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "closed 0"), 1);
}

TEST_F(TnCnxLoopback, RefusedAttemptReportsTheErrorThenTheClosing) {
  // A port that was just listened on and let go: nothing listens there any more.
  {
    TTcpListener gone(*Loop);
    ASSERT_EQ(gone.Listen("127.0.0.1", 0), 0);
    Cnx.SetPort(std::to_string(gone.Port()));
  }
  Cnx.Connect();
  ASSERT_TRUE(RunLoopUntil(*Loop, [this] { return Log.Events.size() >= 2; }));
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"connected " + std::to_string(ECONNREFUSED),
                                                  "closed " + std::to_string(ECONNREFUSED)}));
}

// A loopback port whose queue is full: a connection attempt to it never completes by itself.
class TFullPort {
 public:
  explicit TFullPort(TEventLoop& loop) : m_Filler(loop) {
    m_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_Fd, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(m_Fd, 0);
    ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
    Port = std::to_string(ntohs(address.sin_port));
    bool filled = false;
    m_Filler.OnConnected = [&filled](int error) { filled = error == 0; };
    m_Filler.Connect("127.0.0.1", Port);
    RunLoopUntil(loop, [&filled] { return filled; });
  }
  ~TFullPort() { ::close(m_Fd); }
  std::string Port;

 private:
  int m_Fd = -1;
  TTcpSocket m_Filler;
};

// The owner's handler may wait on the loop (a dialog, a transfer), where the socket's next block
// arrives: that block comes after the rest of the one being handed out, never inside it.
TEST(TnCnxNested, ABlockArrivingWhileTheOwnerWaitsKeepsItsPlaceInTheStream) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  test::TFakeTnCnx cnx(*loop);
  std::string seen;
  bool badBlock = false;
  int calls = 0;
  cnx.OnDataAvailable = [&](TTnCnx&, const char* buffer, int length) {
    badBlock = badBlock || length > 2048 || buffer[length] != '\0';
    seen.append(buffer, static_cast<std::size_t>(length));
    // An IAC whose command comes in the block after it: the two still make one data byte 255.
    if (++calls == 1) cnx.Deliver("B\xFF");
    if (calls == 2) cnx.Deliver("\xFF" "C");
  };
  cnx.Deliver(std::string(3000, 'a'));
  EXPECT_EQ(seen, std::string(3000, 'a') + "B\xFF" "C");
  EXPECT_FALSE(badBlock);
}

TEST(TnCnxNested, ABlockArrivingWhileTheOwnerWaitsIsHandedOutDuringTheWait) {
  // The robot counts on it: output that comes while it is busy is stored at once and dropped
  // with the next command, not handed over later as the answer to that command.
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  test::TFakeTnCnx cnx(*loop);
  std::string seen;
  std::string seenDuringTheWait;
  cnx.OnDataAvailable = [&](TTnCnx&, const char* buffer, int length) {
    seen.append(buffer, static_cast<std::size_t>(length));
    if (seen != "first") return;
    cnx.Deliver("second");
    seenDuringTheWait = seen;
  };
  cnx.Deliver("first");
  EXPECT_EQ(seenDuringTheWait, "firstsecond");
}

TEST(TnCnxTimeout, RobotGivesUpAnUnansweredConnectionAfterTenSeconds) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  TFullPort full(*loop);
  TTelnetScenar robot(*loop);
  robot.TelnetConnection().SetPort(full.Port);
  bool ended = false;
  robot.OnExit = [&ended](TTelnetScenar&) { ended = true; };
  const TLoopTime start = loop->Now();
  robot.InitScenar("127.0.0.1", LoadScenarioFile(ShippedConfiguration).value_or(""));
  ASSERT_TRUE(RunLoopUntil(*loop, [&ended] { return ended; }));
  // Not found, well before the scenario's own 90 seconds.
  EXPECT_EQ(robot.indiceAction(), 106);
  EXPECT_EQ(loop->Now() - start, TTnCnx::DefaultConnectTimeout);
}

}  // namespace
}  // namespace velnari
