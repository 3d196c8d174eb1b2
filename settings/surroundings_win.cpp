/*
 * Gathers the start-up facts into one Surroundings value: LookAround takes the program's own path,
 * the environment and a running player's window, and leaves the choice of folder to
 * ChooseWinampFolder. Paths here are ANSI, except the playlist file's, which is UTF-8. A failed
 * query gives an empty string or nullopt.
 */
#include "settings/surroundings_win.h"

#include <windows.h>

#include "base/codepage.h"
#include "base/environment.h"
#include "base/file_io.h"
#include "base/path_parts.h"
#include "player/player_link.h"
#include "player/playlist.h"
#include "player/winamp_messages.h"

namespace lirobox {

std::string ThisProgramPath() {
  for (DWORD size = MAX_PATH;; size *= 2) {
    std::string buffer(size, '\0');
    DWORD got = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (got == 0) return {};
    // A full buffer means a cut path, so the size doubles from 260 through 520 and 1040 up to
    // 66560, where the result is taken as it is.
    if (got < size || size >= 65536) {
      buffer.resize(got);
      return buffer;
    }
  }
}

std::optional<std::string> RunningPlayerExe() {
  HWND player = FindWindowA(kWinampWindowClass, nullptr);
  if (player == nullptr) return std::nullopt;
  DWORD pid = 0;
  GetWindowThreadProcessId(player, &pid);
  if (pid == 0) return std::nullopt;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::nullopt;
  std::string buffer(32768, '\0');
  // In: the buffer's capacity; out: the path's length without its terminating zero, which the
  // resize below relies on.
  DWORD size = static_cast<DWORD>(buffer.size());
  BOOL ok = QueryFullProcessImageNameA(process, 0, buffer.data(), &size);
  CloseHandle(process);
  if (!ok) return std::nullopt;
  buffer.resize(size);
  return buffer;
}

Surroundings LookAround() {
  Surroundings s;
  s.ProgramFolder = FolderOf(ThisProgramPath());
  s.CommanderPath = EnvironmentValue("commander_path").value_or("");
  // The paths are in the ANSI code page; the file layer takes UTF-8.
  s.FileExists = [](const std::string& path) { return FileExists(AnsiToUtf8(path)); };
  const std::optional<std::string> running = RunningPlayerExe();
  // Needs s.FileExists, so that must be set first.
  s.FoundWinampFolder =
      ChooseWinampFolder(running, InstallFolderCandidates(EnvironmentValue), s.FileExists);
  if (running) {
    // Asking the folder never starts a player, so the program named here
    // is not run.
    const std::string programFolder = AnsiToUtf8(FolderOf(*running));
    s.RunningPlaylistFile =
        PlayerPlaylistFile(MakeWinampLink(*running)->PlaylistFolder(programFolder)).path;
  }
  return s;
}

}  // namespace lirobox
