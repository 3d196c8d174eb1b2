/*
 * Keeps the analyses of recently used files, so that repeated requests for the same version of a
 * file read it once. A path leads to one shard, which has its own lock, entries and list of uses.
 * A request by path trusts a recently checked entry and otherwise takes the file's stamp and asks
 * again with it. The first caller for a stamp puts a Slot into the map and analyses outside the
 * lock, while later ones wait on that slot. Results share ownership with their slot, so they
 * outlive eviction, Forget and Clear.
 */
#include "columns/analysis_cache.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "metadata/file_analysis.h"

namespace lirobox {

// A file that cannot be opened or measured still gives a result, with the stamp set and readable
// left as it was, so the failure is cached like any other analysis until the stamp changes.
Analysis AnalyseFileVersion(const std::string& path, const FileStamp& stamp) {
  Analysis a;
  a.stamp = stamp;
  File file;
  if (!file.Open(path, OpenMode::Read)) return a;
  const int64_t size = file.Size();
  if (size < 0) return a;
  a.readable = true;
  // The fields take the ID3v2 texts in UTF-8 and convert at the plugin's
  // edge: the reader's ANSI forms would be work for nothing.
  const Mp3Analysis read = AnalyseMp3(file, size, Mp3Parts::TagsAndAudio, TextForms::Utf8Only);
  a.duration = read.mpeg.Duration();
  a.walk = WalkStartOf(read.mpeg);
  a.fields = FileFields(read.Id3v1(), read.Id3v2(), read.mpeg);
  return a;
}

AnalysisCache::AnalysisCache(std::size_t max_entries,
                             std::chrono::steady_clock::duration fresh_for)
    : fresh_for_(fresh_for) {
  // With a bound of 0 the eviction loop in Get would remove the entry it has just inserted, so at
  // least one is kept.
  max_entries = std::max<std::size_t>(max_entries, 1);
  const std::size_t shards = max_entries >= kShardedFrom ? kShards : 1;
  for (std::size_t i = 0; i < shards; ++i) {
    shards_.push_back(std::make_unique<Shard>());
    // The shards share the bound out; the first ones take the remainder.
    shards_.back()->max_entries = max_entries / shards + (i < max_entries % shards ? 1 : 0);
  }
}

AnalysisCache::Shard& AnalysisCache::ShardOf(const std::string& path) {
  if (shards_.size() == 1) return *shards_[0];
  // The same path always gives the same shard, so that shard's lock alone guards its entry.
  return *shards_[std::hash<std::string>{}(path) % shards_.size()];
}

std::shared_ptr<const Analysis> AnalysisCache::Get(const std::string& path,
                                                   std::chrono::steady_clock::time_point* checked) {
  const auto now = std::chrono::steady_clock::now();
  {
    Shard& shard = ShardOf(path);
    std::unique_lock lock(shard.mutex);
    auto it = shard.entries.find(path);
    if (it != shard.entries.end() && Fresh(it->second.checked, now)) {
      Touch(shard, it->second);
      if (checked != nullptr) *checked = it->second.checked;
      // Waiting releases the lock, and the entry may be replaced or erased meanwhile; the copied
      // pointer keeps the slot alive.
      return Wait(shard, lock, std::shared_ptr<Slot>(it->second.slot));
    }
  }
  FileStamp stamp;  // a missing file keeps the "no file" stamp
  // The shard's lock is already released here, so a slow disk does not hold up requests for other
  // files.
  FileStampOf(path, stamp);
  if (checked != nullptr) *checked = now;
  return Get(path, stamp);
}

std::shared_ptr<const Analysis> AnalysisCache::Wait(Shard& shard,
                                                    std::unique_lock<std::mutex>& lock,
                                                    const std::shared_ptr<Slot>& slot) {
  // All slots of a shard share this condition, so a wake-up may be meant for another one and the
  // flag of this slot decides.
  shard.ready.wait(lock, [&] { return slot->done; });
  if (slot->error) std::rethrow_exception(slot->error);
  // Shares the slot's ownership: the analysis lives as long as anyone holds it.
  return std::shared_ptr<const Analysis>(slot, &slot->analysis);
}

std::shared_ptr<const Analysis> AnalysisCache::Get(const std::string& path,
                                                   const FileStamp& stamp) {
  const auto now = std::chrono::steady_clock::now();
  Shard& shard = ShardOf(path);
  std::unique_lock lock(shard.mutex);
  auto it = shard.entries.find(path);
  if (it != shard.entries.end()) {
    Touch(shard, it->second);
    if (it->second.stamp == stamp) {
      it->second.checked = now;
      // Waits while another thread still analyses.
      return Wait(shard, lock, std::shared_ptr<Slot>(it->second.slot));
    }
  }
  const auto mine = std::make_shared<Slot>();
  if (it != shard.entries.end()) {
    // Replaces an outdated version in place, keeping its position in the use list and dropping its
    // exact length. Threads still waiting on the old slot are served by it.
    it->second = Entry{stamp, mine, it->second.use, now, std::nullopt};
  } else {
    it = shard.entries.emplace(path, Entry{stamp, mine, {}, now, std::nullopt}).first;
    // The list points at the key inside the map instead of copying it, so an entry and its list
    // node must be removed together.
    shard.uses.push_front(&it->first);
    it->second.use = shard.uses.begin();
    while (shard.entries.size() > shard.max_entries) {
      // The key pointer is read before the erase makes it dangle, and the node goes right after.
      shard.entries.erase(shard.entries.find(*shard.uses.back()));
      shard.uses.pop_back();
    }
  }
  lock.unlock();

  // The analysis runs outside the lock; whoever asks meanwhile waits for
  // `mine`.
  std::exception_ptr error;
  try {
    mine->analysis = AnalyseFileVersion(path, stamp);
    ++analyses_;
  } catch (...) {
    // Held back rather than thrown on, because the slot must first be marked done or its waiters
    // would never wake.
    error = std::current_exception();
  }
  lock.lock();
  mine->done = true;
  mine->error = error;
  if (error) {
    // Out of memory: the waiters get the exception, later callers try again.
    it = shard.entries.find(path);
    // The map may have changed while unlocked. An entry that now holds another slot belongs to a
    // newer request and must stay.
    if (it != shard.entries.end() && it->second.slot == mine) {
      shard.uses.erase(it->second.use);
      shard.entries.erase(it);
    }
  }
  lock.unlock();
  shard.ready.notify_all();
  if (error) std::rethrow_exception(error);
  return std::shared_ptr<const Analysis>(mine, &mine->analysis);
}

void AnalysisCache::Touch(Shard& shard, Entry& entry) {
  // Moving the node within the list leaves the iterator in the entry valid, so nothing else needs
  // updating.
  shard.uses.splice(shard.uses.begin(), shard.uses, entry.use);
}

std::optional<double> AnalysisCache::ExactSeconds(const std::string& path,
                                                  const FileStamp& stamp) {
  Shard& shard = ShardOf(path);
  std::lock_guard lock(shard.mutex);
  auto it = shard.entries.find(path);
  // An empty result can mean no entry, another version of the file, or a length not yet kept.
  if (it == shard.entries.end() || !(it->second.stamp == stamp)) return std::nullopt;
  Touch(shard, it->second);
  return it->second.exact_seconds;
}

void AnalysisCache::KeepExactSeconds(const std::string& path, const FileStamp& stamp,
                                     double seconds) {
  Shard& shard = ShardOf(path);
  std::lock_guard lock(shard.mutex);
  auto it = shard.entries.find(path);
  // A length that arrives after its version was evicted or replaced is dropped, so it never
  // attaches to a different version.
  if (it != shard.entries.end() && it->second.stamp == stamp) it->second.exact_seconds = seconds;
}

std::size_t AnalysisCache::Size() const {
  std::size_t size = 0;
  for (const auto& shard : shards_) {
    // Shards are locked one after another, so the sum is no exact snapshot while other threads
    // work.
    std::lock_guard lock(shard->mutex);
    size += shard->entries.size();
  }
  return size;
}

void AnalysisCache::Clear() {
  for (const auto& shard : shards_) {
    std::lock_guard lock(shard->mutex);
    // Analyses still running finish on their own slots and reach their waiters, but are not put
    // back into the map.
    shard->entries.clear();
    shard->uses.clear();
  }
}

void AnalysisCache::Forget(const std::string& path) {
  Shard& shard = ShardOf(path);
  std::lock_guard lock(shard.mutex);
  auto it = shard.entries.find(path);
  if (it == shard.entries.end()) return;
  // The list node goes first, because the iterator to it is stored in the entry.
  shard.uses.erase(it->second.use);
  shard.entries.erase(it);
}

}  // namespace lirobox
