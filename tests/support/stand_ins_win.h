#pragma once
// The stand-in programs under Wine, seen from a test: where the build put
// them, the lines of the journals they write, and closing the stand-in
// player between tests.
#include <windows.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "player/winamp_messages.h"

namespace lirobox::testing {

using Lines = std::vector<std::string>;

// A path of the build tree, as the build gives it, in a form Windows opens:
// Wine shows the host's root as drive Z:.
inline std::string BuiltFile(const char* path) {
  std::string p = path;
  if (!p.empty() && p[0] == '/') {
    p = "Z:" + p;
    for (char& c : p) {
      if (c == '/') c = '\\';
    }
  }
  return p;
}

// The lines of a text, ended by LF or CR LF.
inline Lines SplitLines(const std::string& data) {
  Lines out;
  size_t start = 0;
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    if (nl == std::string::npos) nl = data.size();
    std::string line = data.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = nl + 1;
  }
  return out;
}

// The lines of a file; none when it cannot be read.
inline Lines FileLines(const std::string& path) {
  std::string data;
  if (!ReadWholeFile(path, data)) return {};
  return SplitLines(data);
}

inline HWND PlayerWindow() { return FindWindowA(kWinampWindowClass, nullptr); }

// Closes every running stand-in player and waits for its process to end;
// one that does not take WM_CLOSE within two seconds (it stopped handling
// messages) is ended by its process.
inline void CloseAllPlayers() {
  for (int i = 0; i < 10; ++i) {
    HWND w = PlayerWindow();
    if (w == nullptr) return;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(w, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored) && p != nullptr) {
      TerminateProcess(p, 1);
    }
    if (p != nullptr) {
      WaitForSingleObject(p, 10000);
      CloseHandle(p);
    }
    for (int j = 0; j < 100 && PlayerWindow() == w; ++j) Sleep(20);
  }
}

// Runs a program with a command line and waits (up to 20 s) for it to end;
// the time it took in milliseconds, or -1 when it did not start or end.
inline long RunAndWait(const std::string& exe, const std::string& commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back('\0');
  const DWORD start = GetTickCount();
  if (!CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return -1;
  }
  const bool ended = WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ended ? static_cast<long>(GetTickCount() - start) : -1;
}

// A fresh copy of the stand-in player, built at `built`, in the folder
// "Win amp" below `parent` (a blank in the path, so unquoted command lines
// would break): the program's path.
inline std::string CopyStandInPlayer(const std::string& parent, const char* built) {
  const std::string folder = parent + "Win amp\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string exe = folder + "winamp.exe";
  return CopyFileA(BuiltFile(built).c_str(), exe.c_str(), FALSE) ? exe : std::string();
}

}  // namespace lirobox::testing
