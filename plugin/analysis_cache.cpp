#include "plugin/analysis_cache.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace lirobox {

Analysis AnalyseOnce(const std::string& path, const FileStamp& stamp) {
  Analysis a;
  a.stamp = stamp;
  File file;
  if (!file.Open(path, OpenMode::Read)) return a;
  const int64_t size = file.Size();
  if (size < 0) return a;
  a.readable = true;
  TMPEGaudio mpeg;
  mpeg.Load(file, size);
  a.duration = mpeg.Duration();
  a.walk = WalkStartOf(mpeg);
  if (mpeg.FirstFrame.Found) {
    // Found frames mean both tag readers ran to the end on this file.
    a.fields = FileFields(mpeg.ID3v1, mpeg.ID3v2, mpeg);
  } else {
    // TMPEGaudio keeps no tags of a file without frames: read them here.
    TID3v1 id3v1;
    TID3v2 id3v2;
    id3v2.Load(file, size);
    id3v1.Load(file, size);
    a.fields = FileFields(id3v1, id3v2, mpeg);
  }
  return a;
}

AnalysisCache::AnalysisCache(std::size_t max_entries,
                             std::chrono::steady_clock::duration fresh_for)
    : max_entries_(std::max<std::size_t>(max_entries, 1)), fresh_for_(fresh_for) {}

std::shared_ptr<const Analysis> AnalysisCache::Get(const std::string& path) {
  if (fresh_for_.count() > 0) {
    std::unique_lock lock(mutex_);
    auto it = entries_.find(path);
    if (it != entries_.end() &&
        std::chrono::steady_clock::now() - it->second.checked < fresh_for_) {
      uses_.splice(uses_.begin(), uses_, it->second.use);
      return Wait(lock, std::shared_ptr<Slot>(it->second.slot));
    }
  }
  FileStamp stamp;  // a missing file keeps the "no file" stamp
  FileStampOf(path, stamp);
  return Get(path, stamp);
}

std::shared_ptr<const Analysis> AnalysisCache::Wait(std::unique_lock<std::mutex>& lock,
                                                    const std::shared_ptr<Slot>& slot) {
  ready_.wait(lock, [&] { return slot->done; });
  if (slot->error) std::rethrow_exception(slot->error);
  // Shares the slot's ownership: the analysis lives as long as anyone holds it.
  return std::shared_ptr<const Analysis>(slot, &slot->analysis);
}

std::shared_ptr<const Analysis> AnalysisCache::Get(const std::string& path,
                                                   const FileStamp& stamp) {
  const auto now = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  auto it = entries_.find(path);
  if (it != entries_.end()) {
    uses_.splice(uses_.begin(), uses_, it->second.use);
    if (it->second.stamp == stamp) {
      it->second.checked = now;
      // Waits while another thread still analyses.
      return Wait(lock, std::shared_ptr<Slot>(it->second.slot));
    }
  }
  const auto mine = std::make_shared<Slot>();
  if (it != entries_.end()) {
    it->second = Entry{stamp, mine, it->second.use, now};
  } else {
    it = entries_.emplace(path, Entry{stamp, mine, {}, now}).first;
    uses_.push_front(&it->first);
    it->second.use = uses_.begin();
    while (entries_.size() > max_entries_) {
      entries_.erase(entries_.find(*uses_.back()));
      uses_.pop_back();
    }
  }
  lock.unlock();

  // The analysis runs outside the lock; whoever asks meanwhile waits for
  // `mine`.
  std::exception_ptr error;
  try {
    mine->analysis = AnalyseOnce(path, stamp);
    ++analyses_;
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  mine->done = true;
  mine->error = error;
  if (error) {
    // Out of memory: the waiters get the exception, later callers try again.
    it = entries_.find(path);
    if (it != entries_.end() && it->second.slot == mine) {
      uses_.erase(it->second.use);
      entries_.erase(it);
    }
  }
  lock.unlock();
  ready_.notify_all();
  if (error) std::rethrow_exception(error);
  return std::shared_ptr<const Analysis>(mine, &mine->analysis);
}

std::size_t AnalysisCache::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void AnalysisCache::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  uses_.clear();
}

}  // namespace lirobox
