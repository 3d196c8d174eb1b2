// The column engine's answers (see column_values.h).
#include "columns/column_values.h"

#include "metadata/exact_length.h"

namespace lirobox {

// Answers a get by finding the file's analysis, first in the copy set aside and then in the cache,
// and writing the field's value from it. Exact length alone goes further, to a kept count or a
// frame walk on the calling thread. The copy set aside and the list of running walks have a mutex
// each, and neither is held during a walk, so another thread can stop it.
ColumnValues::ColumnValues(std::size_t max_files, std::chrono::steady_clock::duration fresh_for)
    : cache_(max_files, fresh_for) {}

std::shared_ptr<const Analysis> ColumnValues::AnalysisOf(const std::string& path) {
  {
    std::lock_guard lock(recent_mutex_);
    if (recent_ && recent_path_ == path &&
        cache_.Fresh(recent_checked_, std::chrono::steady_clock::now())) {
      return recent_;
    }
  }
  std::chrono::steady_clock::time_point checked;
  std::shared_ptr<const Analysis> analysis = cache_.Get(path, &checked);
  // Path, analysis and time change under one lock, so a reader never pairs one file's path with
  // another's analysis.
  std::lock_guard lock(recent_mutex_);
  recent_path_ = path;
  recent_ = analysis;
  recent_checked_ = checked;
  return analysis;
}

int ColumnValues::Get(const std::string& path, int index, TextUnits units, void* buffer,
                      int maxlen, int flags) {
  if (FieldAt(index) == nullptr) return ft_nosuchfield;
  const std::shared_ptr<const Analysis> analysis = AnalysisOf(path);
  if (!analysis->readable) return ft_fileerror;
  if (index != kFieldExactLength) {
    return WriteFieldValue(analysis->fields.Value(index), units, buffer, maxlen);
  }
  // A file without frames has nothing to count: no walk, no delay.
  double seconds = -1;
  if (analysis->walk.first.Found) {
    const bool delay = (flags & CONTENT_DELAYIFSLOW) != 0;
    const std::optional<double> known = ExactSeconds(path, *analysis, delay);
    // Without `delay`, nullopt can only mean that the walk was stopped.
    if (!known) return delay ? ft_delayed : ft_fieldempty;
    seconds = *known;
  }
  return WriteFieldValue(ExactLengthValue(seconds), units, buffer, maxlen);
}

std::optional<double> ColumnValues::ExactSeconds(const std::string& path,
                                                 const Analysis& analysis, bool delay) {
  if (const std::optional<double> known = cache_.ExactSeconds(path, analysis.stamp)) {
    return known;
  }
  if (delay) return std::nullopt;
  std::atomic<bool> stop{false};
  {
    std::lock_guard lock(walking_mutex_);
    walking_.emplace(path, &stop);
  }
  const ExactLength counted = CountFrames(path, analysis.walk, &stop);
  {
    std::lock_guard lock(walking_mutex_);
    auto [first, last] = walking_.equal_range(path);
    for (auto it = first; it != last; ++it) {
      // Two threads may walk the same path, so the entry is matched by its flag's address, not by
      // path alone.
      if (it->second == &stop) {
        walking_.erase(it);
        break;
      }
    }
  }
  if (counted.Stopped) return std::nullopt;
  ++walks_;
  // A walk that counted nothing is kept as -1, so the next get finds an answer instead of walking
  // again.
  const double seconds = counted.Counted ? counted.Seconds : -1;
  cache_.KeepExactSeconds(path, analysis.stamp, seconds);
  return seconds;
}

void ColumnValues::Stop(const std::string& path) {
  std::lock_guard lock(walking_mutex_);
  auto [first, last] = walking_.equal_range(path);
  // The flags live on the walking threads' stacks; holding the lock keeps a finishing walk from
  // removing its entry and returning meanwhile.
  for (auto it = first; it != last; ++it) it->second->store(true);
}

void ColumnValues::StopAll() {
  std::lock_guard lock(walking_mutex_);
  for (auto& [path, stop] : walking_) stop->store(true);
}

void ColumnValues::Forget(const std::string& path) {
  {
    std::lock_guard lock(recent_mutex_);
    // Otherwise the copy set aside would still answer while its stamp is fresh.
    if (recent_path_ == path) {
      recent_path_.clear();
      recent_.reset();
    }
  }
  cache_.Forget(path);
}

}  // namespace lirobox
