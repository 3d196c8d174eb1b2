#include "plugin/playlist_edits.h"

#include <algorithm>
#include <atomic>

#include "base/codepage.h"
#include "base/environment.h"
#include "base/path_parts.h"
#include "plugin/wfx_constants.h"

namespace lirobox {
namespace {

// Each work file of this process gets the next number.
std::atomic<uint32_t> workFileNumber{0};

// A work playlist of our own: a new file in the folder of tempPlaylist,
// named for this process and operation ("lirobox-<process>-<n>.m3u", ".m3u8"
// in UTF-8 when a line does not fit the code page), never one that exists.
// The path written, or nullopt when it could not be written (then no file
// is left).
std::optional<std::string> WriteWorkPlaylist(const std::string& tempPlaylist,
                                             const std::vector<std::string>& lines) {
  const bool utf8 = !std::all_of(lines.begin(), lines.end(), FitsCodePage);
  const std::string stem = FolderOf(tempPlaylist) + "lirobox-" + std::to_string(ProcessNumber()) + "-";
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string path = stem + std::to_string(++workFileNumber) + (utf8 ? ".m3u8" : ".m3u");
    PlaylistWriter out;
    if (!out.CreateNew(path)) {
      if (FileExists(path)) continue;  // another's: take the next number
      return std::nullopt;
    }
    bool ok = true;
    for (std::size_t i = 0; ok && i < lines.size(); ++i) {
      ok = out.WriteLine(utf8 ? lines[i] : Utf8ToAnsi(lines[i]));
    }
    ok = out.Close() && ok;
    if (ok) return path;
    DeleteFileAt(path);
    return std::nullopt;
  }
  return std::nullopt;
}

// The player's playlist file written for this request: the player writes
// winamp.m3u and (current players) winamp.m3u8; the one whose last write
// moved past the time before the request is taken, winamp.m3u8 first.
struct RequestedPlaylist {
  PlayerPlaylist file;
  bool written = false;
  int32_t position = -1;  // the player's answer: its current entry
};

RequestedPlaylist RequestPlaylist(PanelContext& panel) {
  PluginPlatform& platform = panel.Platform();
  PlayerLink& player = panel.Player();
  const std::string folder = player.PlaylistFolder(panel.Settings().WinampFolder);
  const PlayerPlaylist files[] = {{folder + kWinampPlaylistUtf8Name, true},
                                  {folder + kWinampPlaylistName, false}};
  std::optional<uint64_t> before[2];
  for (int i = 0; i < 2; ++i) {
    before[i] = platform.FileWriteTime(files[i].path);
    if (before[i]) platform.WaitPast(*before[i]);
  }
  RequestedPlaylist r;
  r.position = player.WritePlaylist();
  for (int i = 0; i < 2; ++i) {
    const std::optional<uint64_t> after = platform.FileWriteTime(files[i].path);
    if (after && (!before[i] || *after > *before[i])) {
      r.file = files[i];
      r.written = true;
      return r;
    }
  }
  r.file = PlayerPlaylistFile(folder);
  return r;
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// ---- Add ----

void PlaylistAdd::Open() {
  panel_.Player().BeginOperation();
  open_ = true;
  names_.clear();
  taken_.clear();
  inPlaylist_.clear();
  playlistRead_ = false;
}

std::optional<bool> PlaylistAdd::Accepts(const std::string& localName) {
  const TSettings& settings = panel_.Settings();
  if (!CheckExtension(settings.ExtFilter, ExtensionOf(localName))) return false;
  if (!settings.DisableMulti) return true;
  // The playlist file as the player last wrote it, read once per add; a
  // name is looked up in the form that file holds it.
  if (!playlistRead_) {
    playlistFile_ = panel_.PlaylistFile();
    PlaylistReader in;
    if (!in.Open(playlistFile_.path, playlistFile_.TextForm())) return std::nullopt;
    std::string line, path;
    if (!in.ReadLine(line)) return std::nullopt;
    while (!in.AtEnd()) {
      if (!in.ReadEntry(path)) return std::nullopt;
      inPlaylist_.insert(path);
    }
    if (in.Failed()) return std::nullopt;
    playlistRead_ = true;
  }
  if (inPlaylist_.count(AsInPlaylist(localName, playlistFile_.TextForm())) != 0) return false;
  // Twice in one add is once.
  return taken_.count(localName) == 0;
}

int32_t PlaylistAdd::PutFile(const std::string& localName) {
  const bool single = !open_;
  if (single) Open();
  std::optional<bool> accepted = Accepts(localName);
  int32_t result = FS_FILE_OK;
  if (!accepted) {
    result = FS_FILE_WRITEERROR;
  } else if (*accepted && !(panel_.Settings().BlockDead && !FileExists(localName))) {
    // A missing file is left out silently when dead entries are blocked.
    names_.push_back(localName);
    taken_.insert(localName);
  }
  if (single) {
    if (names_.empty()) {
      open_ = false;  // nothing to hand over: the player hears nothing
    } else {
      Finish();
    }
  }
  return result;
}

void PlaylistAdd::Finish() {
  if (!open_) return;
  open_ = false;
  const std::vector<std::string> names = std::move(names_);
  names_.clear();
  taken_.clear();
  inPlaylist_.clear();
  PluginPlatform& platform = panel_.Platform();
  if (names.empty()) {
    platform.RefreshPanel();
    return;
  }
  PlayerLink& player = panel_.Player();
  // Starts a player that is not running.
  const int32_t before = player.GetListLength();
  if (player.NotAnswering()) {
    platform.ShowInformation(kPlayerNotAnswering, kBoxCaption);
    return;
  }
  // A current player (one with a playlist window) takes each name with one
  // message.
  const bool current = player.HasPlaylistWindow();
  if (player.NotAnswering()) {
    platform.ShowInformation(kPlayerNotAnswering, kBoxCaption);
    return;
  }
  // Once begun, each name is waited for as long as the call allows: a
  // player that is slow for a moment still gets them all.
  player.SetFinishing(true);
  std::size_t added = 0;
  if (current && player.AppendFile(names[0])) {
    added = 1;
    while (added < names.size() && player.AppendFile(names[added])) ++added;
  }
  const bool answering = !player.NotAnswering();
  player.SetFinishing(false);
  if (answering && added < names.size()) {
    // Not taken that way: the player gets the rest by "/ADD".
    const std::vector<std::string> rest(names.begin() + static_cast<std::ptrdiff_t>(added), names.end());
    AddByWorkPlaylist(rest, before < 0 ? before : before + static_cast<int32_t>(added));
  } else if (added < names.size()) {
    platform.ShowInformation("The player stopped answering: " + std::to_string(added) + " of " +
                                 Count(names.size(), "file", "files") + " were added, the others were not.",
                             kBoxCaption);
  }
  platform.RefreshPanel();
}

void PlaylistAdd::AddByWorkPlaylist(const std::vector<std::string>& names, int32_t before) {
  PluginPlatform& platform = panel_.Platform();
  PlayerLink& player = panel_.Player();
  const std::optional<std::string> work = WriteWorkPlaylist(panel_.Settings().TempPlaylist, names);
  if (!work) {
    platform.ShowInformation(kWorkFileFailed + FolderOf(panel_.Settings().TempPlaylist), kBoxCaption);
    return;
  }
  player.AddToPlaylist(*work);
  const int32_t after = player.GetListLength();
  DeleteFileAt(*work);
  if (player.NotAnswering()) {
    platform.ShowInformation("The player does not answer. The files may not have been added.",
                             kBoxCaption);
  } else if (after < 0) {
    platform.ShowInformation("The player could not be started. Nothing was added.", kBoxCaption);
  } else if (before >= 0 && after == before) {
    platform.ShowInformation("The player did not take the files. Nothing was added.", kBoxCaption);
  } else if (before >= 0 && after >= before &&
             after - before < static_cast<int32_t>(names.size())) {
    platform.ShowInformation("The player took " + std::to_string(after - before) + " of " +
                                 Count(names.size(), "file", "files") + ".",
                             kBoxCaption);
  }
}

// ---- Delete ----

void PlaylistDelete::Open() {
  Drop();
  PlayerLink& player = panel_.Player();
  player.BeginOperation();
  // A player not running yet is started first.
  if (!player.PlayerWindowFound()) player.GetListLength();
  inPlace_ = player.HasPlaylistWindow();
  // From here on, any change of the player's list shows at the end.
  if (inPlace_) player.ClearChangedMark();
  // The player's playlist is read only from a file written for this
  // request: an older one (left by another player, or in a folder the
  // player no longer uses) is not what the player holds.
  RequestedPlaylist requested = RequestPlaylist(panel_);
  savedPosition_ = requested.position;
  playlist_ = requested.file;
  playlistWritten_ = requested.written;
  notAnswering_ = player.NotAnswering();
  set_.emplace();
}

void PlaylistDelete::Drop() {
  set_.reset();
  snapshot_.Clear();
  snapshotRead_ = false;
  playlistWritten_ = false;
  notAnswering_ = false;
  inPlace_ = false;
}

bool PlaylistDelete::DeleteEntry(const std::string& remoteName) {
  // Outside a delete (a single entry) the entry is deleted on its own.
  const bool single = !set_.has_value();
  if (single) Open();
  // The playlist file is read once per delete, at its first look-up.
  if (!snapshotRead_ && playlistWritten_) snapshotRead_ = snapshot_.Load(playlist_.path, playlist_.TextForm());
  bool ok = snapshotRead_;
  if (ok) {
    int32_t index = snapshot_.TakeEntry(AsInPlaylist(EntryPath(remoteName), playlist_.TextForm()));
    if (index != -1) set_->Add(index);
  }
  if (single) Finish();
  return ok;
}

void PlaylistDelete::Finish() {
  if (!set_) return;
  PluginPlatform& platform = panel_.Platform();
  if (notAnswering_) {
    platform.ShowInformation(kPlayerNotAnswering, kBoxCaption);
    Drop();
    return;
  }
  if (!playlistWritten_) {
    // Nothing more is sent to the player; the user learns why.
    platform.ShowInformation(kPlaylistUnreadable + playlist_.path, kBoxCaption);
    Drop();
    return;
  }
  if (!snapshotRead_) snapshotRead_ = snapshot_.Load(playlist_.path, playlist_.TextForm());
  if (!snapshotRead_) {
    platform.ShowInformation(kPlaylistUnreadable + playlist_.path, kBoxCaption);
    Drop();
    return;
  }
  const std::vector<int32_t> deleted = SortedIndices(*set_, snapshot_.Count());
  // Nothing found: the player hears nothing.
  if (!deleted.empty()) {
    if (inPlace_) {
      DeleteInPlace(deleted);
    } else {
      DeleteByReload(deleted);
    }
  }
  platform.RefreshPanel();
  Drop();
}

void PlaylistDelete::DeleteInPlace(const std::vector<int32_t>& deleted) {
  PluginPlatform& platform = panel_.Platform();
  PlayerLink& player = panel_.Player();
  // The indices hold only for the list the player wrote: not one change
  // since, and as many entries.
  // Nothing is removed unless the player answers now.
  const std::optional<bool> changed = player.ChangedSinceMark();
  const std::optional<int32_t> count = changed ? player.PlaylistCount() : std::nullopt;
  if (!changed || !count) {
    platform.ShowInformation(kPlayerNotAnswering, kBoxCaption);
    return;
  }
  if (*changed || *count != snapshot_.Count()) {
    platform.ShowInformation(kPlaylistChanged, kBoxCaption);
    return;
  }
  // Highest first, so each index still names its entry; once begun, each
  // step is waited for as long as the call allows.
  player.SetFinishing(true);
  std::size_t removed = 0;
  for (auto it = deleted.rbegin(); it != deleted.rend() && player.DeleteAt(*it); ++it) ++removed;
  const int32_t newLength = snapshot_.Count() - static_cast<int32_t>(deleted.size());
  if (removed == deleted.size()) {
    // A player may drop a removal: what it still holds of the chosen
    // entries is removed once more.
    std::optional<int32_t> left = player.PlaylistCount();
    if (left && *left > newLength) left = RemoveLeftOvers(deleted);
    if (left && *left != newLength) {
      platform.ShowInformation("The player removed " + std::to_string(snapshot_.Count() - *left) +
                                   " of " + Count(deleted.size(), "entry", "entries") +
                                   "; the others are still in the playlist.",
                               kBoxCaption);
      player.SetFinishing(false);
      return;
    }
  }
  if (removed == deleted.size() && savedPosition_ >= 0 && !player.NotAnswering()) {
    // The player keeps its current song; where that song itself went, the
    // entry now in its place becomes the current one.
    const int32_t wanted = RestoredPosition(savedPosition_, deleted, newLength);
    const std::optional<int32_t> current = player.CurrentIndex();
    if (current && *current != wanted) player.SetPlaylistPos(wanted);
  }
  player.SetFinishing(false);
  if (removed < deleted.size()) {
    platform.ShowInformation("The player stopped answering: " + Count(removed, "entry", "entries") +
                                 " of " + std::to_string(deleted.size()) +
                                 " were removed, the others are still in the playlist.",
                             kBoxCaption);
  }
}

std::optional<int32_t> PlaylistDelete::RemoveLeftOvers(const std::vector<int32_t>& deleted) {
  PlayerLink& player = panel_.Player();
  const RequestedPlaylist now = RequestPlaylist(panel_);
  PlaylistSnapshot held;
  if (!now.written || !held.Load(now.file.path, now.file.TextForm())) return player.PlaylistCount();
  // The list held must be the one read with some entries gone: walk both.
  std::vector<int32_t> again;  // indices in the held list, ascending
  auto next = deleted.begin();
  int32_t j = 0;
  for (int32_t i = 0; i < snapshot_.Count() && j <= held.Count(); ++i) {
    const bool chosen = next != deleted.end() && *next == i;
    if (chosen) ++next;
    if (j < held.Count() && held.Entry(j).path == snapshot_.Entry(i).path) {
      if (chosen) again.push_back(j);
      ++j;
    } else if (!chosen) {
      return player.PlaylistCount();  // a kept entry is missing: not ours to mend
    }
  }
  if (j != held.Count()) return player.PlaylistCount();
  for (auto it = again.rbegin(); it != again.rend() && player.DeleteAt(*it); ++it) {
  }
  return player.PlaylistCount();
}

bool PlaylistDelete::PlayerHolds(const std::vector<std::string>& paths) {
  PlayerLink& player = panel_.Player();
  if (player.GetListLength() != static_cast<int32_t>(paths.size())) return false;
  RequestedPlaylist now = RequestPlaylist(panel_);
  if (!now.written || player.NotAnswering()) return false;
  PlaylistSnapshot held;
  if (!held.Load(now.file.path, now.file.TextForm()) || held.Count() != static_cast<int32_t>(paths.size())) {
    return false;
  }
  for (int32_t i = 0; i < held.Count(); ++i) {
    if (held.Entry(i).path != AsInPlaylist(paths[static_cast<size_t>(i)], now.file.TextForm())) return false;
  }
  return true;
}

void PlaylistDelete::DeleteByReload(const std::vector<int32_t>& deleted) {
  PluginPlatform& platform = panel_.Platform();
  PlayerLink& player = panel_.Player();
  const std::string& temp = panel_.Settings().TempPlaylist;
  // The reload goes through the player's program: when that is not the
  // program that runs (missing, or another player owns the window), the
  // list could be cleared but never loaded again.
  if (!player.ProgramRunsThePlayer()) {
    platform.ShowInformation("The playlist cannot be changed: " + panel_.Settings().WinampExe +
                                 " is not the program of the player that runs. Nothing was removed.",
                             kBoxCaption);
    return;
  }
  // Both lists are safe in files of their own before the player's is
  // cleared: whatever happens next, neither is lost.
  const std::vector<int32_t> none;
  const std::optional<std::string> oldFile = WriteWorkPlaylist(temp, KeptLines(snapshot_, none));
  const std::optional<std::string> newFile =
      oldFile ? WriteWorkPlaylist(temp, KeptLines(snapshot_, deleted)) : std::nullopt;
  if (!newFile) {
    if (oldFile) DeleteFileAt(*oldFile);
    platform.ShowInformation(kWorkFileFailed + FolderOf(temp), kBoxCaption);
    return;
  }
  std::vector<std::string> oldPaths, newPaths;
  auto next = deleted.begin();
  for (int32_t i = 0; i < snapshot_.Count(); ++i) {
    oldPaths.push_back(snapshot_.Entry(i).path);
    if (next != deleted.end() && *next == i) {
      ++next;
    } else {
      newPaths.push_back(snapshot_.Entry(i).path);
    }
  }
  const int32_t newLength = static_cast<int32_t>(newPaths.size());

  // From the clear on, each step is waited for as long as the call allows.
  player.SetFinishing(true);
  player.ClearPlaylist();
  player.AddToPlaylist(*newFile);
  if (PlayerHolds(newPaths)) {
    player.SetPlaylistPos(RestoredPosition(savedPosition_, deleted, newLength));
    player.SetFinishing(false);
    DeleteFileAt(*newFile);
    DeleteFileAt(*oldFile);
    return;
  }
  // Not the intended list: the old one goes back. The new list's file goes
  // first, so a late "/ADD" finds nothing to add.
  DeleteFileAt(*newFile);
  if (!player.NotAnswering()) {
    player.ClearPlaylist();
    player.AddToPlaylist(*oldFile);
    if (PlayerHolds(oldPaths)) {
      player.SetPlaylistPos(savedPosition_);
      player.SetFinishing(false);
      DeleteFileAt(*oldFile);
      platform.ShowInformation(
          "The player did not take the changed playlist. Nothing was removed: the old playlist "
          "was put back.",
          kBoxCaption);
      return;
    }
  }
  player.SetFinishing(false);
  platform.ShowInformation((player.NotAnswering() ? std::string("The player does not answer. ")
                                                  : std::string("The player's playlist could not be set. ")) +
                               "Your playlist is kept in " + *oldFile +
                               ": open it in the player to get it back.",
                           kBoxCaption);
}

}  // namespace lirobox
