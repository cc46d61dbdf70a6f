// Watchdogs for tests that wait on the event loop: a broken test fails within a bounded real time
// instead of hanging until the test runner gives up on the whole program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/EventLoop.h"

namespace velnari::test {

// The real time a test's loop wait may take by default. Waits on the virtual clock take
// milliseconds; this only bounds a test that is broken.
constexpr std::chrono::milliseconds DefaultLoopLimit{10000};

// Ends the test program with a message naming the test when the scope has not been left within
// `realLimit` of real time. For code under test that waits on the loop by itself (a probe, a
// robot's stop), where nothing else could break the wait.
class TLoopWatchdog {
 public:
  explicit TLoopWatchdog(std::chrono::milliseconds realLimit = DefaultLoopLimit, std::string what = {});
  ~TLoopWatchdog();
  TLoopWatchdog(const TLoopWatchdog&) = delete;
  TLoopWatchdog& operator=(const TLoopWatchdog&) = delete;

 private:
  void Watch(std::chrono::milliseconds realLimit);

  std::string m_What;
  std::mutex m_Mutex;
  std::condition_variable m_Left;
  bool m_Done = false;
  std::thread m_Thread;
};

// Runs the loop until done() holds and returns true. When `realLimit` of real time passes first,
// whatever the loop's clock says, the running test fails (naming `what`) and false is returned.
// A callback stuck inside the loop ends the program a few seconds later through a TLoopWatchdog.
bool RunLoopUntil(TEventLoop& loop, const std::function<bool()>& done,
                  std::chrono::milliseconds realLimit = DefaultLoopLimit, const std::string& what = {});

}  // namespace velnari::test
