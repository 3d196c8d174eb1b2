#pragma once
// Runs work(item) for every item that source(item) hands out, on up to `jobs`
// threads, and gives each result to emit(index, result) on the calling
// thread, in the order of the items, as soon as it and all before it are
// done. At most `window` results are held at a time (a worker that would run
// further ahead waits), and the source is read only as the work goes on, so
// memory does not grow with the number of items.
//
// source(Item&) -> bool: the next item, false at the end; called by one
// thread at a time. work(Item&&) -> Result must not throw. emit(size_t,
// Result&&) runs on the calling thread only.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace lirobox {

template <typename Item, typename Source, typename Work, typename Emit>
void RunInOrder(Source source, unsigned jobs, size_t window, Work work, Emit emit) {
  using Result = decltype(work(std::declval<Item&&>()));
  if (jobs <= 1) {
    Item item;
    for (size_t i = 0; source(item); ++i) emit(i, work(std::move(item)));
    return;
  }
  window = std::max<size_t>(window, jobs);

  // Slot i % window holds result i; it is free again once result i is emitted.
  std::vector<std::optional<Result>> slots(window);
  std::mutex mutex;
  std::condition_variable ready;  // a result was stored, or the source ended
  std::condition_variable space;  // a result was emitted
  size_t next = 0;                // index of the next item handed out
  size_t emitted = 0;             // results emitted so far
  bool ended = false;             // the source said false; `next` is the count

  auto worker = [&] {
    for (;;) {
      Item item;
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        space.wait(lock, [&] { return ended || next < emitted + window; });
        if (ended) return;
        if (!source(item)) {
          ended = true;
          ready.notify_one();
          space.notify_all();
          return;
        }
        i = next++;
      }
      Result r = work(std::move(item));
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
  for (size_t e = 0;; ++e) {
    std::optional<Result> r;
    {
      std::unique_lock<std::mutex> lock(mutex);
      std::optional<Result>& slot = slots[e % window];
      ready.wait(lock, [&] { return slot.has_value() || (ended && e >= next); });
      if (!slot.has_value()) break;  // every item handed out was emitted
      r.swap(slot);
      emitted = e + 1;
    }
    space.notify_all();
    emit(e, std::move(*r));
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace lirobox
