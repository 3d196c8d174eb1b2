#pragma once
// The panel's edits of the player's playlist: the add (files copied into the
// panel) and the delete. Neither ever leaves the user with fewer entries
// than intended:
//
// - A current player (one with a playlist window) is changed in place: an
//   add appends each name with one message (any name, any length, no
//   process started); a delete removes the entries by index, highest first,
//   after checking that the list is still the one it read. The current song
//   plays on.
// - An older player gets the work playlists: an add hands it the names with
//   "/ADD"; a delete first keeps both the old and the new list in work
//   files of its own, then clears the player and loads the new list, reads
//   the player's list back, and puts the old one back when it is not the
//   intended one. A list the player could not be given back stays in its
//   work file, and the box names it.
// - Every message has a time limit; a player that does not answer ends the
//   operation with one box saying what happened.
//
// Work files are named per process and operation in the folder of the
// settings' TempPlaylist, never overwrite a file, and are removed once the
// player's list is known to be right.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "player/playlist.h"
#include "plugin/panel_context.h"

namespace lirobox {

// The texts of the boxes the edits show.
inline constexpr char kPlaylistUnreadable[] = "The player's playlist could not be read: ";
inline constexpr char kPlaylistChanged[] =
    "The player's playlist changed while the entries were being chosen. Nothing was removed: "
    "please try again.";
inline constexpr char kWorkFileFailed[] =
    "The work playlist could not be written. Nothing was changed: ";

class PlaylistAdd {
 public:
  explicit PlaylistAdd(PanelContext& panel) : panel_(panel) {}
  PlaylistAdd(const PlaylistAdd&) = delete;
  PlaylistAdd& operator=(const PlaylistAdd&) = delete;

  // The start of a copy of several files.
  void Open();
  // Its end: the names go to the player, then the panel is re-read.
  void Finish();
  // One file offered (FsPutFile); outside an Open and Finish the file is
  // added on its own. FS_FILE_OK also for a file the filters leave out.
  // The file itself is never touched: a move into the panel is a copy.
  int32_t PutFile(const std::string& localName);

 private:
  // Whether the add filters take the file; nullopt when the playlist file
  // could not be read for the duplicate test.
  std::optional<bool> Accepts(const std::string& localName);
  // Hands the names to the player by "/ADD"; the number it took.
  void AddByWorkPlaylist(const std::vector<std::string>& names, int32_t before);

  PanelContext& panel_;
  bool open_ = false;
  std::vector<std::string> names_;  // taken, UTF-8, in order
  // The duplicate test: the player's playlist file read once per add (its
  // paths in the file's form), and the names taken so far.
  bool playlistRead_ = false;
  PlayerPlaylist playlistFile_;
  std::unordered_set<std::string> inPlaylist_;
  std::unordered_set<std::string> taken_;
};

class PlaylistDelete {
 public:
  explicit PlaylistDelete(PanelContext& panel) : panel_(panel) {}
  PlaylistDelete(const PlaylistDelete&) = delete;
  PlaylistDelete& operator=(const PlaylistDelete&) = delete;

  // The start of a delete: the player writes its playlist file.
  void Open();
  // Its end: the chosen entries leave the player's list.
  void Finish();
  // One entry (FsDeleteFile, its remote name); outside an Open and Finish
  // the entry is deleted on its own. False when the playlist could not be read.
  bool DeleteEntry(const std::string& remoteName);

 private:
  void Drop();
  void DeleteInPlace(const std::vector<int32_t>& deleted);
  void DeleteByReload(const std::vector<int32_t>& deleted);
  // Whether the player's list now holds exactly these entries (asked by
  // having it write its playlist and reading that back).
  bool PlayerHolds(const std::vector<std::string>& paths);
  // After in-place removals the player holds more than intended: removes
  // the chosen entries it still holds (when what it holds is the list read
  // less some chosen entries). The number of entries it then holds.
  std::optional<int32_t> RemoveLeftOvers(const std::vector<int32_t>& deleted);

  PanelContext& panel_;
  // The open delete: the index set, the player's playlist file it reads and
  // that file as read once at the first look-up (with the n-th look-up of a
  // path taking its n-th entry).
  std::optional<TDynamicArrayI> set_;
  PlayerPlaylist playlist_;
  PlaylistSnapshot snapshot_;
  bool snapshotRead_ = false;
  // The player wrote its playlist file for this delete.
  bool playlistWritten_ = false;
  // The player did not answer at the start.
  bool notAnswering_ = false;
  // The player has a playlist window: the delete is made in place.
  bool inPlace_ = false;
  // The player's current position when it wrote the file.
  int32_t savedPosition_ = -1;
};

}  // namespace lirobox
