// The event loop of the logic, run by Qt's own loop inside the GUI: timers are QTimers, watched
// descriptors QSocketNotifiers, and the waits that keep the program alive process Qt's events,
// so the windows stay painted and answer while the logic waits.
#pragma once

#include <QObject>
#include <map>
#include <memory>

#include "platform/EventLoop.h"

class QEventLoop;
class QSocketNotifier;
class QTimer;

namespace velnari {

class TQtEventLoop : public TEventLoop {
 public:
  TQtEventLoop();
  ~TQtEventLoop() override;

  TLoopTime Now() const override;
  TLoopId AddTimer(TLoopDuration interval, bool repeating, std::function<void()> callback) override;
  void CancelTimer(TLoopId id) override;
  TLoopId WatchFd(int fd, unsigned flags, std::function<void(unsigned ready)> callback) override;
  void SetWatchFlags(TLoopId id, unsigned flags) override;
  void RemoveWatch(TLoopId id) override;
  void Post(std::function<void()> callback) override;
  bool ProcessEvents(TLoopDuration maxWait = TLoopDuration(100)) override;
  void Run() override;
  void Quit() override;

 private:
  struct TWatch;
  void Ran() { ++m_RunCount; }
  void FireWatch(TLoopId id);

  QObject m_Context;
  TLoopId m_NextId = 1;
  std::map<TLoopId, QTimer*> m_Timers;
  std::map<TLoopId, std::unique_ptr<TWatch>> m_Watches;
  unsigned long long m_RunCount = 0;
  QEventLoop* m_RunLoop = nullptr;
  bool m_QuitRequested = false;
};

}  // namespace velnari
