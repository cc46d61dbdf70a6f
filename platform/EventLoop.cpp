/*
 * A bounded wait on an event loop for a condition, and a repeating loop timer that is re-armed
 * from scratch whenever its interval or enabled state changes.
 */
#include "platform/EventLoop.h"

#include <algorithm>

namespace velnari {

bool ProcessEventsUntil(TEventLoop& loop, const std::function<bool()>& done, TLoopDuration limit) {
  if (done()) return true;
  TLoopTime end = loop.Now() + std::max(limit, TLoopDuration::zero());
  while (!done()) {
    TLoopTime now = loop.Now();
    if (now >= end) return false;
    // Rounding up keeps a sub-unit remainder from becoming a zero limit; the wait ends when done()
    // holds or the loop clock reaches the end.
    loop.ProcessEvents(std::chrono::ceil<TLoopDuration>(end - now));
  }
  return true;
}

TLoopTimer::TLoopTimer(TEventLoop& loop) : m_Loop(loop) {}

TLoopTimer::~TLoopTimer() {
  if (m_Id != 0) m_Loop.CancelTimer(m_Id);
}

void TLoopTimer::SetInterval(TLoopDuration interval) {
  if (interval == m_Interval) return;
  m_Interval = interval;
  Restart();
}

void TLoopTimer::SetEnabled(bool enabled) {
  if (enabled == m_Enabled) return;
  m_Enabled = enabled;
  Restart();
}

void TLoopTimer::Restart() {
  if (m_Id != 0) {
    m_Loop.CancelTimer(m_Id);
    m_Id = 0;
  }
  // A zero or negative interval leaves the timer stopped even while enabled.
  if (!m_Enabled || m_Interval <= TLoopDuration::zero()) return;
  m_Id = m_Loop.AddTimer(m_Interval, true, [this] {
    // A copy, so that an OnTimer which destroys this timer does not destroy itself while it runs.
    std::function<void()> handler = OnTimer;
    if (handler) handler();
  });
}

}  // namespace velnari
