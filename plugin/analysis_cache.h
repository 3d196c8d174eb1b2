#pragma once
// One analysis per file for the panel and the column functions: the two tags
// and the MPEG analysis, read through one open of the file and kept while
// the file's size and last-write time stay the same. Bounded (the least
// recently used entry goes first) and safe to use from several threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "metadata/file_io.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/mpeg_audio.h"

namespace lirobox {

struct Analysis {
  FileStamp stamp;        // the version of the file this analysis is of
  bool readable = false;  // the file opened and its size was known
  TID3v1 id3v1;           // as TID3v1::Load gives them, frames or not
  TID3v2 id3v2;
  TMPEGaudio mpeg;        // as TMPEGaudio::Load gives it
};

// Reads the file once (one open) into a fresh analysis tagged with `stamp`.
Analysis AnalyseOnce(const std::string& path, const FileStamp& stamp);

class AnalysisCache {
 public:
  // At most `max_entries` analyses are kept (at least one).
  explicit AnalysisCache(std::size_t max_entries);
  AnalysisCache(const AnalysisCache&) = delete;
  AnalysisCache& operator=(const AnalysisCache&) = delete;

  // The analysis of the file at `path` (UTF-8) as it is now: its stamp is
  // asked of the file system. A missing file gives an unreadable analysis,
  // which is replaced once the file appears.
  std::shared_ptr<const Analysis> Get(const std::string& path);
  // The same with a stamp the caller already has (from a listing). A kept
  // analysis with another stamp is done again. Two threads asking for the
  // same path and stamp at once share one analysis: the second waits.
  std::shared_ptr<const Analysis> Get(const std::string& path, const FileStamp& stamp);

  // Analyses done since construction (not answers from the cache).
  int Analyses() const { return analyses_.load(); }
  std::size_t Size() const;
  void Clear();

 private:
  using Result = std::shared_future<std::shared_ptr<const Analysis>>;
  struct Entry {
    FileStamp stamp;
    Result result;
    std::list<std::string>::iterator use;  // place in uses_
    uint64_t serial;                       // which Get put the result there
  };

  const std::size_t max_entries_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> uses_;  // paths, most recently used first
  uint64_t serial_ = 0;
  std::atomic<int> analyses_{0};
};

}  // namespace lirobox
