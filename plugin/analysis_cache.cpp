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
  a.mpeg.Load(file, size);
  if (a.mpeg.FirstFrame.Found) {
    // Found frames mean both tag readers ran to the end on this file.
    a.id3v1 = a.mpeg.ID3v1;
    a.id3v2 = a.mpeg.ID3v2;
  } else {
    // TMPEGaudio keeps no tags of a file without frames: read them here.
    a.id3v2.Load(file, size);
    a.id3v1.Load(file, size);
  }
  return a;
}

AnalysisCache::AnalysisCache(std::size_t max_entries)
    : max_entries_(std::max<std::size_t>(max_entries, 1)) {}

std::shared_ptr<const Analysis> AnalysisCache::Get(const std::string& path) {
  FileStamp stamp;  // a missing file keeps the "no file" stamp
  FileStampOf(path, stamp);
  return Get(path, stamp);
}

std::shared_ptr<const Analysis> AnalysisCache::Get(const std::string& path,
                                                   const FileStamp& stamp) {
  std::unique_lock lock(mutex_);
  auto it = entries_.find(path);
  if (it != entries_.end()) {
    uses_.splice(uses_.begin(), uses_, it->second.use);
    if (it->second.stamp == stamp) {
      Result kept = it->second.result;
      lock.unlock();
      return kept.get();  // waits while another thread still analyses
    }
  }
  std::promise<std::shared_ptr<const Analysis>> promise;
  const Result mine = promise.get_future().share();
  const uint64_t serial = ++serial_;
  if (it != entries_.end()) {
    it->second = Entry{stamp, mine, it->second.use, serial};
  } else {
    uses_.push_front(path);
    entries_.emplace(path, Entry{stamp, mine, uses_.begin(), serial});
    while (entries_.size() > max_entries_) {
      entries_.erase(uses_.back());
      uses_.pop_back();
    }
  }
  lock.unlock();

  // The analysis runs outside the lock; whoever asks meanwhile waits on
  // `mine`.
  try {
    auto analysis = std::make_shared<const Analysis>(AnalyseOnce(path, stamp));
    ++analyses_;
    promise.set_value(std::move(analysis));
  } catch (...) {
    // Out of memory: the waiters get the exception, later callers try again.
    promise.set_exception(std::current_exception());
    lock.lock();
    it = entries_.find(path);
    if (it != entries_.end() && it->second.serial == serial) {
      uses_.erase(it->second.use);
      entries_.erase(it);
    }
    throw;
  }
  return mine.get();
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
