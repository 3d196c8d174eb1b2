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
inline constexpr int32_t WINAMP_BUTTON4 = 40047;  // stop

// The in-place playlist messages.
inline constexpr int32_t IPC_GETVERSION = 0;
inline constexpr int32_t IPC_ISPLAYING = 104;
inline constexpr int32_t IPC_GETLISTPOS = 125;
inline constexpr int32_t IPC_REFRESHPLCACHE = 247;
inline constexpr int32_t IPC_GETWND = 260;
inline constexpr int32_t IPC_GETWND_PE = 1;
inline constexpr uint64_t kCopyDataEnqueueFileW = 1100;
inline constexpr int32_t IPC_PE_GETCURINDEX = 100;
inline constexpr int32_t IPC_PE_GETINDEXTOTAL = 101;
inline constexpr int32_t IPC_PE_DELETEINDEX = 104;
inline constexpr int32_t IPC_PE_GETDIRTY = 107;
inline constexpr int32_t IPC_PE_SETCLEAN = 108;
inline constexpr uint64_t kCopyDataPeInsertFileW = 114;
inline constexpr uint64_t kCopyDataPeInsertFileA = 106;

}  // namespace lirobox
