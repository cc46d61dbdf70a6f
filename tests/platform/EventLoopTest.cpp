#include "platform/EventLoop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "tests/common/LoopWatchdog.h"

namespace velnari {
namespace {

using namespace std::chrono_literals;
using test::RunLoopUntil;

// Both ends of a pipe, closed at the end of the test.
struct TPipe {
  TPipe() { EXPECT_EQ(::pipe(Fds), 0); }
  ~TPipe() {
    CloseWrite();
    if (Fds[0] >= 0) ::close(Fds[0]);
  }
  void CloseWrite() {
    if (Fds[1] >= 0) ::close(Fds[1]);
    Fds[1] = -1;
  }
  int Read() const { return Fds[0]; }
  void Write() const { ASSERT_EQ(::write(Fds[1], "x", 1), 1); }
  int Fds[2] = {-1, -1};
};

// The timer and watch rules hold on both clocks.
class EventLoopBothClocks : public ::testing::TestWithParam<TClockMode> {
 protected:
  std::unique_ptr<TEventLoop> m_Loop = MakePollEventLoop(GetParam());
  TEventLoop& Loop() { return *m_Loop; }
};

INSTANTIATE_TEST_SUITE_P(Clocks, EventLoopBothClocks, ::testing::Values(TClockMode::Real, TClockMode::Virtual),
                         [](const auto& param) { return param.param == TClockMode::Real ? "Real" : "Virtual"; });

TEST_P(EventLoopBothClocks, TimersFireInDeadlineOrderSingleShotsOnceRepeatingUntilCancelled) {
  TLoopTime start = Loop().Now();
  std::vector<int> order;
  std::vector<TLoopTime> firedAt;
  for (int ms : {30, 10, 20}) {
    Loop().AddTimer(TLoopDuration(ms), false, [&, ms] {
      order.push_back(ms);
      firedAt.push_back(Loop().Now());
    });
  }
  int ticks = 0;
  TLoopId repeating = 0;
  repeating = Loop().AddTimer(7ms, true, [&] {
    if (++ticks == 3) Loop().CancelTimer(repeating);
  });
  bool late = false;
  Loop().AddTimer(80ms, false, [&] { late = true; });

  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return late; }));
  EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(firedAt.size(), 3u);
  EXPECT_GE(firedAt[0] - start, 10ms);
  EXPECT_GE(firedAt[2] - start, 30ms);
}

TEST_P(EventLoopBothClocks, CancelledOrRemovedInsideACallbackNeverFiresAgain) {
  TPipe first, second, third;
  first.Write();
  second.Write();
  int firstCalls = 0, secondCalls = 0, thirdCalls = 0;
  TLoopId secondWatch = 0, thirdWatch = 0, firstWatch = 0;
  // Both descriptors are ready in the same turn; whichever runs first removes the other.
  firstWatch = Loop().WatchFd(first.Read(), IoRead, [&](unsigned) {
    ++firstCalls;
    Loop().RemoveWatch(secondWatch);
    Loop().RemoveWatch(firstWatch);  // its own watch, though the pipe stays readable
  });
  secondWatch = Loop().WatchFd(second.Read(), IoRead, [&](unsigned) {
    ++secondCalls;
    Loop().RemoveWatch(firstWatch);
    Loop().RemoveWatch(secondWatch);
  });
  thirdWatch = Loop().WatchFd(third.Read(), IoRead, [&](unsigned) { ++thirdCalls; });

  // Two timers due in the same turn: the first cancels the second; a single shot cancels itself
  // (nothing to do) and a timer removes a watch whose descriptor becomes ready later.
  int lateCalls = 0;
  TLoopId lateTimer = 0, selfTimer = 0;
  Loop().AddTimer(10ms, false, [&] {
    Loop().CancelTimer(lateTimer);
    Loop().RemoveWatch(thirdWatch);
    third.Write();
  });
  lateTimer = Loop().AddTimer(10ms, false, [&] { ++lateCalls; });
  selfTimer = Loop().AddTimer(5ms, false, [&] { Loop().CancelTimer(selfTimer); });

  bool done = false;
  Loop().AddTimer(50ms, false, [&] { done = true; });
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return done; }));
  EXPECT_EQ(firstCalls + secondCalls, 1);
  EXPECT_EQ(lateCalls, 0);
  EXPECT_EQ(thirdCalls, 0);
}

