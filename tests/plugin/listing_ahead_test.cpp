// The listing's workers: every entry prepared once, handed out in order,
// the workers kept within their window, failures retried in the foreground,
// nothing running after a stop.
#include "plugin/listing_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace lirobox {
namespace {

TEST(ListingAhead, EveryEntryOnceInOrderWithinTheWindow) {
  constexpr std::size_t kCount = 2000, kWindow = 16;
  for (int workers : {0, 1, 2, 4}) {
    SCOPED_TRACE(workers);
    std::unique_ptr<std::atomic<int>[]> prepared(new std::atomic<int>[kCount]());
    std::atomic<std::size_t> awaited{0};
    std::atomic<bool> beyondWindow{false};
    std::atomic<int> onWorkers{0};
    const auto foreground = std::this_thread::get_id();
    ListingAhead ahead;
    ahead.Start(kCount, workers, kWindow, [&](std::size_t index) {
      if (index >= awaited.load() + 1 + kWindow) beyondWindow = true;
      if (std::this_thread::get_id() != foreground) ++onWorkers;
      ++prepared[index];
    });
    for (std::size_t i = 0; i < kCount; ++i) {
      awaited = i;
      ahead.Await(i);
      // What the entry's preparation did is visible once Await returns.
      ASSERT_EQ(prepared[i].load(), 1) << i;
    }
    ahead.Stop();
    EXPECT_EQ(ahead.Threads(), 0u);
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(prepared[i].load(), 1) << i;
    EXPECT_FALSE(beyondWindow.load());
    if (workers == 0) {
      EXPECT_EQ(onWorkers.load(), 0);
    }
  }
}

TEST(ListingAhead, AFailedEntryIsPreparedAgainInTheForeground) {
  const auto foreground = std::this_thread::get_id();
  std::vector<std::thread::id> by(100);
  ListingAhead ahead;
  ahead.Start(by.size(), 2, 8, [&](std::size_t index) {
    if (std::this_thread::get_id() != foreground && index % 3 == 0) throw std::bad_alloc();
    by[index] = std::this_thread::get_id();
  });
  for (std::size_t i = 0; i < by.size(); ++i) {
    ahead.Await(i);
    if (i % 3 == 0) {
      EXPECT_EQ(by[i], foreground) << i;
    }
  }
  // A failure in the foreground reaches the caller; the entry can be asked again.
  bool fail = true;
  ahead.Start(3, 0, 8, [&](std::size_t) {
    if (fail) throw std::bad_alloc();
  });
  EXPECT_THROW(ahead.Await(0), std::bad_alloc);
  fail = false;
  EXPECT_NO_THROW(ahead.Await(0));
}

TEST(ListingAhead, StopAndRestartLeaveNothingRunning) {
  // The window, not the speed of the work, keeps the workers short of the
  // end: the counts below hold however fast the machine sleeps or runs.
  constexpr std::size_t kCount = 100000, kWindow = 64;
  std::atomic<int> calls{0};
  auto slow = [&](std::size_t) {
    ++calls;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    calls = 0;
    ListingAhead ahead;
    ahead.Start(kCount, 4, kWindow, slow);
    for (std::size_t i = 0; i < 10; ++i) ahead.Await(i);
    if (restart) {
      ahead.Start(5, 4, 8, slow);  // the first listing's workers are joined first
      for (std::size_t i = 0; i < 5; ++i) ahead.Await(i);
    }
    ahead.Stop();
    EXPECT_EQ(ahead.Threads(), 0u);
    const int stopped = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls.load(), stopped);
    EXPECT_LE(stopped, static_cast<int>(10 + kWindow + (restart ? 5 : 0)));
  }
  // The destructor stops a listing still running, workers asleep for room
  // included.
  {
    ListingAhead ahead;
    ahead.Start(kCount, 4, kWindow, slow);
    ahead.Await(0);
  }
  const int destroyed = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls.load(), destroyed);
}

}  // namespace
}  // namespace lirobox
