#pragma once
// Runs work(i) for i = 0 .. count-1 on up to `jobs` threads and hands each
// result to emit(i, result) on the calling thread, in index order, as soon as
// it and all before it are done. At most `window` results are held at a time
// (a worker that would run further ahead waits), so memory does not grow
// with count. work must not throw; emit runs on the calling thread only.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lirobox {

template <typename Work, typename Emit>
void RunInOrder(size_t count, unsigned jobs, size_t window, Work work, Emit emit) {
  using Result = decltype(work(size_t{}));
  if (jobs <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) emit(i, work(i));
    return;
  }
  jobs = static_cast<unsigned>(std::min<size_t>(jobs, count));
  window = std::max<size_t>(window, jobs);

  // Slot i % window holds result i; it is free again once result i is emitted.
  std::vector<std::optional<Result>> slots(window);
  std::mutex mutex;
  std::condition_variable ready;  // a result was stored
  std::condition_variable space;  // a result was emitted
  size_t next = 0;                // next index to hand to a worker
  size_t emitted = 0;             // results emitted so far

  auto worker = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        space.wait(lock, [&] { return next >= count || next < emitted + window; });
        if (next >= count) return;
        i = next++;
      }
      Result r = work(i);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slots[i % window].emplace(std::move(r));
      }
      ready.notify_one();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
  for (size_t e = 0; e < count; ++e) {
    std::optional<Result> r;
    {
      std::unique_lock<std::mutex> lock(mutex);
      std::optional<Result>& slot = slots[e % window];
      ready.wait(lock, [&] { return slot.has_value(); });
      r.swap(slot);
      emitted = e + 1;
    }
    space.notify_all();
    emit(e, std::move(*r));
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace lirobox
