// The logic's event loop inside the GUI: the same rules as the poll() loop, on Qt's loop.
#include "ui/QtEventLoop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <vector>

#include "tests/common/LoopWatchdog.h"

namespace velnari {
namespace {

using namespace std::chrono_literals;

// Counts the socket notifications Qt delivers while it is installed.
class TSocketActivations : public QObject {
 public:
  TSocketActivations() { QCoreApplication::instance()->installEventFilter(this); }
  ~TSocketActivations() override { QCoreApplication::instance()->removeEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::SockAct) ++Count;
    return false;
  }
};

// A connected pair of local stream sockets, non-blocking, closed at the end of the test.
struct TSocketPair {
  TSocketPair() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, Fds), 0);
  }
  ~TSocketPair() {
    for (int fd : Fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  int Fds[2] = {-1, -1};
};

TEST(QtEventLoop, TimersPostsAndWaitsFollowTheLoopRules) {
  TQtEventLoop loop;
  test::TLoopWatchdog watchdog(10s, "QtEventLoop timers");
  std::vector<int> order;
  loop.AddTimer(30ms, false, [&] { order.push_back(30); });
  loop.AddTimer(10ms, false, [&] { order.push_back(10); });
  TLoopId repeating = 0;
  int ticks = 0;
  repeating = loop.AddTimer(5ms, true, [&] {
    if (++ticks == 3) loop.CancelTimer(repeating);
  });
  loop.Post([&] { order.push_back(0); });
  ASSERT_TRUE(ProcessEventsUntil(loop, [&] { return order.size() == 3 && ticks == 3; }, 2s));
  EXPECT_EQ(order, (std::vector<int>{0, 10, 30}));
  // With nothing to do, a wait blocks for its bound and says nothing ran.
  const TLoopTime before = loop.Now();
  EXPECT_FALSE(loop.ProcessEvents(50ms));
  EXPECT_GE(loop.Now() - before, 45ms);
  EXPECT_EQ(ticks, 3);
}

TEST(QtEventLoop, QuitBeforeRunEndsTheNextRunAtOnce) {
  TQtEventLoop loop;
  bool stuck = false;
  // Only a broken loop is still running when this fires.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    stuck = true;
    loop.Quit();
  });
  rescue.start(3000);
  loop.Quit();
  loop.Run();
  EXPECT_FALSE(stuck);
}

TEST(QtEventLoop, WaitsStillRunEventsAfterQuitAndNestedRunsEndInnermostFirst) {
  TQtEventLoop loop;
  // A loop that loses track of its runs never returns: the watchdog ends the test then.
  test::TLoopWatchdog watchdog(10s, "QtEventLoop nested runs");
  bool waited = false;
  bool innerEnded = false;
  loop.Post([&] {
    // The program asked to end while a handler still waits for something: the wait goes on
    // running events until it is satisfied.
    loop.Quit();
    bool fired = false;
    loop.AddTimer(20ms, false, [&] { fired = true; });
    waited = ProcessEventsUntil(loop, [&] { return fired; }, 2s);
  });
  loop.Run();
  EXPECT_TRUE(waited);

  // A Run inside a Run: the first Quit ends the inner one, the second the outer one.
  loop.Post([&] {
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    innerEnded = true;
    loop.Post([&] { loop.Quit(); });
  });
  loop.Run();
  EXPECT_TRUE(innerEnded);
}

TEST(QtEventLoop, AWatchForWritingDoesNotSpinOnUnreadDataAndHearsWhenItCanSend) {
  TQtEventLoop loop;
  test::TLoopWatchdog watchdog(10s, "QtEventLoop watch");
  TSocketPair pair;
  const int fd = pair.Fds[0];
  // Data waits to be read on fd, and fd's sending side is full: a closing connection that
  // waits only to send the rest.
  ASSERT_EQ(::write(pair.Fds[1], "x", 1), 1);
  const std::vector<char> block(4096, 'y');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  std::vector<unsigned> calls;
  const TLoopId watch = loop.WatchFd(fd, IoWrite, [&](unsigned ready) { calls.push_back(ready); });
  {
    TSocketActivations activations;
    EXPECT_FALSE(loop.ProcessEvents(200ms));
    // Unread data the watch did not ask about must not wake the loop over and over.
    EXPECT_LT(activations.Count, 5);
  }
  EXPECT_TRUE(calls.empty());
  // The peer drains what was sent: the watch hears that it can send again.
  std::vector<char> sink(1 << 16);
  while (::read(pair.Fds[1], sink.data(), sink.size()) > 0) {
  }
  ASSERT_TRUE(ProcessEventsUntil(loop, [&] { return !calls.empty(); }, 2s));
  EXPECT_NE(calls.front() & IoWrite, 0u);
  loop.RemoveWatch(watch);
}

}  // namespace
}  // namespace velnari
