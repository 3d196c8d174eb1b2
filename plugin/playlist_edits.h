#pragma once
// The panel's edits of the player's playlist. An add (files copied into the
// panel) writes the work playlist and hands it to the player with "/ADD"; a
// delete reads the player's playlist once, writes the entries it keeps as the
// work playlist, has the player clear its playlist and load that one, and
// puts the current entry back. Each keeps its own state and reads the
// player's playlist file through its own view of it, so a name is matched
// in the form of the file it is looked up in.
//
// The work playlist is the settings' TempPlaylist in the ANSI code page, or
// TempPlaylist + kUtf8Suffix in UTF-8 when a line does not fit the code page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/playlist.h"
#include "plugin/panel_context.h"

namespace lirobox {

// The suffix added to the work playlist's name when it is written in UTF-8.
inline constexpr char kUtf8Suffix = '8';

class PlaylistAdd {
 public:
  explicit PlaylistAdd(PanelContext& panel) : panel_(panel) {}
  PlaylistAdd(const PlaylistAdd&) = delete;
  PlaylistAdd& operator=(const PlaylistAdd&) = delete;

  // The start of a copy of several files: the work playlist is created.
  void Open();
  // Its end: the work playlist goes to the player, then the panel is re-read.
  void Finish();
  // One file offered (FsPutFile); outside an Open and Finish the file is
  // added on its own. FS_FILE_OK also for a file the filters leave out.
  int32_t PutFile(const std::string& localName);

 private:
  // How far an add is: none open, open, or its work playlist could not be
  // created (every file offered then gets FS_FILE_WRITEERROR).
  enum class State { None, Open, Broken };

  // Whether the add filters take the file; nullopt when the playlist file
  // could not be read for the duplicate test.
  std::optional<bool> Accepts(const std::string& localName);
  void Abandon();

  PanelContext& panel_;
  State state_ = State::None;
  PlaylistWriter out_;             // the ANSI work playlist, line by line
  std::vector<std::string> lines_;  // the same lines in UTF-8
  bool needsUtf8_ = false;          // a line does not fit the code page
};

class PlaylistDelete {
 public:
  explicit PlaylistDelete(PanelContext& panel) : panel_(panel) {}
  PlaylistDelete(const PlaylistDelete&) = delete;
  PlaylistDelete& operator=(const PlaylistDelete&) = delete;

  // The start of a delete: the player writes its playlist file.
  void Open();
  // Its end: the player is given the playlist without the deleted entries.
  void Finish();
  // One entry (FsDeleteFile, its remote name); outside an Open and Finish
  // the entry is deleted on its own. False when the playlist could not be read.
  bool DeleteEntry(const std::string& remoteName);

 private:
  void Drop();

  PanelContext& panel_;
  // The open delete: the index set, the player's playlist file it reads and
  // that file as read once at the first look-up (with the n-th look-up of a
  // path taking its n-th entry).
  std::optional<TDynamicArrayI> set_;
  PlayerPlaylist playlist_;
  PlaylistSnapshot snapshot_;
  bool snapshotRead_ = false;
  // The player wrote its playlist file for this delete (its last-write time
  // moved past the one before the request, or it is new).
  bool playlistWritten_ = false;
  // The player's current position when it wrote the file.
  int32_t savedPosition_ = -1;
};

}  // namespace lirobox
