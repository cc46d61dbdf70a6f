#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/LoopWatchdog.h"

namespace velnari {
namespace {

using namespace std::chrono_literals;
using test::RunLoopUntil;

// A bound loopback socket that the test itself holds: `listening` decides whether connections
// to its port are accepted into a queue (backlog 0: one, then the system drops further attempts)
// or refused. Nobody else can take the port while it is held.
class TRawPort {
 public:
  // address{} leaves the port zero, so bind lets the system pick one, and getsockname reads back
  // the chosen port.
  explicit TRawPort(bool listening) {
    m_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(m_Fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    if (listening) {
      EXPECT_EQ(::listen(m_Fd, 0), 0);
    }
    EXPECT_EQ(::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    m_Port = std::to_string(ntohs(address.sin_port));
  }
  ~TRawPort() { ::close(m_Fd); }
  const std::string& Port() const { return m_Port; }

 private:
  int m_Fd = -1;
  std::string m_Port;
};

// The events one socket raised, in order, as text: "connected 0", "received abc", "sent",
// "closed 0". Receptions in a row are merged, since chunking is the system's business.
struct TEventLog {
  void Bind(TTcpSocket& socket) {
    socket.OnConnected = [this](int error) { Add("connected " + std::to_string(error)); };
    socket.OnReceive = [this](std::string_view bytes) {
      Received.append(bytes);
      // Only one "received" marker is kept per run of receptions, while every byte still goes into
      // Received.
      if (Events.empty() || Events.back() != "received") Events.push_back("received");
    };
    socket.OnSent = [this] { Add("sent"); };
    socket.OnClosed = [this](int error) { Add("closed " + std::to_string(error)); };
  }
  void Add(const std::string& event) { Events.push_back(event); }
  bool Has(const std::string& event) const {
    return std::find(Events.begin(), Events.end(), event) != Events.end();
  }
  std::vector<std::string> Events;
  std::string Received;
};

// A listener on 127.0.0.1 that keeps every connection it accepts; by default it echoes.
class TServer {
 public:
  explicit TServer(TEventLoop& loop) : m_Listener(loop) {
    m_Listener.OnAccept = [this](std::unique_ptr<TTcpSocket> connection) {
      TTcpSocket& socket = *connection;
      // Logs is a deque because emplace_back on a deque keeps earlier elements in place. The
      // `this` that Bind captured for each earlier log therefore stays valid, which would not hold
      // for a vector.
      Connections.push_back(std::move(connection));
      Logs.emplace_back();
      Logs.back().Bind(socket);
      // This replaces the OnReceive set by Bind so the server can echo. It stores bytes but no
      // "received" event, and it captures an index rather than a reference into Logs.
      socket.OnReceive = [this, &socket, index = Logs.size() - 1](std::string_view bytes) {
        Logs[index].Received.append(bytes);
        if (Echo) socket.Send(bytes);
      };
      // OnConnection runs after the log is bound, so a test can still replace any handler.
      if (OnConnection) OnConnection(socket);
    };
    // Port 0 asks for a free port, read back through Port().
    EXPECT_EQ(m_Listener.Listen("127.0.0.1", 0), 0);
  }
  std::string Port() const { return std::to_string(m_Listener.Port()); }

  bool Echo = true;
  std::function<void(TTcpSocket&)> OnConnection;
  std::vector<std::unique_ptr<TTcpSocket>> Connections;
  std::deque<TEventLog> Logs;

 private:
  TTcpListener m_Listener;
};

// A loop on the clock of the test's parameter, a server, and a client whose events are logged.
class TcpSocketTest : public ::testing::TestWithParam<TClockMode> {
 protected:
  TcpSocketTest() { log.Bind(client); }
  std::unique_ptr<TEventLoop> m_Loop = MakePollEventLoop(GetParam());
  TEventLoop& Loop() { return *m_Loop; }
  // Declared after m_Loop, server and client are built on an existing loop, and are destroyed
  // before it because members are destroyed in reverse order.
  TServer server{*m_Loop};
  TTcpSocket client{*m_Loop};
  TEventLog log;
  // Runs the loop for `span` of loop time, whatever happens meanwhile.
  void RunFor(TLoopDuration span) {
    bool done = false;
    Loop().AddTimer(span, false, [&] { done = true; });
    ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return done; }));
  }
};

INSTANTIATE_TEST_SUITE_P(Clocks, TcpSocketTest, ::testing::Values(TClockMode::Real, TClockMode::Virtual),
                         [](const auto& param) { return param.param == TClockMode::Real ? "Real" : "Virtual"; });

TEST_P(TcpSocketTest, EchoThroughAListenerWithBytesQueuedWhileConnecting) {
  client.Connect("127.0.0.1", server.Port());
  EXPECT_EQ(client.State(), TTcpState::Connecting);
  // Send accepts all 6 bytes while the state is still Connecting, and they go out once the
  // connection is up.
  EXPECT_EQ(client.Send("hello "), 6u);
  EXPECT_TRUE(log.Events.empty()) << "no event inside Connect or Send";
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Received == "hello "; }));
  EXPECT_TRUE(client.IsConnected());
  client.Send("world");
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Received == "hello world"; }));
  ASSERT_EQ(server.Logs.size(), 1u);
  EXPECT_EQ(server.Logs[0].Received, "hello world");
  EXPECT_EQ(log.Events.front(), "connected 0");
  EXPECT_TRUE(log.Has("sent"));

  client.Close();
  EXPECT_EQ(client.State(), TTcpState::Closed);
  // Close changes the state at once but reports OnClosed only later.
  EXPECT_FALSE(log.Has("closed 0")) << "OnClosed comes on a later turn";
  // After Close, Send accepts nothing.
  EXPECT_EQ(client.Send("late"), 0u);
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Has("closed 0") && server.Logs[0].Has("closed 0"); }));
  // Both the local Close and the peer's close end in one OnClosed, not two.
  EXPECT_EQ(std::count(log.Events.begin(), log.Events.end(), "closed 0"), 1);
}

