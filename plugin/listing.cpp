#include "plugin/listing.h"

#include <algorithm>
#include <thread>

#include "metadata/mpeg_audio.h"
#include "ini/lirobox_ini.h"
#include "player/winamp_messages.h"
#include "plugin/panel_rules.h"

namespace lirobox {
namespace {

constexpr char kSettingsMissing[] = "Main ini file not found or have incorrect Winamp path.";

}  // namespace

Listing::Listing(PanelContext& panel, AnalysisCache& cache, int32_t workers)
    : panel_(panel), cache_(cache), workers_(std::max(workers, 0)) {}

Listing::~Listing() { EndListing(); }

int32_t Listing::DefaultWorkers() {
  return static_cast<int32_t>(std::min(std::thread::hardware_concurrency(), 4u));
}

// The next entry with a path. An empty path (a blank line, or an information
// line at the end of the file) names no file and is not listed; the host
// sees a name only up to its first zero byte.
bool Listing::NextEntry(PlaylistReader& playlist, std::string& path) {
  for (;;) {
    if (playlist.AtEnd()) return false;
    if (!playlist.ReadEntry(path)) return false;
    path.resize(std::min(path.size(), path.find('\0')));
    if (!path.empty()) {
      std::lock_guard lock(positionsMutex_);
      positions_.try_emplace(path, KnownEntry{++entriesRead_});
      return true;
    }
  }
}

int32_t Listing::PositionOf(const std::string& path) {
  std::lock_guard lock(positionsMutex_);
  auto it = positions_.find(path);
  return it == positions_.end() ? 0 : it->second.position;
}

EntryState Listing::StateOf(const std::string& path) {
  std::lock_guard lock(positionsMutex_);
  auto it = positions_.find(path);
  if (it == positions_.end()) return {};
  return {it->second.position, it->second.file, path == playingPath_ ? playMark_ : PlayMark::None};
}

void Listing::SetFileKnown(const std::string& path, bool exists) {
  std::lock_guard lock(positionsMutex_);
  auto it = positions_.find(path);
  if (it != positions_.end()) it->second.file = exists ? FileKnown::Present : FileKnown::Missing;
}

void Listing::PrepareEntry(std::size_t index) {
  ListedEntry& entry = listed_[index];
  FindRecord facts;
  entry.found = panel_.Platform().FillFindData(entry.path, facts);
  if (entry.found) {
    entry.stamp.size = static_cast<int64_t>((uint64_t{facts.SizeHigh} << 32) | facts.SizeLow);
    entry.stamp.write_time = static_cast<int64_t>(facts.LastWriteTime);
  } else {
    facts = FindRecord{};  // a file Windows cannot find keeps all fields zero
  }
  entry.facts = std::move(facts);
  if (analyseAhead_.load(std::memory_order_relaxed)) entry.playSeconds = PlaySeconds(index);
}

// The file data names the version of the file, so an unchanged file is
// answered without asking the file system again.
uint32_t Listing::PlaySeconds(std::size_t index) {
  ListedEntry& entry = listed_[index];
  if (index < lastTimed_.size()) {
    const TimedEntry& last = lastTimed_[index];
    if (last.analysis && last.analysis->stamp == entry.stamp && last.path == entry.path) {
      entry.analysis = last.analysis;
    }
  }
  if (!entry.analysis) entry.analysis = cache_.Get(entry.path, entry.stamp);
  return WholeSeconds(entry.analysis->duration);
}

void Listing::FillEntry(std::size_t index, FindRecord& findData, bool report) {
  const uint8_t mode = mode_;
  if (mode == 2 && report) {
    ++listedCount_;
    int32_t percent = ProgressPercent(listedCount_, listLength_);
    const std::string& path = listed_[index].path;
    if (panel_.Platform().Progress(panel_.PluginNumber(), path, "Lirobox" + path, percent) == 1) {
      // The rest of this listing shows file sizes; this entry is still
      // finished with its play time.
      mode_ = 1;
      analyseAhead_ = false;
    }
  } else if (report) {
    ++listedCount_;
  }

  ListedEntry& entry = listed_[index];
  FindRecord record;
  if (mode == 1 || mode == 2) {
    ahead_.Await(index);
    SetFileKnown(entry.path, entry.found);
    if (mode == 2 && !entry.playSeconds) entry.playSeconds = PlaySeconds(index);
    record = std::move(entry.facts);
    record.FromFile = true;
    if (mode == 2) {
      record.SizeHigh = 0;
      record.SizeLow = *entry.playSeconds;
    }
  }
  // Mode 0, and any mode without a listing form of its own: the name only.
  record.FileName = entry.path;  // the entry keeps it for the next listing
  findData = std::move(record);
}

void Listing::EndListing() {
  ahead_.Stop();
  analyseAhead_ = false;
  if (timedListing_) {
    lastTimed_.clear();
    lastTimed_.reserve(listed_.size());
    for (ListedEntry& e : listed_) lastTimed_.push_back({std::move(e.path), std::move(e.analysis)});
  }
  timedListing_ = false;
  listed_.clear();
  nextListed_ = 0;
}

bool Listing::FindFirst(const std::string& path, FindRecord& findData) {
  EndListing();
  panel_.LoadSettings();
  const TSettings& settings = panel_.Settings();
  currentPath_ = CapText(path);
  if (!settings.Valid) {
    panel_.Platform().ShowInformation(kSettingsMissing, kBoxCaption);
    panel_.StartSettingsProgram();
    return false;
  }
  const PlayerPlaylist file = panel_.PlaylistFile();
  if (!FileExists(file.path)) return false;
  if (currentPath_ != kRootPath) return false;

  {
    std::lock_guard lock(positionsMutex_);
    positions_.clear();
    entriesRead_ = 0;
    playingPath_.clear();
    playMark_ = PlayMark::None;
  }
  PlaylistReader playlist;
  playlist.Bind(file);
  std::string header;
  if (!playlist.Open() || !playlist.ReadLine(header)) return false;
  // The whole playlist at once (up to the end or a read error), so that the
  // workers can run ahead.
  for (std::string entry; NextEntry(playlist, entry);) listed_.emplace_back().path = std::move(entry);
  playlist.Close();
  mode_ = settings.DisplayMode;
  if (mode_ == 1 || mode_ == 2) {
    analyseAhead_ = mode_ == 2;
    timedListing_ = mode_ == 2;
    ahead_.Start(listed_.size(), workers_, kWindow,
                 [this](std::size_t index) { PrepareEntry(index); });
  }
  listLength_ = panel_.Player().GetListLength();
  MarkPlayingEntry();
  listedCount_ = 1;
  if (listed_.empty()) return false;  // an empty playlist
  FillEntry(nextListed_++, findData, false);
  return true;
}

bool Listing::FindNext(FindRecord& findData) {
  if (currentPath_ != kRootPath || nextListed_ >= listed_.size()) return false;
  FillEntry(nextListed_++, findData, true);
  return true;
}

void Listing::FindClose() { EndListing(); }

// The player's current entry and whether it plays: two questions per
// listing, none per entry. A stopped player marks nothing.
void Listing::MarkPlayingEntry() {
  PlayerLink& player = panel_.Player();
  const std::optional<int32_t> state = player.PlayState();
  if (!state || (*state != kPlayStatePlaying && *state != kPlayStatePaused)) return;
  const std::optional<int32_t> current = player.CurrentIndex();
  if (!current || *current < 0 || static_cast<std::size_t>(*current) >= listed_.size()) return;
  std::lock_guard lock(positionsMutex_);
  playingPath_ = listed_[static_cast<std::size_t>(*current)].path;
  playMark_ = *state == kPlayStatePlaying ? PlayMark::Playing : PlayMark::Paused;
}

}  // namespace lirobox
