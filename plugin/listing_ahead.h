#pragma once
// Worker threads that prepare the entries of one listing ahead of the file
// manager's calls. The foreground takes the entries strictly in order
// (Await); an entry no worker has taken yet is prepared by the foreground
// itself, and while a worker is on the one it needs, the foreground prepares
// a later entry meanwhile or, when none is left to take, sleeps until that
// entry is done. So a listing never waits on an idle worker. The workers
// stay at most `window` entries past the last entry the foreground asked for.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lirobox {

class ListingAhead {
 public:
  // Prepares entry `index`; runs on a worker or in the foreground, once per
  // entry (again only after a call that threw).
  using Prepare = std::function<void(std::size_t index)>;

  ListingAhead() = default;
  ListingAhead(const ListingAhead&) = delete;
  ListingAhead& operator=(const ListingAhead&) = delete;
  ~ListingAhead() { Stop(); }

  // Stops a running listing, then starts `workers` threads (none when 0)
  // over the entries 0 .. count-1.
  void Start(std::size_t count, int workers, std::size_t window, Prepare prepare);
  // Returns once entry `index` is prepared; what it prepared is then visible
  // to the caller. Indices are asked for in increasing order. An exception
  // from preparing the entry here is passed on.
  void Await(std::size_t index);
  // Ends the listing: each worker finishes the entry it is on and is joined;
  // nothing is prepared after the return.
  void Stop();

  // Threads running now (for tests).
  std::size_t Threads() const { return threads_.size(); }

 private:
  enum State : uint8_t { kFree, kBusy, kReady };
  void Work();
  // Takes the next entry no one has taken, within the window, and prepares
  // it; false when there is none.
  bool TakeNext(bool foreground);
  // Whether the workers have room for a run of entries (or the rest).
  bool Room() const;

  // The entries' states change without the lock; the lock and the two
  // condition variables are only for sleeping: a worker waiting for room,
  // the foreground waiting for an entry a worker is on. Each side wakes the
  // other only when it sleeps (idle_; awaited_, the entry the foreground
  // sleeps for).
  std::unique_ptr<std::atomic<uint8_t>[]> states_;
  std::size_t count_ = 0;
  std::size_t window_ = 0;
  std::size_t run_ = 1;                 // entries a sleeping worker waits room for
  std::atomic<std::size_t> claim_{0};   // the next entry the workers look at
  std::atomic<std::size_t> limit_{0};   // workers take only entries below this one
  std::atomic<bool> stopping_{false};
  std::atomic<int> idle_{0};            // workers asleep
  std::atomic<std::size_t> awaited_{kNone};
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::mutex mutex_;
  std::condition_variable roomMade_, entryDone_;
  Prepare prepare_;
  std::vector<std::thread> threads_;
};

}  // namespace lirobox