TEST_P(TcpSocketTest, SeveralMegabytesCrossBothWaysWhole) {
  // The payload is 8 MiB. Adding i / 4093 to the pattern shifts it once every 4093 bytes, so a
  // repeated or misplaced chunk changes the bytes. For example, byte 1 is 7, while byte 4093 is
  // (28651 + 1) & 0xff = 236.
  std::string payload(8 << 20, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 7 + i / 4093) & 0xff);
  client.Connect("127.0.0.1", server.Port());
  // Far beyond what the system takes at once: most of it goes out as the echo drains.
  EXPECT_EQ(client.Send(payload), payload.size());
  // 30 seconds leaves room for the whole round trip on the real clock.
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Received.size() >= payload.size(); }, 30000ms));
  EXPECT_TRUE(log.Received == payload) << "the echo differs from what was sent";
  EXPECT_EQ(client.PendingBytes(), 0u);
  EXPECT_TRUE(log.Has("sent"));
}

TEST_P(TcpSocketTest, RefusedConnectionIsAFailedConnectWithoutClose) {
  // The port is bound but not listening, so connections to it are refused.
  TRawPort nobody(false);
  client.Connect("127.0.0.1", nobody.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return !log.Events.empty(); }));
  RunFor(50ms);
  // A refused attempt reports only OnConnected with ECONNREFUSED, and no OnClosed follows in the
  // next 50 ms.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"connected " + std::to_string(ECONNREFUSED)}));
  EXPECT_EQ(client.State(), TTcpState::Closed);
}

TEST_P(TcpSocketTest, TargetsThatCannotBeUsedFailWithoutTraffic) {
  struct TCase {
    std::string Host, Port;
    int Error;
  };
  // The cases are an empty host, wildcard addresses as targets, ports that are zero, out of range,
  // empty or unknown as a service name.
  const TCase cases[] = {
      {"", "23", EDESTADDRREQ},           {"0.0.0.0", "23", EADDRNOTAVAIL}, {"::", "23", EADDRNOTAVAIL},
      {"127.0.0.1", "0", EINVAL},         {"127.0.0.1", "70000", EINVAL},   {"127.0.0.1", "", EINVAL},
      {"127.0.0.1", "no-such-service", EINVAL},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("host '" + c.Host + "' port '" + c.Port + "'");
    TTcpSocket attempt(Loop());
    TEventLog attemptLog;
    attemptLog.Bind(attempt);
    attempt.Connect(c.Host, c.Port);
    // Even a failure found inside Connect is reported on a later turn.
    EXPECT_TRUE(attemptLog.Events.empty());
    ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return !attemptLog.Events.empty(); }));
    EXPECT_EQ(attemptLog.Events, (std::vector<std::string>{"connected " + std::to_string(c.Error)}));
  }
}

TEST_P(TcpSocketTest, PeerCloseComesAfterTheLastBytes) {
  server.OnConnection = [](TTcpSocket& socket) {
    socket.Send("bye");
    socket.Close();
  };
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Has("closed 0"); }));
  // The bytes sent before the server's Close arrive before the closed event.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"connected 0", "received", "closed 0"}));
  EXPECT_EQ(log.Received, "bye");
  EXPECT_EQ(client.State(), TTcpState::Closed);
}

