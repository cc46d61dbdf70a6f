#include "ui/QtEventLoop.h"

#include <poll.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace velnari {

struct TQtEventLoop::TWatch {
  int Fd = -1;
  unsigned Flags = 0;
  std::function<void(unsigned)> Callback;
  std::unique_ptr<QSocketNotifier> Read;
  std::unique_ptr<QSocketNotifier> Write;
};

TQtEventLoop::TQtEventLoop() = default;

TQtEventLoop::~TQtEventLoop() {
  for (auto& [id, timer] : m_Timers) delete timer;
}

TLoopTime TQtEventLoop::Now() const { return TLoopClock::now(); }

TLoopId TQtEventLoop::AddTimer(TLoopDuration interval, bool repeating, std::function<void()> callback) {
  const TLoopId id = m_NextId++;
  auto* timer = new QTimer();
  timer->setSingleShot(!repeating);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(static_cast<int>(std::max<TLoopDuration::rep>(interval.count(), 0)));
  QObject::connect(timer, &QTimer::timeout, &m_Context, [this, id, repeating, callback = std::move(callback)] {
    // A one-shot timer is forgotten before its callback runs, so that cancelling it from inside
    // is harmless.
    if (!repeating) CancelTimer(id);
    Ran();
    callback();
  });
  m_Timers[id] = timer;
  timer->start();
  return id;
}

void TQtEventLoop::CancelTimer(TLoopId id) {
  const auto found = m_Timers.find(id);
  if (found == m_Timers.end()) return;
  found->second->stop();
  // The timer may be the one whose signal is being delivered: it goes on the next turn.
  found->second->deleteLater();
  m_Timers.erase(found);
}

TLoopId TQtEventLoop::WatchFd(int fd, unsigned flags, std::function<void(unsigned ready)> callback) {
  const TLoopId id = m_NextId++;
  auto watch = std::make_unique<TWatch>();
  watch->Fd = fd;
  watch->Callback = std::move(callback);
  watch->Read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  watch->Write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  QObject::connect(watch->Read.get(), &QSocketNotifier::activated, &m_Context, [this, id] { FireWatch(id); });
  QObject::connect(watch->Write.get(), &QSocketNotifier::activated, &m_Context, [this, id] { FireWatch(id); });
  m_Watches[id] = std::move(watch);
  SetWatchFlags(id, flags);
  return id;
}

void TQtEventLoop::SetWatchFlags(TLoopId id, unsigned flags) {
  const auto found = m_Watches.find(id);
  if (found == m_Watches.end()) return;
  TWatch& watch = *found->second;
  watch.Flags = flags;
  // Only what the watch asks about wakes the loop: data nobody reads would keep a read notifier
  // firing without end. Errors wake either notifier, and a hang-up shows as readability.
  watch.Read->setEnabled((flags & IoRead) != 0);
  watch.Write->setEnabled((flags & IoWrite) != 0);
}

void TQtEventLoop::FireWatch(TLoopId id) {
  const auto found = m_Watches.find(id);
  if (found == m_Watches.end()) return;
  TWatch& watch = *found->second;
  // The notifiers say only that something is ready; poll() says exactly what.
  pollfd entry{watch.Fd, static_cast<short>(((watch.Flags & IoRead) ? POLLIN : 0) |
                                            ((watch.Flags & IoWrite) ? POLLOUT : 0)),
               0};
  if (::poll(&entry, 1, 0) <= 0) return;
  unsigned ready = 0;
  if (entry.revents & POLLIN) ready |= IoRead;
  if (entry.revents & POLLOUT) ready |= IoWrite;
  if (entry.revents & POLLHUP) ready |= IoHangup;
  if (entry.revents & (POLLERR | POLLNVAL)) ready |= IoError;
  if (ready == 0) return;
  // A copy: the callback may remove its own watch.
  const auto callback = watch.Callback;
  Ran();
  callback(ready);
}

void TQtEventLoop::RemoveWatch(TLoopId id) {
  const auto found = m_Watches.find(id);
  if (found == m_Watches.end()) return;
  // The notifier may be the one being delivered: let go of it on the next turn. It stops
  // watching now, as the descriptor may be closed (and its number reused) before then.
  for (auto* notifier : {found->second->Read.release(), found->second->Write.release()}) {
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
  m_Watches.erase(found);
}

void TQtEventLoop::Post(std::function<void()> callback) {
  QTimer::singleShot(0, &m_Context, [this, callback = std::move(callback)] {
    Ran();
    callback();
  });
}

bool TQtEventLoop::ProcessEvents(TLoopDuration maxWait) {
  const auto before = m_RunCount;
  bool timedOut = false;
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&timedOut] { timedOut = true; });
  bound.start(static_cast<int>(std::max<TLoopDuration::rep>(maxWait.count(), 0)));
  QEventLoop loop;
  // Window events run too: that is what keeps the windows alive during a wait. A Quit asked
  // meanwhile ends a Run, never a wait: the handler that waits still needs its events.
  while (m_RunCount == before && !timedOut) {
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return m_RunCount != before;
}

void TQtEventLoop::Run() {
  // A Quit that came while no Run was active ends this one at once.
  if (m_QuitRequested) {
    m_QuitRequested = false;
    return;
  }
  QEventLoop loop;
  // Runs may nest: a Quit ends the innermost, and the one around it is then the current one.
  QEventLoop* outer = m_RunLoop;
  m_RunLoop = &loop;
  loop.exec();
  m_RunLoop = outer;
}

void TQtEventLoop::Quit() {
  if (m_RunLoop) {
    m_RunLoop->quit();
  } else {
    m_QuitRequested = true;
  }
}

}  // namespace velnari
