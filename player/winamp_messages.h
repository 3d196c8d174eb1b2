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
// The file the player writes its playlist to, in its own folder.
inline constexpr char kWinampPlaylistName[] = "winamp.m3u";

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

// wParam values of WM_COMMAND.
inline constexpr int32_t WINAMP_BUTTON2 = 40045;  // play
inline constexpr int32_t WINAMP_BUTTON4 = 40047;  // stop

}  // namespace lirobox