TEST_P(TcpSocketTest, CloseInsideOnReceiveEndsDeliveryAndClosesOnce) {
  server.OnConnection = [&](TTcpSocket& socket) {
    socket.Send(std::string(100000, 'a'));
    // This later send must not reach the client, which will have closed by then.
    Loop().AddTimer(10ms, false, [&socket] { socket.Send("more"); });
  };
  int receptions = 0;
  bool closedInsideClose = false;
  client.OnReceive = [&](std::string_view) {
    ++receptions;
    // closedInsideClose records whether OnClosed ran inside this Close, which it must not.
    client.Close();
    closedInsideClose = log.Has("closed 0");
  };
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Has("closed 0"); }));
  RunFor(100ms);
  EXPECT_EQ(receptions, 1);
  EXPECT_FALSE(closedInsideClose);
  // No "received" entry appears because the test's OnReceive replaced the logging one; after the
  // close, no second reception follows.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"connected 0", "closed 0"}));
}

TEST_P(TcpSocketTest, AWaitInsideOnReceiveGetsLaterBytesAndTheClose) {
  server.Echo = false;
  server.OnConnection = [&](TTcpSocket& socket) {
    socket.Send("first");
    Loop().AddTimer(20ms, false, [&socket] {
      socket.Send("second");
      socket.Close();
    });
  };
  std::vector<std::string> chunks;
  bool waitSawClose = false;
  client.OnReceive = [&](std::string_view bytes) {
    chunks.emplace_back(bytes);
    // The robot's extern step: the program stays alive, and the connection goes on, meanwhile.
    if (chunks.size() == 1) {
      // A nested loop run inside the callback keeps delivering, so the second chunk and the close
      // arrive before this first call returns.
      waitSawClose = ProcessEventsUntil(Loop(), [&] { return log.Has("closed 0"); }, 5000ms);
    }
  };
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Has("closed 0"); }));
  EXPECT_TRUE(waitSawClose);
  // The second chunk came through a nested call while the first was still running.
  EXPECT_EQ(chunks, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(client.State(), TTcpState::Closed);
}

TEST_P(TcpSocketTest, CloseSendsWhatIsStillQueuedFirst) {
  server.Echo = false;
  std::string payload(4 << 20, 'q');
  // A distinct last byte makes a lost tail visible in the comparison.
  payload.back() = '!';
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return client.IsConnected(); }));
  client.Send(payload);
  ASSERT_GT(client.PendingBytes(), 0u) << "the system took everything at once; nothing to test";
  client.Close();
  // With bytes still queued, Close leaves the socket Closing until they are sent.
  EXPECT_EQ(client.State(), TTcpState::Closing);
  EXPECT_EQ(client.Send("late"), 0u);
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return log.Has("closed 0") && server.Logs.size() == 1 && server.Logs[0].Has("closed 0"); }));
  EXPECT_TRUE(server.Logs[0].Received == payload);
}

TEST(TcpSocket, CloseGivesUpOnAPeerThatNeverReads) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  TRawPort unread(true);  // connections wait in its queue, never accepted, never read
  TTcpSocket client(*loop);
  TEventLog log;
  log.Bind(client);
  client.Connect("127.0.0.1", unread.Port());
  ASSERT_TRUE(RunLoopUntil(*loop, [&] { return client.IsConnected(); }));
  // 32 MiB cannot fit into the buffers of a connection nobody reads, so the queue never drains.
  client.Send(std::string(32 << 20, 'z'));
  client.Close();
  TLoopTime start = loop->Now();
  ASSERT_TRUE(RunLoopUntil(*loop, [&] { return client.State() == TTcpState::Closed; }));
  // On the virtual clock, giving up takes exactly CloseLinger, and the close reports ETIMEDOUT.
  EXPECT_EQ(loop->Now() - start, TTcpSocket::CloseLinger);
  EXPECT_EQ(log.Events.back(), "closed " + std::to_string(ETIMEDOUT));
}

TEST_P(TcpSocketTest, ReconnectDropsTheEventsOfTheAttemptItReplaces) {
  TRawPort nobody(false);
  client.Connect("127.0.0.1", nobody.Port());
  client.Connect("", "23");  // fails at once; its report is pending
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return !log.Events.empty(); }));
  RunFor(50ms);
  // Only the last attempt reports; the refused one and the one that failed at once are both
  // dropped.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"connected 0"}));

  // Closing an attempt ends it with OnClosed alone.
  client.Connect("127.0.0.1", nobody.Port());
  // Closing an attempt before it completes produces no OnConnected.
  client.Close();
  RunFor(50ms);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"connected 0", "closed 0"}));
}

