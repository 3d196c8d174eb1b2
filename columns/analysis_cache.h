#pragma once
// One analysis per file for the column values (and the panel's play times):
// the two tags and the MPEG analysis, read through one open of the file
// (AnalyseMp3), and what the fields need of them kept while the file's size
// and last-write time stay the same, with the exact play time once counted.
// Bounded (the least recently used entry goes first) and safe to use from
// several threads.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/file_io.h"
#include "columns/fields.h"
#include "metadata/exact_length.h"

namespace lirobox {

// What is kept of one file version: every file field's value and what the
// play-time mode and the exact walk need, not the readers themselves (a few
// hundred bytes rather than kilobytes a file).
struct Analysis {
  FileStamp stamp;        // the version of the file this analysis is of
  bool readable = false;  // the file opened and its size was known
  FileFields fields;      // Title .. Tags, as ValueOf gives them
  double duration = 0;    // TMPEGaudio::Duration, the play-time mode's figure
  WalkStart walk;         // where Exact length's frame walk starts
};

// Analyses the file at `path` through one open into what is kept of it,
// tagged with `stamp`, the version the caller saw.
Analysis AnalyseFileVersion(const std::string& path, const FileStamp& stamp);

class AnalysisCache {
 public:
  // How long a file's stamp, once looked at, is trusted without asking the
  // file system again: the file manager asks for a dozen fields of a file
  // in a row, and a stamp costs a path look-up each time.
  static constexpr std::chrono::milliseconds kFreshFor{200};

  // At most `max_entries` analyses are kept (at least one).
  explicit AnalysisCache(std::size_t max_entries,
                         std::chrono::steady_clock::duration fresh_for = kFreshFor);
  AnalysisCache(const AnalysisCache&) = delete;
  AnalysisCache& operator=(const AnalysisCache&) = delete;

  // The analysis of the file at `path` (UTF-8) as it is now: its stamp is
  // asked of the file system, unless it was looked at (here or by the
  // listing) less than `fresh_for` ago. A missing file gives an unreadable
  // analysis, which is replaced once the file appears.
  // `checked`, when given, is set to when the answer's stamp was last seen.
  std::shared_ptr<const Analysis> Get(const std::string& path,
                                      std::chrono::steady_clock::time_point* checked = nullptr);
  // The same with a stamp the caller already has (from a listing). A kept
  // analysis with another stamp is done again. Two threads asking for the
  // same path and stamp at once share one analysis: the second waits.
  std::shared_ptr<const Analysis> Get(const std::string& path, const FileStamp& stamp);

  // The exact play time kept with the analysis of this version of the file,
  // or nullopt when none is (not counted yet, or the analysis is gone).
  std::optional<double> ExactSeconds(const std::string& path, const FileStamp& stamp);
  // Keeps `seconds` (negative: no frames to count) with the analysis of this
  // version of the file, for as long as that analysis is kept.
  void KeepExactSeconds(const std::string& path, const FileStamp& stamp, double seconds);

  // Whether a stamp last seen at `checked` is still trusted at `now`: the
  // one freshness rule, for the cache and for those who keep an answer of
  // it aside (ColumnValues).
  bool Fresh(std::chrono::steady_clock::time_point checked,
             std::chrono::steady_clock::time_point now) const {
    return fresh_for_.count() > 0 && now - checked < fresh_for_;
  }

  // Analyses done since construction (not answers from the cache).
  int Analyses() const { return analyses_.load(); }
  std::size_t Size() const;
  void Clear();
  // Drops what is kept of one file: the next get analyses it again, even
  // within the time its stamp is trusted (a program of ours changed it).
  void Forget(const std::string& path);

 private:
  // One analysis being made or made. Those who ask while it is made wait on
  // the shard's `ready` (no wake-up is sent when nobody waits).
  struct Slot {
    bool done = false;
    Analysis analysis;
    std::exception_ptr error;  // the analysis failed (out of memory)
  };
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<Slot> slot;
    std::list<const std::string*>::iterator use;  // place in the shard's uses
    std::chrono::steady_clock::time_point checked;  // when `stamp` was last seen
    std::optional<double> exact_seconds;  // counted for this version (ColumnValues)
  };

  // The cache is split by path into shards, each with its own lock and
  // least-recently-used order, so that the listing's workers and the file
  // manager's threads do not queue for one lock. A small cache is one shard
  // (an exact LRU order).
  struct Shard {
    std::size_t max_entries = 1;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::condition_variable ready;
    // The keys of entries (stable while their entry lives), most recently
    // used first.
    std::list<const std::string*> uses;
  };
  static constexpr std::size_t kShards = 16;
  static constexpr std::size_t kShardedFrom = 1024;  // entries

  Shard& ShardOf(const std::string& path);
  // Moves the entry to the front of its shard's uses.
  static void Touch(Shard& shard, Entry& entry);
  // The slot's analysis once done; called with `lock` on the shard held.
  static std::shared_ptr<const Analysis> Wait(Shard& shard, std::unique_lock<std::mutex>& lock,
                                              const std::shared_ptr<Slot>& slot);

  const std::chrono::steady_clock::duration fresh_for_;
  std::vector<std::unique_ptr<Shard>> shards_;
  std::atomic<int> analyses_{0};
};

}  // namespace lirobox
