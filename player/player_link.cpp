#include "player/player_link.h"

namespace lirobox {

int32_t PlayerLink::WritePlaylist() { return SendWinamp(WM_WA_IPC, 0, IPC_WRITEPLAYLIST); }

void PlayerLink::ClearPlaylist() { SendWinamp(WM_WA_IPC, 0, IPC_DELETE); }

void PlayerLink::SetPlaylistPos(int32_t position) { SendWinamp(WM_WA_IPC, position, IPC_SETPLAYLISTPOS); }

int32_t PlayerLink::GetListLength() { return SendWinamp(WM_WA_IPC, 0, IPC_GETLISTLENGTH); }

void PlayerLink::Stop() { SendWinamp(kWmCommand, WINAMP_BUTTON4, 0); }

void PlayerLink::Play() { SendWinamp(kWmCommand, WINAMP_BUTTON2, 0); }

std::string StartCommandLine(const std::string& winampExe) { return "\"" + winampExe + "\""; }

std::string AddCommandLine(const std::string& winampExe, const std::string& m3uPath) {
  return StartCommandLine(winampExe) + " /ADD \"" + m3uPath + "\"";
}

}  // namespace lirobox
