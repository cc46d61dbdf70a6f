// The poll() event loop: the TEventLoop of the tools, the tests and the program outside the GUI.
//
// A turn polls the watched descriptors, then calls the watches that are ready, the calls posted
// before the turn began and the timers that are due, in that order. Entries are looked up by id
// at the moment they are called, so a timer or watch removed by an earlier callback of the same
// turn (or by a wait it ran) is skipped, and a watch already served by a nested turn is not
// served again with stale readiness.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/EventLoop.h"

namespace velnari {

class TPollEventLoop : public TEventLoop {
 public:
  TPollEventLoop(TClockMode mode, TLoopDuration virtualSlice);

  TLoopTime Now() const override;
  TLoopId AddTimer(TLoopDuration interval, bool repeating, std::function<void()> callback) override;
  void CancelTimer(TLoopId id) override;
  TLoopId WatchFd(int fd, unsigned flags, std::function<void(unsigned ready)> callback) override;
  void SetWatchFlags(TLoopId id, unsigned flags) override;
  void RemoveWatch(TLoopId id) override;
  void Post(std::function<void()> callback) override;
  bool ProcessEvents(TLoopDuration maxWait) override;
  void Run() override;
  void Quit() override;

 private:
  struct TTimer {
    TLoopTime Deadline;
    TLoopDuration Interval;
    bool Repeating = false;
    // A repeating timer whose callback is on the stack is out of the schedule until it returns.
    bool Running = false;
    std::shared_ptr<std::function<void()>> Callback;
  };
  struct TWatch {
    int Fd = -1;
    unsigned Flags = 0;
    // Counts the calls, so that readiness polled before a nested turn served it is dropped.
    std::uint64_t Calls = 0;
    std::shared_ptr<std::function<void(unsigned)>> Callback;
  };
  struct TPosted {
    std::uint64_t Sequence = 0;
    std::function<void()> Callback;
  };
  struct TPolled;

  // One turn: returns true when some callback ran.
  bool Turn(TLoopTime end);
  int PollTimeoutMs(TLoopTime end) const;
  bool DispatchWatches(const TPolled& polled);
  bool RunPosted(std::uint64_t sequenceLimit);
  bool DispatchTimers();
  void FireTimer(TLoopId id);
  bool TimerDue() const;
  void Schedule(TLoopId id, TTimer& timer);
  void Unschedule(TLoopId id, const TTimer& timer);

  TClockMode m_Mode;
  TLoopDuration m_VirtualSlice;
  TLoopTime m_VirtualNow;
  TLoopId m_NextId = 1;
  std::map<TLoopId, TTimer> m_Timers;
  std::set<std::pair<TLoopTime, TLoopId>> m_Schedule;
  std::map<TLoopId, TWatch> m_Watches;
  std::deque<TPosted> m_Posted;
  std::uint64_t m_NextSequence = 0;
  bool m_QuitPending = false;
};

}  // namespace velnari