TEST_P(EventLoopBothClocks, TimersAndWatchesAddedInsideCallbacksWork) {
  TPipe pipe;
  bool timerRan = false;
  unsigned watchReady = 0;
  Loop().Post([&] {
    Loop().AddTimer(5ms, false, [&] {
      timerRan = true;
      Loop().WatchFd(pipe.Read(), IoRead, [&](unsigned ready) { watchReady = ready; });
      pipe.Write();
    });
  });
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return watchReady != 0; }));
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(watchReady, unsigned(IoRead));
}

TEST_P(EventLoopBothClocks, WaitsInsideCallbacksRunOtherEventsButNeverReenterARepeatingTimer) {
  int depth = 0, maxDepth = 0, ticks = 0;
  bool innerTimer = false, innerPost = false, waitEnded = false;
  Loop().AddTimer(10ms, true, [&] {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (++ticks == 1) {
      // A wait of the kind the probe and the robot run: the loop is re-entered from here.
      Loop().AddTimer(40ms, false, [&] { innerTimer = true; });
      Loop().Post([&] { innerPost = true; });
      waitEnded = ProcessEventsUntil(Loop(), [&] { return innerTimer; }, 5000ms);
    }
    --depth;
  });
  // Due in the same turn as the waiting timer: served by the wait, and not again by the turn
  // that is still listing it once the wait returns.
  std::vector<TLoopTime> otherTicks;
  Loop().AddTimer(10ms, true, [&] { otherTicks.push_back(Loop().Now()); });
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return ticks >= 3; }));
  EXPECT_TRUE(waitEnded);
  EXPECT_TRUE(innerPost);
  EXPECT_EQ(maxDepth, 1);
  ASSERT_GE(otherTicks.size(), 3u);
  // Real ticks may bunch up on a busy machine; virtual ones are exact.
  if (GetParam() == TClockMode::Virtual) {
    for (std::size_t i = 1; i < otherTicks.size(); ++i) EXPECT_EQ(otherTicks[i] - otherTicks[i - 1], 10ms) << i;
  }
}

TEST_P(EventLoopBothClocks, HangUpIsReportedWithoutInterestAndWriteInterestCanBeDropped) {
  TPipe pipe;
  unsigned hangup = 0;
  TLoopId hangupWatch = 0;
  hangupWatch = Loop().WatchFd(pipe.Read(), 0, [&](unsigned ready) {
    hangup = ready;
    Loop().RemoveWatch(hangupWatch);  // a hang-up stays reported until the watch goes
  });
  pipe.CloseWrite();
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return hangup != 0; }));
  EXPECT_TRUE(hangup & IoHangup);

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int writable = 0;
  TLoopId watch = 0;
  watch = Loop().WatchFd(pair[0], IoWrite, [&](unsigned ready) {
    EXPECT_EQ(ready, unsigned(IoWrite));
    if (++writable == 2) Loop().SetWatchFlags(watch, IoRead);
  });
  bool done = false;
  Loop().AddTimer(30ms, false, [&] { done = true; });
  ASSERT_TRUE(RunLoopUntil(Loop(), [&] { return done; }));
  EXPECT_EQ(writable, 2);
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST_P(EventLoopBothClocks, RunEndsOnQuitAndAnEarlyQuitEndsTheNextRun) {
  test::TLoopWatchdog watchdog;
  int fired = 0;
  Loop().AddTimer(10ms, false, [&] {
    ++fired;
    Loop().Quit();
  });
  Loop().Run();
  EXPECT_EQ(fired, 1);
  Loop().Quit();
  Loop().Run();
}

TEST(EventLoop, PostedCallsRunInOrderOnALaterTurnNeverInsideTheCall) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  std::vector<int> order;
  bool laterRan = false;
  loop->Post([&] { order.push_back(1); });
  loop->Post([&] {
    order.push_back(2);
    loop->Post([&] { laterRan = true; });
    EXPECT_FALSE(laterRan);
  });
  loop->Post([&] { order.push_back(3); });
  EXPECT_TRUE(order.empty());
  // One turn runs what was posted before it, and nothing posted during it.
  EXPECT_TRUE(loop->ProcessEvents(0ms));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(laterRan);
  EXPECT_TRUE(loop->ProcessEvents(0ms));
  EXPECT_TRUE(laterRan);
  EXPECT_FALSE(loop->ProcessEvents(0ms));
}

