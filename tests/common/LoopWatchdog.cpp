#include "tests/common/LoopWatchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace velnari::test {

namespace {

std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return "(no test)";
  return std::string(info->test_suite_name()) + "." + info->name();
}

// The time a stuck callback gets beyond the wait's own limit before the program is ended.
constexpr std::chrono::milliseconds StuckMargin{5000};

}  // namespace

TLoopWatchdog::TLoopWatchdog(std::chrono::milliseconds realLimit, std::string what)
    : m_What(CurrentTestName() + (what.empty() ? "" : ": " + what)),
      m_Thread([this, realLimit] { Watch(realLimit); }) {}

TLoopWatchdog::~TLoopWatchdog() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Done = true;
  }
  m_Left.notify_one();
  m_Thread.join();
}

void TLoopWatchdog::Watch(std::chrono::milliseconds realLimit) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  if (m_Left.wait_for(lock, realLimit, [this] { return m_Done; })) return;
  // The test's thread is stuck and cannot be interrupted safely: end the program with a message
  // the test runner shows, rather than hang until its own timeout.
  std::fprintf(stderr, "watchdog: %s still running after %lld ms\n", m_What.c_str(),
               static_cast<long long>(realLimit.count()));
  std::fflush(stderr);
  std::_Exit(70);
}

bool RunLoopUntil(TEventLoop& loop, const std::function<bool()>& done, std::chrono::milliseconds realLimit,
                  const std::string& what) {
  TLoopWatchdog watchdog(realLimit + StuckMargin, what);
  auto end = std::chrono::steady_clock::now() + realLimit;
  while (!done()) {
    auto left = end - std::chrono::steady_clock::now();
    if (left <= decltype(left)::zero()) {
      ADD_FAILURE() << "the loop wait did not end within " << realLimit.count() << " ms of real time"
                    << (what.empty() ? "" : ": ") << what;
      return false;
    }
    // The same bound on the loop's clock: a virtual loop moves at most that far per call, so a
    // wait for a distant timer still takes only a few calls.
    loop.ProcessEvents(std::chrono::ceil<TLoopDuration>(left));
  }
  return true;
}

}  // namespace velnari::test
