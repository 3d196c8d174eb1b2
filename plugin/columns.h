#pragma once
// The column functions' answers, shared by the panel plugin and the content
// plugin: a get of one field of one file, answered from one analysis per file
// version (AnalysisCache) and written into the file manager's buffer. Safe to
// call from several threads at once, as the file manager does (foreground
// and background gets).
//
// Exact length is slow (a walk over every frame header). A get with
// CONTENT_DELAYIFSLOW answers ft_delayed for it unless the count for this
// version of the file is already known; a get without the flag walks, and
// Stop(path) ends every walk over that path early (that get answers
// ft_fieldempty and nothing is kept).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "plugin/analysis_cache.h"
#include "plugin/content_fields.h"

namespace lirobox {

// What the panel knows of one of its entries beyond the file.
struct PanelEntry {
  int32_t position = 0;  // 1-based playlist index; 0: not in the last listing
};

// What GetSupportedField answers for field `index` of a plugin that declares
// `field_count` fields: its type, with its name and units written into the
// two buffers of `maxlen` bytes (cut to fit); ft_nomorefields past the last
// field (and for a negative index or null buffers).
int DeclareField(int index, int field_count, char* name, char* units, int maxlen);

// Copies a view text into a buffer of `maxlen` units with its terminator;
// false (and the buffer left empty) when it does not fit whole: a cut view
// would name a broken field.
bool CopyViewText(const std::string& text, char* buffer, int maxlen);
bool CopyViewText(const std::string& text, char16_t* buffer, int maxlen);

class ColumnValues {
 public:
  // At most `max_files` analyses (and as many exact counts) are kept; a
  // file's stamp is trusted for `fresh_for` (see AnalysisCache).
  explicit ColumnValues(std::size_t max_files,
                        std::chrono::steady_clock::duration fresh_for = AnalysisCache::kFreshFor);

  // The answer to a get of field `index` for the file at `path` (UTF-8),
  // written into `buffer` of `maxlen` bytes (see WriteFieldValue).
  // `field_count` is how many fields the asking plugin declares
  // (kContentFieldCount or kPanelFieldCount); `entry` is the panel's own
  // facts and only read for its fields.
  int Get(const std::string& path, int index, int field_count, TextUnits units, void* buffer,
          int maxlen, int flags, const PanelEntry& entry = {});

  // Ends every running exact walk over `path`.
  void Stop(const std::string& path);
  // Ends every running exact walk (the plugin is being unloaded).
  void StopAll();

  AnalysisCache& Cache() { return cache_; }
  // Exact walks done to the end since construction.
  int FrameWalks() const { return walks_.load(); }

 private:
  struct Exact {
    FileStamp stamp;
    double seconds;  // negative: the file has no frames to count
    std::list<std::string>::iterator use;
  };
  // The analysis of the file, as the cache gives it; the last one answered
  // is kept aside while its stamp is trusted, since the file manager asks
  // for the fields of one file in a row.
  std::shared_ptr<const Analysis> AnalysisOf(const std::string& path);
  // The exact play time of this version of the file: known, walked now, or
  // nullopt when stopped (or delayed, with `delay`).
  std::optional<double> ExactSeconds(const std::string& path, const Analysis& analysis,
                                     bool delay);

  AnalysisCache cache_;
  const std::chrono::steady_clock::duration fresh_for_;
  std::mutex recent_mutex_;
  std::string recent_path_;
  std::shared_ptr<const Analysis> recent_;
  std::chrono::steady_clock::time_point recent_until_;  // trusted before this time
  const std::size_t max_exact_;
  std::mutex mutex_;
  std::unordered_map<std::string, Exact> exact_;
  std::list<std::string> exact_uses_;  // most recently used first
  // Stop flags of the walks running now, by path.
  std::unordered_multimap<std::string, std::atomic<bool>*> walking_;
  std::atomic<int> walks_{0};
};

}  // namespace lirobox
