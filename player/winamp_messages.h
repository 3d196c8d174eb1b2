#pragma once
// The player's window-message interface as the plugin uses it. Written out
// here from the numbers the player answers to; nothing else in the system
// depends on the player's own headers.
//
// Every command goes to the main window with SendMessageA, so the call
// returns only once the player has handled it.

#include <cstdint>

namespace lirobox {

// The player's main window is found by this class name and no title.
inline constexpr char kWinampWindowClass[] = "Winamp v1.x";
// The files the player writes its playlist to, in its playlist folder (see
// PlayerLink::PlaylistFolder): the ANSI one, and since 5.3 a UTF-8 one beside it.
inline constexpr char kWinampPlaylistName[] = "winamp.m3u";
inline constexpr char kWinampPlaylistUtf8Name[] = "winamp.m3u8";

// WM_USER: the command number travels in lParam, its argument in wParam.
inline constexpr uint32_t WM_WA_IPC = 1024;
// WM_COMMAND with a menu command id in wParam; spelt out so portable code
// can name it without <windows.h>.
inline constexpr uint32_t kWmCommand = 273;

// lParam values of WM_WA_IPC.
inline constexpr int32_t IPC_DELETE = 101;          // empty the playlist
inline constexpr int32_t IPC_WRITEPLAYLIST = 120;   // write winamp.m3u; result: current position (0-based)
inline constexpr int32_t IPC_SETPLAYLISTPOS = 121;  // wParam: the new current position (0-based)
inline constexpr int32_t IPC_GETLISTLENGTH = 124;   // result: number of entries
// Folder questions: the answer is the address of a zero-terminated text in
// the player's own memory; a player that does not know the question answers
// 0 or a small number.
inline constexpr int32_t IPC_GETINIDIRECTORY = 335;   // char*: the settings folder (2.9+)
inline constexpr int32_t IPC_GETM3UDIRECTORY = 337;   // char*: the folder of winamp.m3u (5.11+)
inline constexpr int32_t IPC_GETM3UDIRECTORYW = 338;  // wchar_t*: the same folder (5.3+)

// wParam values of WM_COMMAND.
inline constexpr int32_t WINAMP_BUTTON2 = 40045;  // play
inline constexpr int32_t WINAMP_BUTTON3 = 40046;  // pause (again: play on)
inline constexpr int32_t WINAMP_BUTTON4 = 40047;  // stop

// The player's version question, its playlist window and its in-place
// playlist edits (a player from before these messages answers 0 to 260 and
// FALSE to 1100).
inline constexpr int32_t IPC_GETVERSION = 0;         // result: the player's version (0x5666: 5.666)
inline constexpr int32_t IPC_ISPLAYING = 104;        // result: 1 playing, 3 paused, 0 stopped
inline constexpr int32_t kPlayStatePlaying = 1;     // IPC_ISPLAYING's answers
inline constexpr int32_t kPlayStatePaused = 3;
inline constexpr int32_t IPC_GETLISTPOS = 125;       // result: the current position (0-based)
inline constexpr int32_t IPC_REFRESHPLCACHE = 247;   // wParam 0: read the entries' titles again
inline constexpr int32_t IPC_GETWND = 260;           // wParam: which window; result: its handle or 0
inline constexpr int32_t IPC_GETWND_PE = 1;          // wParam of IPC_GETWND: the playlist window
// WM_COPYDATA dwData to the main window: append one file (a zero-terminated UTF-16 path).
inline constexpr uint32_t kCopyDataEnqueueFileW = 1100;
// The playlist window's WM_USER: the command in wParam, its argument in lParam.
inline constexpr int32_t IPC_PE_GETCURINDEX = 100;    // result: the current index
inline constexpr int32_t IPC_PE_GETINDEXTOTAL = 101;  // result: the number of entries
inline constexpr int32_t IPC_PE_DELETEINDEX = 104;    // lParam: the index of the entry to delete
inline constexpr int32_t IPC_PE_GETDIRTY = 107;       // result: 1 when the list changed since IPC_PE_SETCLEAN, else 0
inline constexpr int32_t IPC_PE_SETCLEAN = 108;       // clear the changed mark
inline constexpr uint32_t kCopyDataPeInsertFileW = 114;  // WM_COPYDATA dwData to the playlist window: PeInsertFileW
inline constexpr uint32_t kCopyDataPeInsertFileA = 106;  // WM_COPYDATA dwData to the playlist window: PeInsertFileA
// The data of those two: the file (zero-terminated unless it fills the
// array) goes in at index; an index past the end or negative appends it.
struct PeInsertFileW {
  wchar_t file[260];  // UTF-16 under Windows
  int index;
};
struct PeInsertFileA {
  char file[260];  // the ANSI code page
  int index;
};

}  // namespace lirobox