TEST(EventLoop, VirtualClockStandsStillWhilePostedCallsArePending) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  bool timerFired = false;
  int chain = 0;
  loop->AddTimer(1ms, false, [&] { timerFired = true; });
  std::function<void()> step = [&] {
    EXPECT_FALSE(timerFired) << "at step " << chain;
    if (++chain < 50) loop->Post(step);
  };
  TLoopTime start = loop->Now();
  loop->Post(step);
  ASSERT_TRUE(RunLoopUntil(*loop, [&] { return timerFired; }));
  EXPECT_EQ(chain, 50);
  EXPECT_EQ(loop->Now() - start, 1ms);
}

TEST(EventLoop, VirtualNinetySecondTimerPassesInMillisecondsWithDescriptorsWatched) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  TPipe idle;  // watched but never ready: each jump costs one short real wait
  loop->WatchFd(idle.Read(), IoRead, [](unsigned) {});
  bool fired = false;
  TLoopTime start = loop->Now();
  loop->AddTimer(90000ms, false, [&] { fired = true; });
  auto realStart = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunLoopUntil(*loop, [&] { return fired; }));
  EXPECT_EQ(loop->Now() - start, 90000ms);
  // Ninety seconds of loop time, a handful of real slices.
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, 2s);
}

TEST(EventLoop, ProcessEventsWaitsOutItsBoundWithoutSpinning) {
  auto loop = MakePollEventLoop(TClockMode::Real);
  TPipe idle;
  loop->WatchFd(idle.Read(), IoRead, [](unsigned) {});
  std::clock_t cpuStart = std::clock();
  TLoopTime start = loop->Now();
  EXPECT_FALSE(loop->ProcessEvents(200ms));
  EXPECT_GE(loop->Now() - start, 200ms);
  EXPECT_FALSE(ProcessEventsUntil(*loop, [] { return false; }, 200ms));
  double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  // A spinning wait would burn close to 0.4 s of processor time.
  EXPECT_LT(cpuSeconds, 0.1);

  auto virtualLoop = MakePollEventLoop(TClockMode::Virtual);
  TLoopTime virtualStart = virtualLoop->Now();
  EXPECT_FALSE(virtualLoop->ProcessEvents(3000ms));
  EXPECT_EQ(virtualLoop->Now() - virtualStart, 3000ms);
}

class LoopTimerTest : public ::testing::Test {
 protected:
  std::unique_ptr<TEventLoop> m_Loop = MakePollEventLoop(TClockMode::Virtual);
  TLoopTime m_Start = m_Loop->Now();
  // Loop time since the fixture began, in milliseconds.
  long long Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_Loop->Now() - m_Start).count();
  }
  void RunFor(TLoopDuration span) {
    bool done = false;
    m_Loop->AddTimer(span, false, [&] { done = true; });
    ASSERT_TRUE(RunLoopUntil(*m_Loop, [&] { return done; }));
  }
};

TEST_F(LoopTimerTest, TicksWhileEnabledAndRestartsWhenItsIntervalChanges) {
  TLoopTimer timer(*m_Loop);
  std::vector<long long> ticks;
  timer.OnTimer = [&] { ticks.push_back(Elapsed()); };
  RunFor(1500ms);
  EXPECT_TRUE(ticks.empty()) << "a timer starts disabled";

  timer.SetEnabled(true);  // at 1500
  RunFor(2500ms);          // ticks at 2500 and 3500; now 4000
  timer.SetInterval(300ms);
  timer.SetInterval(300ms);  // the same value changes nothing
  RunFor(700ms);             // ticks at 4300 and 4600; now 4700
  timer.SetEnabled(false);
  RunFor(2000ms);
  EXPECT_EQ(ticks, (std::vector<long long>{2500, 3500, 4300, 4600}));

  timer.SetInterval(0ms);
  timer.SetEnabled(true);
  RunFor(2000ms);
  EXPECT_EQ(ticks.size(), 4u) << "a zero interval never fires";
}

TEST_F(LoopTimerTest, MayBeDestroyedInsideItsOwnHandlerAndStopsWhenDestroyed) {
  auto timer = std::make_unique<TLoopTimer>(*m_Loop);
  int ticks = 0;
  timer->SetInterval(100ms);
  timer->OnTimer = [&] {
    ++ticks;
    timer.reset();
  };
  timer->SetEnabled(true);
  RunFor(500ms);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timer, nullptr);

  {
    TLoopTimer scoped(*m_Loop);
    scoped.OnTimer = [&] { ++ticks; };
    scoped.SetEnabled(true);
  }
  RunFor(3000ms);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace velnari
