#include "plugin/listing_ahead.h"

#include <utility>

namespace lirobox {

void ListingAhead::Start(std::size_t count, int workers, std::size_t window, Prepare prepare) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    states_.assign(count, State::Free);
    window_ = window;
    claim_ = 0;
    limit_ = window;
    stopping_ = false;
    prepare_ = std::move(prepare);
  }
  for (int i = 0; i < workers && static_cast<std::size_t>(i) < count; ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

void ListingAhead::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return stopping_ || claim_ >= states_.size() || claim_ < limit_;
    });
    if (stopping_ || claim_ >= states_.size()) return;
    const std::size_t index = claim_++;
    if (states_[index] != State::Free) continue;  // the foreground has it
    states_[index] = State::Busy;
    lock.unlock();
    State done = State::Ready;
    try {
      prepare_(index);
    } catch (...) {
      // Out of memory, say: the foreground prepares the entry itself and
      // meets the failure there.
      done = State::Free;
    }
    lock.lock();
    states_[index] = done;
    changed_.notify_all();
  }
}

void ListingAhead::Await(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (index >= states_.size()) return;
  if (limit_ < index + 1 + window_) {
    limit_ = index + 1 + window_;
    changed_.notify_all();
  }
  for (;;) {
    switch (states_[index]) {
      case State::Ready:
        return;
      case State::Free:
        states_[index] = State::Busy;
        lock.unlock();
        try {
          prepare_(index);
        } catch (...) {
          lock.lock();
          states_[index] = State::Free;
          throw;
        }
        lock.lock();
        states_[index] = State::Ready;
        return;
      case State::Busy:
        changed_.wait(lock);
        break;
    }
  }
}

void ListingAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  std::lock_guard lock(mutex_);
  states_.clear();
  prepare_ = nullptr;
}

}  // namespace lirobox
