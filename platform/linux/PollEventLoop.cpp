#include "platform/linux/PollEventLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "support/TraceLog.h"

namespace velnari {

namespace {

// The longest single wait; longer requests are cut so that deadlines never overflow the clock.
constexpr TLoopDuration LongestWait = std::chrono::hours(24 * 30);
// What Run() asks of each ProcessEvents call: long, since it returns as soon as anything ran.
constexpr TLoopDuration RunTurnWait = std::chrono::hours(1);

constexpr unsigned ChosenFlags = IoRead | IoWrite;

int ToPollTimeoutMs(TLoopClock::duration wait) {
  if (wait <= TLoopClock::duration::zero()) return 0;
  // Rounded up: waking a fraction of a millisecond early would only poll again for nothing.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

short PollEventsFor(unsigned flags) {
  short events = 0;
  if (flags & IoRead) events |= POLLIN;
  if (flags & IoWrite) events |= POLLOUT;
  return events;
}

unsigned IoFlagsOf(short revents) {
  unsigned ready = 0;
  if (revents & (POLLIN | POLLPRI)) ready |= IoRead;
  if (revents & POLLOUT) ready |= IoWrite;
  if (revents & POLLHUP) ready |= IoHangup;
  if (revents & (POLLERR | POLLNVAL)) ready |= IoError;
  return ready;
}

}  // namespace

// What one poll() call looked at: the descriptors and, beside each, the watch and its call count.
struct TPollEventLoop::TPolled {
  std::vector<pollfd> Fds;
  std::vector<std::pair<TLoopId, std::uint64_t>> Watches;
};

TPollEventLoop::TPollEventLoop(TClockMode mode, TLoopDuration virtualSlice)
    : m_Mode(mode),
      m_VirtualSlice(std::max(virtualSlice, TLoopDuration::zero())),
      m_VirtualNow(TLoopClock::now()) {}

TLoopTime TPollEventLoop::Now() const {
  return m_Mode == TClockMode::Virtual ? m_VirtualNow : TLoopClock::now();
}

TLoopId TPollEventLoop::AddTimer(TLoopDuration interval, bool repeating, std::function<void()> callback) {
  TLoopId id = m_NextId++;
  TTimer& timer = m_Timers[id];
  timer.Interval = std::clamp(interval, TLoopDuration::zero(), LongestWait);
  timer.Deadline = Now() + timer.Interval;
  timer.Repeating = repeating;
  timer.Callback = std::make_shared<std::function<void()>>(std::move(callback));
  Schedule(id, timer);
  return id;
}

void TPollEventLoop::CancelTimer(TLoopId id) {
  auto it = m_Timers.find(id);
  if (it == m_Timers.end()) return;
  Unschedule(id, it->second);
  m_Timers.erase(it);
}

TLoopId TPollEventLoop::WatchFd(int fd, unsigned flags, std::function<void(unsigned ready)> callback) {
  TLoopId id = m_NextId++;
  TWatch& watch = m_Watches[id];
  watch.Fd = fd;
  watch.Flags = flags & ChosenFlags;
  watch.Callback = std::make_shared<std::function<void(unsigned)>>(std::move(callback));
  return id;
}

void TPollEventLoop::SetWatchFlags(TLoopId id, unsigned flags) {
  auto it = m_Watches.find(id);
  if (it != m_Watches.end()) it->second.Flags = flags & ChosenFlags;
}

void TPollEventLoop::RemoveWatch(TLoopId id) { m_Watches.erase(id); }

void TPollEventLoop::Post(std::function<void()> callback) {
  m_Posted.push_back(TPosted{m_NextSequence++, std::move(callback)});
}

bool TPollEventLoop::ProcessEvents(TLoopDuration maxWait) {
  TLoopTime end = Now() + std::clamp(maxWait, TLoopDuration::zero(), LongestWait);
  for (;;) {
    if (Turn(end)) return true;
    if (Now() >= end) return false;
  }
}

void TPollEventLoop::Run() {
  while (!m_QuitPending) ProcessEvents(RunTurnWait);
  m_QuitPending = false;
}

void TPollEventLoop::Quit() { m_QuitPending = true; }

bool TPollEventLoop::Turn(TLoopTime end) {
  // Calls posted from now on wait for the next turn, so a call that posts itself cannot hold
  // the loop in one turn for ever.
  std::uint64_t sequenceLimit = m_NextSequence;

  TPolled polled;
  for (const auto& [id, watch] : m_Watches) {
    polled.Fds.push_back(pollfd{watch.Fd, PollEventsFor(watch.Flags), 0});
    polled.Watches.emplace_back(id, watch.Calls);
  }
  int timeoutMs = PollTimeoutMs(end);
  int count = polled.Fds.empty() ? 0 : ::poll(polled.Fds.data(), polled.Fds.size(), timeoutMs);
  if (polled.Fds.empty() && timeoutMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
  } else if (count < 0 && errno != EINTR) {
    // A poll() that fails keeps failing; waiting out the timeout keeps the loop from spinning.
    Trace().SendError("TPollEventLoop - poll failed: ", std::strerror(errno));
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
  }

  bool ran = count > 0 && DispatchWatches(polled);
  ran = RunPosted(sequenceLimit) || ran;
  if (m_Mode == TClockMode::Virtual && !ran) {
    // Nothing happened within the real slice: time passes at once, up to the next timer or the
    // end of this wait, whichever comes first.
    TLoopTime target = end;
    if (!m_Schedule.empty()) target = std::min(target, m_Schedule.begin()->first);
    m_VirtualNow = std::max(m_VirtualNow, target);
  }
  ran = DispatchTimers() || ran;
  return ran;
}

int TPollEventLoop::PollTimeoutMs(TLoopTime end) const {
  if (!m_Posted.empty() || TimerDue()) return 0;
  TLoopTime now = Now();
  if (m_Mode == TClockMode::Real) {
    TLoopTime wake = end;
    if (!m_Schedule.empty()) wake = std::min(wake, m_Schedule.begin()->first);
    return ToPollTimeoutMs(wake - now);
  }
  // Virtual time: with no descriptor to wait for, only a timer can happen, and it may happen now.
  if (m_Watches.empty() && !m_Schedule.empty()) return 0;
  return ToPollTimeoutMs(std::min<TLoopClock::duration>(m_VirtualSlice, end - now));
}

bool TPollEventLoop::DispatchWatches(const TPolled& polled) {
  bool ran = false;
  for (std::size_t i = 0; i < polled.Fds.size(); ++i) {
    if (polled.Fds[i].revents == 0) continue;
    auto it = m_Watches.find(polled.Watches[i].first);
    // Removed meanwhile, or served by a nested turn since this poll: the readiness is stale.
    if (it == m_Watches.end() || it->second.Calls != polled.Watches[i].second) continue;
    unsigned ready = IoFlagsOf(polled.Fds[i].revents) & (it->second.Flags | IoHangup | IoError);
    if (ready == 0) continue;
    ++it->second.Calls;
    // Held here so that a callback removing its own watch does not destroy itself while it runs.
    auto callback = it->second.Callback;
    if (*callback) (*callback)(ready);
    ran = true;
  }
  return ran;
}

bool TPollEventLoop::RunPosted(std::uint64_t sequenceLimit) {
  bool ran = false;
  while (!m_Posted.empty() && m_Posted.front().Sequence < sequenceLimit) {
    std::function<void()> callback = std::move(m_Posted.front().Callback);
    m_Posted.pop_front();
    if (callback) callback();
    ran = true;
  }
  return ran;
}

bool TPollEventLoop::TimerDue() const {
  return !m_Schedule.empty() && m_Schedule.begin()->first <= Now();
}

bool TPollEventLoop::DispatchTimers() {
  TLoopTime now = Now();
  std::vector<TLoopId> due;
  for (const auto& [deadline, id] : m_Schedule) {
    if (deadline > now) break;
    due.push_back(id);
  }
  bool ran = false;
  for (TLoopId id : due) {
    auto it = m_Timers.find(id);
    // Cancelled, or moved by a nested turn, since the list was made.
    if (it == m_Timers.end() || it->second.Running || it->second.Deadline > now) continue;
    FireTimer(id);
    ran = true;
  }
  return ran;
}

void TPollEventLoop::FireTimer(TLoopId id) {
  auto it = m_Timers.find(id);
  Unschedule(id, it->second);
  auto callback = it->second.Callback;
  if (!it->second.Repeating) {
    m_Timers.erase(it);
    if (*callback) (*callback)();
    return;
  }
  it->second.Running = true;
  TLoopTime fired = it->second.Deadline;
  if (*callback) (*callback)();
  it = m_Timers.find(id);
  if (it == m_Timers.end()) return;
  it->second.Running = false;
  // Ticks missed while the callback waited collapse into one, on the next turn.
  it->second.Deadline = std::max(fired + it->second.Interval, Now());
  Schedule(id, it->second);
}

void TPollEventLoop::Schedule(TLoopId id, TTimer& timer) {
  if (!timer.Running) m_Schedule.emplace(timer.Deadline, id);
}

void TPollEventLoop::Unschedule(TLoopId id, const TTimer& timer) {
  m_Schedule.erase({timer.Deadline, id});
}

std::unique_ptr<TEventLoop> MakePollEventLoop(TClockMode mode, TLoopDuration virtualSlice) {
  return std::make_unique<TPollEventLoop>(mode, virtualSlice);
}

}  // namespace velnari
