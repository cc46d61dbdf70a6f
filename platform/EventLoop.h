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
  // Cancelling from inside the callback is allowed; cancelling an unknown id does nothing.
  virtual TLoopId AddTimer(TLoopDuration interval, bool repeating, std::function<void()> callback) = 0;
  virtual void CancelTimer(TLoopId id) = 0;

  // Calls back with the IoFlags that are ready, as long as the watch exists. `flags` chooses
  // among IoRead and IoWrite; hang-ups and errors are always reported.
  virtual TLoopId WatchFd(int fd, unsigned flags, std::function<void(unsigned ready)> callback) = 0;
  virtual void SetWatchFlags(TLoopId id, unsigned flags) = 0;
  virtual void RemoveWatch(TLoopId id) = 0;

  // Runs the callback on a later turn of the loop, never inside the current call. This is how an
  // object is destroyed after the callback that decided it, not during it.
  virtual void Post(std::function<void()> callback) = 0;

  // Handles what is ready. Blocks until at least one timer, watch or posted call ran, or until
  // `maxWait` passed. Returns true when something ran.
  virtual bool ProcessEvents(TLoopDuration maxWait = TLoopDuration(100)) = 0;

  // Runs until Quit() is called.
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

// The poll()-based loop used by the tools, the tests and the program outside the GUI.
std::unique_ptr<TEventLoop> MakePollEventLoop(TClockMode mode = TClockMode::Real);

// Runs the loop until `done()` holds or `limit` passes on the loop's clock; returns done().
// The building block of every "process events until the state changes" wait.
bool ProcessEventsUntil(TEventLoop& loop, const std::function<bool()>& done, TLoopDuration limit);

// A component-style timer bound to a loop: Interval, Enabled and OnTimer, as the windows and the
// robot use it. Changing the interval restarts a running timer; the destructor stops it.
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
