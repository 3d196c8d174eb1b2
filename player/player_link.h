#pragma once
// The plugin's link to the player: window lookup, start, the window messages
// and the "/ADD" command line. PlayerLink is an interface so that the plugin
// logic can be tested with a fake; the real link (Windows only) lives in
// player_link_win.cpp and is made by MakeWinampLink.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "player/winamp_messages.h"

namespace lirobox {

// The player's windows a message can go to: its main window, and its
// playlist window (the handle the main window gives for IPC_GETWND_PE).
enum class PlayerWindow { Main, Playlist };

// The player link never waits without a limit: each message has a time
// limit of its own (WinampLinkOptions), and every wait of one call of the
// file manager comes out of one budget (BeginCall). A message the player
// does not answer in time marks the link "not answering"; from then on,
// until the next operation (BeginOperation), no message is sent and every
// send fails at once, so a hung player costs one time limit per operation.
class PlayerLink {
 public:
  virtual ~PlayerLink() = default;

  // A new call of the file manager: its waits start a new budget.
  virtual void BeginCall() {}
  // A new operation (a listing, an add, a delete, a command): a new budget,
  // and a player that did not answer before is tried again.
  void BeginOperation() {
    notAnswering_ = false;
    BeginCall();
  }
  // A message of this operation found no answer in time.
  bool NotAnswering() const { return notAnswering_; }
  // While set, each message waits for the rest of the call's budget rather
  // than its own short limit, and a player that seems hung is waited for
  // all the same: for the steps of a change already begun, where giving up
  // would leave it half done.
  void SetFinishing(bool finishing) { finishing_ = finishing; }

  // Sends one message to a window of a running player, which is not started
  // for it. nullopt when there is no such window or the player did not
  // answer in time (then NotAnswering()). The default stands for a link
  // that reaches no window.
  virtual std::optional<int64_t> Send(PlayerWindow to, uint32_t msg, uint64_t wParam,
                                      int64_t lParam);
  // WM_COPYDATA with dwData `id` and the bytes given, to a running player.
  virtual std::optional<int64_t> SendCopyData(PlayerWindow to, uint64_t id, const void* data,
                                              size_t bytes);

  // True when the player's main window is found.
  virtual bool PlayerWindowFound() = 0;
  // Sends one window message to the player and returns its result. When the
  // player is not running it is started first and its window is waited for
  // (bounded); -1 when there is still no window to send to.
  virtual int32_t SendStartingPlayer(uint32_t msg, int32_t wParam, int32_t lParam) = 0;
  // Whether the player program the link starts is the program of the
  // running player (the one whose window answers), so that "/ADD" reaches
  // it. False when that program file is missing or another program owns
  // the window; true when it cannot be told.
  virtual bool ProgramRunsThePlayer() { return true; }
  // Runs the player with "/ADD" and the file and waits (bounded) for that
  // process to end, so the file may be deleted afterwards. A failed start is
  // not reported: nothing is added then.
  virtual void AddToPlaylist(const std::string& m3uPath) = 0;

  // Sends WM_WA_IPC `command` (wParam 0) to a running player and gives its
  // whole answer; for the folder questions the address of a text in the
  // player's memory. The player is not started for it: 0 when none runs.
  // The default stands for a player that knows none of the folder questions.
  virtual uint64_t SendIpcIfRunning(int32_t command);
  // Copies n bytes at `address` of the player's memory into buffer; false
  // when they cannot all be read, or no player runs.
  virtual bool ReadPlayerMemory(uint64_t address, void* buffer, size_t n);

  // The folder that holds the player's playlist files (winamp.m3u and
  // winamp.m3u8), in UTF-8, ending in a backslash. Asked of the running
  // player in this order: 338 (UTF-16), 337 (ANSI), 335 (its settings
  // folder, ANSI; where players before 5.11 keep the playlist); an answer
  // that is below 0x10000, unreadable, empty or not ended within 1024 units
  // counts as "not known" and the next question is asked. When none is
  // known (an older player, or none running), programFolder, as given;
  // while the player does not answer, the folder it named last.
  std::string PlaylistFolder(const std::string& programFolder);

  // The player writes winamp.m3u; the current position (0-based), or -1.
  int32_t WritePlaylist();
  // The player empties its playlist.
  void ClearPlaylist();
  // Sent as given, -1 included: the link does not filter the position.
  void SetPlaylistPos(int32_t position);
  // Number of playlist entries, or -1.
  int32_t GetListLength();
  // WM_COMMAND stop (40047) and play (40045).
  void Stop();
  void Play();

  // The in-place edits of a player that has a playlist window (current
  // players); a player without one answers false or nullopt.
  // Whether the player has a playlist window.
  bool HasPlaylistWindow();
  // The number of entries, as the playlist window answers it.
  std::optional<int32_t> PlaylistCount();
  // Removes the entry at a 0-based index; false when not answered.
  bool DeleteAt(int32_t index);
  // Whether the list changed since the last ClearChangedMark.
  std::optional<bool> ChangedSinceMark();
  bool ClearChangedMark();
  // Asks a running player to read its entries' titles again (247); a player
  // that is not running is not started for it.
  void ReadTitlesAgain();
  // The current entry (0-based), asked of the main window.
  std::optional<int32_t> CurrentIndex();
  // Whether the player plays (kPlayStatePlaying), is paused
  // (kPlayStatePaused) or stopped (0); nullopt when not answered.
  std::optional<int32_t> PlayState();
  // Appends one file, any name and length, without starting a process
  // (WM_COPYDATA 1100 with the UTF-16 name). Whether the player answered
  // true; a player that does not know the message answers false.
  bool AppendFile(const std::string& utf8Path);

 protected:
  void MarkNotAnswering() { notAnswering_ = true; }
  bool Finishing() const { return finishing_; }

 private:
  bool notAnswering_ = false;
  bool finishing_ = false;
  std::string lastFolder_;  // the player's last answer to PlaylistFolder
};

// The longest folder text read from the player, its terminating zero included.
inline constexpr size_t kMaxPlayerTextUnits = 1024;

// Bounds of the waits of the real link, in milliseconds. Every wait is cut
// to what is left of the call's budget.
struct WinampLinkOptions {
  uint32_t startWaitMs = 8000;     // for the window of a player just started
  uint32_t addWaitMs = 8000;       // for the "/ADD" process to end
  uint32_t messageWaitMs = 3000;   // for the answer to one message
  uint32_t callBudgetMs = 15000;   // for all waits of one call of the file manager
};

// The command lines the real link runs, with both paths quoted so a blank in
// a path cannot make Windows run another program (C:\Program.exe).
std::string StartCommandLine(const std::string& winampExe);  // "<exe>"
std::string AddCommandLine(const std::string& winampExe,
                           const std::string& m3uPath);     // "<exe>" /ADD "<m3u>"

#ifdef _WIN32
// The real link for the player program winampExe (WinampExe of the settings).
std::unique_ptr<PlayerLink> MakeWinampLink(const std::string& winampExe,
                                           WinampLinkOptions options = {});
#endif

}  // namespace lirobox
