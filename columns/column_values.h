#pragma once
// The column engine's answers, shared by the panel plugin and the content
// plugin: a get of one field of one file, answered from one analysis per
// file version (AnalysisCache) and written into the file manager's buffer.
// Safe to call from several threads at once, as the file manager does
// (foreground and background gets).
//
// Exact length is slow (a walk over every frame header). A get with
// CONTENT_DELAYIFSLOW answers ft_delayed for it unless the count for this
// version of the file is already known (kept with its analysis); a get
// without the flag walks, and Stop(path) ends every walk over that path
// early (that get answers ft_fieldempty and nothing is kept).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "columns/analysis_cache.h"
#include "columns/fields.h"

namespace lirobox {

class ColumnValues {
 public:
  // At most `max_files` analyses (with their exact counts) are kept; a
  // file's stamp is trusted for `fresh_for` (see AnalysisCache).
  explicit ColumnValues(std::size_t max_files,
                        std::chrono::steady_clock::duration fresh_for = AnalysisCache::kFreshFor);

  // The answer to a get of field `index` (one of the kContentFieldCount
  // fields; ft_nosuchfield for any other) for the file at `path` (UTF-8),
  // written into `buffer` of `maxlen` bytes (see WriteFieldValue).
  int Get(const std::string& path, int index, TextUnits units, void* buffer, int maxlen,
          int flags);

  // Ends every running exact walk over `path`.
  void Stop(const std::string& path);
  // Ends every running exact walk (the plugin is being unloaded).
  void StopAll();

  AnalysisCache& Cache() { return cache_; }
  // Drops what is kept of the file, here and in the cache: the next get
  // reads it again at once.
  void Forget(const std::string& path);
  // Exact walks done to the end since construction.
  int FrameWalks() const { return walks_.load(); }

 private:
  // The analysis of the file, as the cache gives it; the last one answered
  // is kept aside while its stamp is fresh (AnalysisCache::Fresh), since the
  // file manager asks for the fields of one file in a row.
  std::shared_ptr<const Analysis> AnalysisOf(const std::string& path);
  // The exact play time of this version of the file: known, walked now, or
  // nullopt when stopped (or delayed, with `delay`).
  std::optional<double> ExactSeconds(const std::string& path, const Analysis& analysis,
                                     bool delay);

  AnalysisCache cache_;
  std::mutex recent_mutex_;
  std::string recent_path_;
  std::shared_ptr<const Analysis> recent_;
  std::chrono::steady_clock::time_point recent_checked_;  // when its stamp was last seen
  std::mutex walking_mutex_;
  // Stop flags of the walks running now, by path.
  std::unordered_multimap<std::string, std::atomic<bool>*> walking_;
  std::atomic<int> walks_{0};
};

}  // namespace lirobox
