/*
 * Shares out a listing's entries between worker threads and the foreground through one atomic
 * state per entry and a common claim counter. Whoever turns an entry from kFree to kBusy prepares
 * it, then marks it kReady. Await moves the workers' limit forward as entries are asked for, and
 * Stop must join the threads before the states are released.
 */
#include "plugin/listing_ahead.h"

#include <algorithm>
#include <utility>

namespace lirobox {

void ListingAhead::Start(std::size_t count, int workers, std::size_t window, Prepare prepare) {
  Stop();
  states_ = std::make_unique<std::atomic<uint8_t>[]>(count);
  for (std::size_t i = 0; i < count; ++i) states_[i].store(kFree, std::memory_order_relaxed);
  count_ = count;
  window_ = window;
  // A worker that ran into the window sleeps until a quarter of it is free
  // again, rather than waking for every entry handed out.
  run_ = std::max<std::size_t>(window / 4, 1);
  claim_ = 0;
  limit_ = window;
  stopping_ = false;
  prepare_ = std::move(prepare);
  for (int i = 0; i < workers && static_cast<std::size_t>(i) < count; ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

// With a window of 256 a run is 64: workers stopped at claim 256 have room again once the limit is
// 320, at Await(63). Near the end fewer entries are left than a run, so a limit past the count is
// enough.
bool ListingAhead::Room() const {
  const std::size_t claim = claim_, limit = limit_;
  return claim < limit && (limit - claim >= run_ || limit >= count_);
}

bool ListingAhead::TakeNext(bool foreground) {
  for (;;) {
    std::size_t index = claim_;
    if (index >= count_ || index >= limit_ || stopping_) return false;
    if (!claim_.compare_exchange_weak(index, index + 1)) continue;
    uint8_t expected = kFree;
    // The foreground takes entries in Await without moving claim_, so a claimed index may already
    // be busy or ready.
    if (!states_[index].compare_exchange_strong(expected, kBusy)) continue;  // taken
    uint8_t done = kReady;
    try {
      prepare_(index);
    } catch (...) {
      // Out of memory, say: the foreground prepares the entry again when it
      // comes to it, and meets the failure there.
      done = kFree;
    }
    states_[index] = done;
    // The state is stored before awaited_ is read, and Await sets awaited_ before testing the
    // state, so one side always notices the other.
    if (!foreground && awaited_ == index) {
      std::lock_guard lock(mutex_);
      entryDone_.notify_all();
    }
    return true;
  }
}

void ListingAhead::Work() {
  for (;;) {
    if (TakeNext(false)) continue;
    if (stopping_ || claim_ >= count_) return;
    std::unique_lock lock(mutex_);
    ++idle_;
    roomMade_.wait(lock, [this] { return stopping_ || claim_ >= count_ || Room(); });
    --idle_;
  }
}

void ListingAhead::Await(std::size_t index) {
  if (index >= count_) return;
  const std::size_t limit = index + 1 + window_;
  if (limit_ < limit) {
    limit_ = limit;
    if (idle_ > 0 && Room()) {
      std::lock_guard lock(mutex_);
      roomMade_.notify_all();
    }
  }
  for (;;) {
    uint8_t state = states_[index];
    if (state == kReady) return;
    if (state == kFree && states_[index].compare_exchange_strong(state, kBusy)) {
      try {
        prepare_(index);
      } catch (...) {
        states_[index] = kFree;
        throw;
      }
      states_[index] = kReady;
      return;
    }
    // A failed exchange above has reloaded the state, so this sees a worker's kBusy. After one
    // later entry the loop looks at the awaited one again.
    if (state == kBusy && !TakeNext(true)) {
      std::unique_lock lock(mutex_);
      awaited_ = index;
      entryDone_.wait(lock, [&] { return states_[index] != kBusy; });
      awaited_ = kNone;
    }
  }
}

void ListingAhead::Stop() {
  stopping_ = true;
  {
    // Taking the lock keeps the wake-up from falling between a worker's test of stopping_ and its
    // sleep, which would leave join waiting forever.
    std::lock_guard lock(mutex_);
    roomMade_.notify_all();
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  states_.reset();
  count_ = 0;
  prepare_ = nullptr;
}

}  // namespace lirobox
