// The one loop of the program: timers, socket readiness, deferred calls and a clock.
//
// Everything runs on one thread. Waits that must keep the program alive (echo, Telnet probe, FTP
// transfer, an extern step, stopping a robot) call ProcessEvents from inside a handler, so the
// loop is re-entered; ProcessEvents always blocks until something happened or its bound passed,
// so such a wait never spins a core.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace velnari {

using TLoopClock = std::chrono::steady_clock;
using TLoopTime = TLoopClock::time_point;
using TLoopDuration = std::chrono::milliseconds;

// Identifies a timer or a socket watch; 0 is never a valid id.
using TLoopId = std::uint64_t;

// Readiness flags of a watched file descriptor.
enum TIoFlags : unsigned {
  IoRead = 1u << 0,
  IoWrite = 1u << 1,
  // Reported only: the peer hung up or the descriptor is in error.
  IoHangup = 1u << 2,
  IoError = 1u << 3,
};

class TEventLoop {
 public:
  virtual ~TEventLoop() = default;

  // The loop's clock: real monotonic time, or virtual time in tests.
  virtual TLoopTime Now() const = 0;

  // A timer fires its callback after `interval`, once or every interval until cancelled.
  // Cancelling from inside the callback is allowed; cancelling an unknown id does nothing. A
  // timer cancelled inside any callback never fires afterwards. A repeating timer is not fired
  // again while its own callback runs (a wait inside it does not re-enter it); when that callback
  // ran past the next tick, the timer fires once on the next turn and resumes its rhythm.
  virtual TLoopId AddTimer(TLoopDuration interval, bool repeating, std::function<void()> callback) = 0;
  virtual void CancelTimer(TLoopId id) = 0;

  // Calls back with the IoFlags that are ready, as long as the watch exists. `flags` chooses
  // among IoRead and IoWrite; hang-ups and errors are always reported. Readiness is level
  // triggered: a callback that leaves the descriptor ready is called again on the next turn, and
  // again from a wait it runs itself, so it consumes what is ready before it waits. A watch
  // removed inside any callback is never called afterwards.
  virtual TLoopId WatchFd(int fd, unsigned flags, std::function<void(unsigned ready)> callback) = 0;
  virtual void SetWatchFlags(TLoopId id, unsigned flags) = 0;
  virtual void RemoveWatch(TLoopId id) = 0;

  // Runs the callback on a later turn of the loop, never inside the current call; posted calls
  // run in the order they were posted, and a call posted while a turn runs its posted calls waits
  // for the next turn. A wait (a nested ProcessEvents) is a turn like any other. This is how an
  // object is destroyed after the callback that decided it, not during it; an object with one of
  // its own waits on the stack must not be destroyed by such a call either, so its owner posts
  // the destruction only once that wait has returned.
  virtual void Post(std::function<void()> callback) = 0;

  // Handles what is ready. Blocks until at least one timer, watch or posted call ran, or until
  // `maxWait` passed on the loop's clock. Returns true when something ran. May be called from
  // inside any callback.
  virtual bool ProcessEvents(TLoopDuration maxWait = TLoopDuration(100)) = 0;

  // Runs until Quit() is called. Quit() called while no Run() is active makes the next Run()
  // return at once; with nested Run() calls, Quit() ends the innermost one.
  virtual void Run() = 0;
  virtual void Quit() = 0;
};

// How a poll() loop keeps time.
enum class TClockMode {
  // Real monotonic time.
  Real,
  // Virtual time for tests: when no descriptor becomes ready within a short real wait, the clock
  // jumps to the next timer, so a 90-second timeout passes in milliseconds while loopback I/O
  // still completes before a timeout it races against.
  Virtual,
};

// The poll()-based loop used by the tools, the tests and the program outside the GUI. Not thread
// safe: every call comes from the thread that runs it. `virtualSlice` is the real time a virtual
// loop waits for a descriptor before it moves its clock; tests whose peer runs in another process
// on a busy machine may want a longer one.
std::unique_ptr<TEventLoop> MakePollEventLoop(TClockMode mode = TClockMode::Real,
                                              TLoopDuration virtualSlice = TLoopDuration(5));

// Runs the loop until `done()` holds or `limit` passes on the loop's clock; returns done().
// The building block of every "process events until the state changes" wait.
bool ProcessEventsUntil(TEventLoop& loop, const std::function<bool()>& done, TLoopDuration limit);

// A component-style timer bound to a loop: Interval, Enabled and OnTimer, as the windows and the
// robot use it. Changing the interval restarts a running timer; the destructor stops it. A zero
// interval never fires. The timer may be destroyed from inside its own OnTimer.
class TLoopTimer {
 public:
  explicit TLoopTimer(TEventLoop& loop);
  ~TLoopTimer();
  TLoopTimer(const TLoopTimer&) = delete;
  TLoopTimer& operator=(const TLoopTimer&) = delete;

  TLoopDuration Interval() const { return m_Interval; }
  void SetInterval(TLoopDuration interval);
  bool Enabled() const { return m_Enabled; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

 private:
  void Restart();

  TEventLoop& m_Loop;
  TLoopDuration m_Interval{1000};
  bool m_Enabled = false;
  TLoopId m_Id = 0;
};

}  // namespace velnari