TEST_P(TcpSocketTest, OwnersDestroySocketsOnALaterTurn) {
  server.Echo = false;
  // The documented way: the owner posts the destruction from the close event.
  server.OnConnection = [&](TTcpSocket& socket) {
    socket.OnClosed = [&, target = &socket](int) {
      // Post defers the erase to a later turn, so the socket is not destroyed while its own
      // OnClosed is still running.
      Loop().Post([&, target] {
        std::erase_if(server.Connections, [target](const auto& held) { return held.get() == target; });
      });
    };
  };
  auto owned = std::make_unique<TTcpSocket>(Loop());
  bool connected = false;
  owned->OnConnected = [&](int error) { connected = error == 0; };
  owned->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return connected && server.Connections.size() == 1; }));
  owned->Close();
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return server.Connections.empty(); }));

  // Tolerated though not the rule: destroyed from inside its own event, it touches nothing of
  // itself afterwards (the sanitizer build checks that).
  server.OnConnection = [](TTcpSocket& socket) { socket.Send("x"); };
  owned->Connect("127.0.0.1", server.Port());
  // The socket is destroyed from inside its own OnReceive.
  owned->OnReceive = [&](std::string_view) { owned.reset(); };
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return owned == nullptr; }));
  RunFor(20ms);
}

TEST_P(TcpSocketTest, HostNamesAreResolved) {
  client.Connect("localhost", server.Port());
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return !log.Events.empty(); }));
  EXPECT_EQ(log.Events.front(), "connected 0");
}

TEST(TcpSocket, LoopbackDataWinsTheRaceAgainstAVirtualTimeout) {
  // The server answers after `delay` of loop time; the client gives up after one second.
  struct TCase {
    TLoopDuration Delay;
    bool AnswerFirst;
  };
  // 900 ms answers before the client's 1000 ms timer and 1100 ms after it; with 0 ms the server
  // answers inside its own reception.
  for (TCase c : {TCase{0ms, true}, TCase{900ms, true}, TCase{1100ms, false}}) {
    SCOPED_TRACE(c.Delay.count());
    auto loop = MakePollEventLoop(TClockMode::Virtual);
    TServer server(*loop);
    server.Echo = false;
    server.OnConnection = [&](TTcpSocket& socket) {
      socket.OnReceive = [&, target = &socket](std::string_view) {
        if (c.Delay == 0ms) {
          target->Send("answer");
        } else {
          loop->AddTimer(c.Delay, false, [target] { target->Send("answer"); });
        }
      };
    };
    TTcpSocket client(*loop);
    std::string outcome;
    client.OnConnected = [&](int) {
      client.Send("question");
      // The timer starts only once connected, so connection time does not count against the one
      // second.
      loop->AddTimer(1000ms, false, [&] {
        if (outcome.empty()) outcome = "timeout";
      });
    };
    client.OnReceive = [&](std::string_view) {
      if (outcome.empty()) outcome = "answer";
    };
    client.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(RunLoopUntil(*loop, [&] { return !outcome.empty(); }));
    EXPECT_EQ(outcome, c.AnswerFirst ? "answer" : "timeout");
  }
}

TEST(TcpSocket, AttemptThatNeverCompletesTimesOut) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  // The listener's queue holds one connection that nobody accepts; the system silently drops
  // any further attempt, which then waits for ever unless timed out.
  TRawPort full(true);
  TTcpSocket first(*loop);
  bool firstConnected = false;
  first.OnConnected = [&](int error) { firstConnected = error == 0; };
  first.Connect("127.0.0.1", full.Port());
  ASSERT_TRUE(RunLoopUntil(*loop, [&] { return firstConnected; }));

  TTcpSocket client(*loop);
  // The attempt is limited to 10 s of loop time, which the virtual clock skips.
  client.SetConnectTimeout(10000ms);
  int result = -1;
  client.OnConnected = [&](int error) { result = error; };
  TLoopTime start = loop->Now();
  auto realStart = std::chrono::steady_clock::now();
  client.Connect("127.0.0.1", full.Port());
  ASSERT_TRUE(RunLoopUntil(*loop, [&] { return result != -1; }));
  EXPECT_EQ(result, ETIMEDOUT);
  EXPECT_EQ(loop->Now() - start, 10000ms);
  // Real time stays under 2 s because the virtual clock jumps straight to the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, 2s);
  EXPECT_EQ(client.State(), TTcpState::Closed);
}

TEST(TcpSocket, ListenerRefusesNamesAndReportsBusyPorts) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  TTcpListener first(*loop), second(*loop);
  // Listen takes only a numeric address: a name gives EINVAL and leaves the listener closed.
  EXPECT_EQ(first.Listen("localhost", 0), EINVAL);
  EXPECT_FALSE(first.IsListening());
  ASSERT_EQ(first.Listen("127.0.0.1", 0), 0);
  EXPECT_NE(first.Port(), 0);
  // A port that another listener holds gives EADDRINUSE.
  EXPECT_EQ(second.Listen("127.0.0.1", first.Port()), EADDRINUSE);
  first.Close();
  // After Close, Port() reads 0 again.
  EXPECT_EQ(first.Port(), 0);
}

}  // namespace
}  // namespace velnari
