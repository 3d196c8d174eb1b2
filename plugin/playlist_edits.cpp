#include "plugin/playlist_edits.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/path_parts.h"
#include "plugin/wfx_constants.h"

namespace lirobox {
namespace {

constexpr char kPlaylistUnreadable[] = "The player's playlist could not be read: ";

// Writes the work playlist: the ANSI TempPlaylist when every line fits the
// code page, else TempPlaylist + kUtf8Suffix in UTF-8. The path written, or
// nullopt on failure.
std::optional<std::string> WriteWorkPlaylist(const std::string& tempPlaylist,
                                             const std::vector<std::string>& lines) {
  const bool utf8 = !std::all_of(lines.begin(), lines.end(), FitsCodePage);
  const std::string path = tempPlaylist + (utf8 ? std::string(1, kUtf8Suffix) : "");
  PlaylistWriter out;
  bool ok = out.Create(path);
  for (std::size_t i = 0; ok && i < lines.size(); ++i) {
    ok = out.WriteLine(utf8 ? lines[i] : Utf8ToAnsi(lines[i]));
  }
  ok = out.Close() && ok;
  if (!ok) {
    DeleteFileAt(path);
    return std::nullopt;
  }
  return path;
}

void DeleteWorkPlaylists(const std::string& tempPlaylist) {
  DeleteFileAt(tempPlaylist);
  DeleteFileAt(tempPlaylist + kUtf8Suffix);
}

}  // namespace

// ---- Add ----

void PlaylistAdd::Open() {
  out_.Close();
  lines_.clear();
  needsUtf8_ = false;
  state_ = out_.Create(panel_.Settings().TempPlaylist) ? State::Open : State::Broken;
}

void PlaylistAdd::Abandon() {
  if (state_ == State::Open) {
    out_.Close();
    DeleteWorkPlaylists(panel_.Settings().TempPlaylist);
  }
  lines_.clear();
  state_ = State::None;
}

void PlaylistAdd::Finish() {
  // Nothing is handed to the player when the work playlist is not complete.
  if (state_ != State::Open || !out_.Close()) {
    Abandon();
    return;
  }
  const std::string& temp = panel_.Settings().TempPlaylist;
  // A name the code page cannot hold goes to the player in a UTF-8 playlist.
  std::optional<std::string> handed = temp;
  if (needsUtf8_) handed = WriteWorkPlaylist(temp, lines_);
  if (!handed) {
    Abandon();
    return;
  }
  state_ = State::None;
  lines_.clear();
  PlayerLink& player = panel_.Player();
  player.AddToPlaylist(*handed);
  player.WritePlaylist();
  DeleteWorkPlaylists(temp);
  panel_.Platform().RefreshPanel();
}

std::optional<bool> PlaylistAdd::Accepts(const std::string& localName) {
  const TSettings& settings = panel_.Settings();
  if (settings.DisableMulti) {
    const PlayerPlaylist file = panel_.PlaylistFile();
    PlaylistReader playlist;
    playlist.Bind(file);
    std::optional<int32_t> index = FindEntry(playlist, AsInPlaylist(localName, file.TextForm()));
    if (!index) return std::nullopt;
    if (*index != -1) return false;  // the playlist already holds this path
  }
  return CheckExtension(settings.ExtFilter, ExtensionOf(localName));
}

int32_t PlaylistAdd::PutFile(const std::string& localName) {
  std::optional<bool> accepted = Accepts(localName);
  if (!accepted) return FS_FILE_WRITEERROR;
  if (!*accepted) return FS_FILE_OK;
  const std::string& path = localName;

  // Outside an add (a single copy) the file is added on its own. A missing
  // file is left out silently when dead entries are blocked.
  const bool single = state_ == State::None;
  const bool missing = panel_.Settings().BlockDead && !FileExists(path);
  if (single) {
    if (missing) return FS_FILE_OK;
    Open();
  }
  int32_t result = FS_FILE_OK;
  if (state_ != State::Open || (!missing && !out_.WriteLine(Utf8ToAnsi(path)))) {
    result = FS_FILE_WRITEERROR;
  } else if (!missing) {
    lines_.push_back(path);
    needsUtf8_ = needsUtf8_ || !FitsCodePage(path);
  }
  if (single) {
    if (result == FS_FILE_OK) {
      Finish();
    } else {
      Abandon();
    }
  }
  return result;
}

// ---- Delete ----

void PlaylistDelete::Open() {
  Drop();
  PluginPlatform& platform = panel_.Platform();
  PlayerLink& player = panel_.Player();
  // The folder is asked of the running player: one not running yet is
  // started first, as the request below would start it.
  if (!player.PlayerWindowFound()) player.GetListLength();
  const std::string folder = player.PlaylistFolder(panel_.Settings().WinampFolder);
  // The player's playlist is reloaded only from a file written for this
  // request: an older one (left by another player, or in a folder the
  // player no longer uses) would replace the user's playlist.
  const std::string files[] = {folder + kWinampPlaylistName, folder + kWinampPlaylistUtf8Name};
  std::optional<uint64_t> before[2];
  for (int i = 0; i < 2; ++i) {
    before[i] = platform.FileWriteTime(files[i]);
    if (before[i]) platform.WaitPast(*before[i]);
  }
  savedPosition_ = player.WritePlaylist();
  set_.emplace();
  playlist_ = PlayerPlaylistFile(folder);
  const std::optional<uint64_t> after = platform.FileWriteTime(playlist_.path);
  const std::optional<uint64_t>& old = before[playlist_.utf8 ? 1 : 0];
  playlistWritten_ = after && (!old || *after > *old);
}

void PlaylistDelete::Drop() {
  set_.reset();
  snapshot_.Clear();
  snapshotRead_ = false;
  playlistWritten_ = false;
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
  if (!playlistWritten_) {
    // Nothing more is sent to the player; the user learns why.
    panel_.Platform().ShowInformation(kPlaylistUnreadable + playlist_.path, kBoxCaption);
    Drop();
    return;
  }
  if (!snapshotRead_) snapshotRead_ = snapshot_.Load(playlist_.path, playlist_.TextForm());
  // Without a readable playlist or a written work playlist the player's
  // playlist is left as it is: clearing it now would lose it.
  const std::string& temp = panel_.Settings().TempPlaylist;
  std::vector<int32_t> deleted;
  std::optional<std::string> work;
  if (snapshotRead_) {
    deleted = SortedIndices(*set_, snapshot_.Count());
    work = WriteWorkPlaylist(temp, KeptLines(snapshot_, deleted));
  }
  if (work) {
    const int32_t newLength = snapshot_.Count() - static_cast<int32_t>(deleted.size());
    PlayerLink& player = panel_.Player();
    player.ClearPlaylist();
    player.WritePlaylist();
    player.AddToPlaylist(*work);
    player.SetPlaylistPos(RestoredPosition(savedPosition_, deleted, newLength));
    player.WritePlaylist();
    DeleteWorkPlaylists(temp);
    panel_.Platform().RefreshPanel();
  }
  Drop();
}

}  // namespace lirobox
