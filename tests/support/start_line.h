#pragma once
// Threads of a test wait at a start line until all of them have arrived, so
// that they really run at once. A mutex and a condition variable: the
// standard latch waits through libstdc++'s atomic wait, which has lost a
// wake-up under MinGW and hung a test.
#include <condition_variable>
#include <mutex>

namespace lirobox::testing {

class StartLine {
 public:
  explicit StartLine(int threads) : waiting_(threads) {}
  StartLine(const StartLine&) = delete;
  StartLine& operator=(const StartLine&) = delete;

  // Counts this thread in and waits for the others.
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (--waiting_ <= 0) {
      all_.notify_all();
      return;
    }
    all_.wait(lock, [this] { return waiting_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int waiting_;
};

}  // namespace lirobox::testing
