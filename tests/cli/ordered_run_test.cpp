#include "cli/ordered_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace lirobox {
namespace {

// A source of the numbers 0 .. count-1 that checks it is not asked again
// after it said false.
struct Counter {
  size_t count;
  size_t next = 0;
  bool asked_after_end = false;
  bool ended = false;
  bool operator()(size_t& item) {
    if (ended) asked_after_end = true;
    if (next >= count) {
      ended = true;
      return false;
    }
    item = next++;
    return true;
  }
};

TEST(RunInOrder, EmitsEveryResultOnceInSourceOrder) {
  for (unsigned jobs : {1u, 2u, 3u, 8u}) {
    for (size_t count : {0u, 1u, 2u, 7u, 200u}) {
      SCOPED_TRACE("jobs " + std::to_string(jobs) + ", count " + std::to_string(count));
      Counter source{count};
      std::vector<size_t> order;
      std::vector<size_t> values;
      RunInOrder<size_t>(
          std::ref(source), jobs, 4, [](size_t&& i) { return i * i; },
          [&](size_t i, size_t&& v) {
            order.push_back(i);
            values.push_back(v);
          });
      ASSERT_EQ(order.size(), count);
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(values[i], i * i);
      }
      EXPECT_FALSE(source.asked_after_end);
    }
  }
}

TEST(RunInOrder, NeverRunsMoreThanTheWindowAhead) {
  const size_t window = 5;
  std::atomic<size_t> emitted{0};
  std::atomic<bool> too_far{false};
  Counter source{500};
  RunInOrder<size_t>(
      std::ref(source), 4, window,
      [&](size_t&& i) {
        // A worker takes item i only once i is within the window of the
        // results already emitted; `emitted` is counted in emit, just after
        // the runner's own count, hence the one extra.
        if (i > emitted.load() + window) too_far = true;
        return std::string(100, 'x');
      },
      [&](size_t i, std::string&&) { emitted = i + 1; });
  EXPECT_FALSE(too_far);
  EXPECT_EQ(emitted.load(), 500u);
}

}  // namespace
}  // namespace lirobox
