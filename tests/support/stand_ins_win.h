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

}  // namespace lirobox::testing
