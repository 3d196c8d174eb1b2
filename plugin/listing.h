#pragma once
// The panel's listing: FsFindFirst reads the player's playlist whole, and the
// listing's workers (listing_ahead.h) prepare the entries ahead of
// FsFindNext: the file data in display mode 1, the play time too in mode 2
// (from the analysis cache, by the listed file data). It keeps the positions
// of the last listing for the Position column and, from the last play-time
// listing, each entry's analysis by place.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "columns/analysis_cache.h"
#include "plugin/listing_ahead.h"
#include "plugin/panel_context.h"
#include "plugin/plugin_platform.h"

namespace lirobox {

// What the last listing learnt of an entry's file, for its icon.
enum class FileKnown : int8_t { Unknown, Present, Missing };
// The player's state at the last listing, for the entry it was on.
enum class PlayMark : int8_t { None, Playing, Paused };

// One listed entry as the last listing saw it: its first 1-based position (0:
// not listed), whether its file was found (known in display modes 1 and 2,
// which read the file data) and, for the player's current entry, whether it
// was playing or paused.
struct EntryState {
  int32_t position = 0;
  FileKnown file = FileKnown::Unknown;
  PlayMark play = PlayMark::None;
};

class Listing {
 public:
  // workers: threads that prepare entries in modes 1 and 2 ahead of
  // FindNext; 0: none, the foreground prepares each entry.
  Listing(PanelContext& panel, AnalysisCache& cache, int32_t workers);
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  // Ends a listing still open (its workers are joined).
  ~Listing();

  // One worker per core, at most 4.
  static int32_t DefaultWorkers();
  // How far the workers may run ahead of the entry handed out last.
  static constexpr std::size_t kWindow = 256;

  // Reads the settings again and lists the folder `path`; false: no entry
  // (settings missing, no playlist file, a folder other than the root, an
  // empty playlist).
  bool FindFirst(const std::string& path, FindRecord& findData);
  bool FindNext(FindRecord& findData);
  void FindClose();
  // The folder of the last listing was the plugin's root.
  bool ListedRoot() const { return currentPath_ == kRootPath; }
  // The 1-based index of the entry in the last listing; 0 when not listed.
  // Safe to call from another thread while a listing runs.
  int32_t PositionOf(const std::string& path);
  // The entry's state at the last listing, from memory only; safe to call
  // from another thread while a listing runs.
  EntryState StateOf(const std::string& path);
  // Records what a later look found of a listed entry's file.
  void SetFileKnown(const std::string& path, bool exists);
  // Drops the last play-time listing's analyses (not while a listing is open).
  void ForgetAnalyses() { lastTimed_.clear(); }

 private:
  // An entry of the open listing and what was prepared for it.
  struct ListedEntry {
    std::string path;
    FindRecord facts;                     // the file data; all zero when not found
    bool found = false;                   // the file data was read
    FileStamp stamp;                      // the version of the file the data is of
    std::optional<uint32_t> playSeconds;  // mode 2: the play time, once known
    std::shared_ptr<const Analysis> analysis;  // mode 2: where the play time came from
  };
  // An entry of the last play-time listing and its analysis.
  struct TimedEntry {
    std::string path;
    std::shared_ptr<const Analysis> analysis;
  };

  bool NextEntry(PlaylistReader& playlist, std::string& path);
  // Reads the file data of entry `index` and, while analyseAhead_, its play
  // time; runs on the listing's workers or in the foreground.
  void PrepareEntry(std::size_t index);
  // The play time of entry `index`: from the last play-time listing's entry
  // at the same place when that is the same version of the same file (no
  // look-up at all), else from the analysis cache.
  uint32_t PlaySeconds(std::size_t index);
  // Hands out entry `index` of the open listing.
  void FillEntry(std::size_t index, FindRecord& findData, bool report);
  // Asks the player which entry it is on and whether it plays.
  void MarkPlayingEntry();
  // Joins the listing's workers and drops its entries.
  void EndListing();

  PanelContext& panel_;
  AnalysisCache& cache_;
  const int32_t workers_;
  std::string currentPath_;
  // The open listing's display mode: the settings' until the user cancels
  // the play times, 1 from then on.
  uint8_t mode_ = 0;
  int32_t listLength_ = 0;  // the player's answer, for the progress
  int32_t listedCount_ = 0;
  // The entries of the last listing: their first positions, for the
  // Position column, and their files and play marks, for the icons (asked
  // from the file manager's background threads too).
  struct KnownEntry {
    int32_t position = 0;
    FileKnown file = FileKnown::Unknown;
  };
  std::mutex positionsMutex_;
  std::unordered_map<std::string, KnownEntry> positions_;
  std::string playingPath_;  // the player's current entry at the last listing
  PlayMark playMark_ = PlayMark::None;
  int32_t entriesRead_ = 0;
  // The open listing: its entries in playlist order, the next one to hand
  // out, and the workers preparing them.
  std::vector<ListedEntry> listed_;
  std::size_t nextListed_ = 0;
  std::atomic<bool> analyseAhead_{false};
  bool timedListing_ = false;  // the open listing is a play-time listing
  // The last play-time listing's entries, by place: read by the workers,
  // replaced only while none runs.
  std::vector<TimedEntry> lastTimed_;
  ListingAhead ahead_;  // last: joined before the members its workers use
};

}  // namespace lirobox
