#pragma once
// The plugin's link to the player: window lookup, start, the window messages
// and the "/ADD" command line. PlayerLink is an interface so that the plugin
// logic can be tested with a fake; the real link (Windows only) lives in
// player_link_win.cpp and is made by MakeWinampLink.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "player/winamp_messages.h"

namespace lirobox {

class PlayerLink {
 public:
  virtual ~PlayerLink() = default;

  // True when the player's main window is found.
  virtual bool PlayerWindowFound() = 0;
  // Sends one window message to the player and returns its result. When the
  // player is not running it is started first and its window is waited for
  // (bounded); -1 when there is still no window to send to.
  virtual int32_t SendStartingPlayer(uint32_t msg, int32_t wParam, int32_t lParam) = 0;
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
  // known (an older player, or none running), programFolder, as given.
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
};

// The longest folder text read from the player, its terminating zero included.
inline constexpr size_t kMaxPlayerTextUnits = 1024;

// Bounds of the waits of the real link, in milliseconds.
struct WinampLinkOptions {
  uint32_t startWaitMs = 10000;  // for the window of a player just started
  uint32_t addWaitMs = 10000;    // for the "/ADD" process to end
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
