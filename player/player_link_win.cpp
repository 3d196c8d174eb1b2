// The real link to the player: FindWindowA, SendMessageA and StartProcess
// (CreateProcessW: the player program and the "/ADD" playlist are UTF-8
// paths, so any name reaches the player); ReadProcessMemory for the texts
// the player answers with.
#include <windows.h>

#include "player/player_link.h"
#include "player/start_process_win.h"

namespace lirobox {
namespace {

constexpr DWORD kPollMs = 50;

HWND FindWinampWindow() {
  HWND w = FindWindowA(kWinampWindowClass, nullptr);
  // A handle of -1 counts as no window, like 0.
  if (w == nullptr || w == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return nullptr;
  return w;
}

class WinampLink final : public PlayerLink {
 public:
  WinampLink(std::string exe, WinampLinkOptions options)
      : exe_(std::move(exe)), options_(options) {}

  bool PlayerWindowFound() override { return FindWinampWindow() != nullptr; }

  int32_t SendStartingPlayer(uint32_t msg, int32_t wParam, int32_t lParam) override {
    HWND w = FindWinampWindow();
    if (w == nullptr) w = StartAndWait();
    if (w == nullptr) return -1;
    // wParam is sign-extended, so -1 arrives as -1 in a 64-bit build too.
    LRESULT r = SendMessageA(w, msg, static_cast<WPARAM>(static_cast<intptr_t>(wParam)),
                             static_cast<LPARAM>(lParam));
    return static_cast<int32_t>(r);
  }

  uint64_t SendIpcIfRunning(int32_t command) override {
    HWND w = FindWinampWindow();
    if (w == nullptr) return 0;
    const LRESULT r = SendMessageA(w, WM_WA_IPC, 0, static_cast<LPARAM>(command));
    uint64_t answer = static_cast<uint64_t>(static_cast<uintptr_t>(r));
    // A 32-bit player's answer reaches a 64-bit caller sign-extended; no
    // 64-bit process has an address with all upper 32 bits set.
    if ((answer >> 32) == 0xFFFFFFFFu) answer &= 0xFFFFFFFFu;
    return answer;
  }

  bool ReadPlayerMemory(uint64_t address, void* buffer, size_t n) override {
    if (address > UINTPTR_MAX - n) return false;
    HWND w = FindWinampWindow();
    if (w == nullptr) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == 0) return false;
    HANDLE p = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    if (p == nullptr) return false;
    SIZE_T got = 0;
    const BOOL ok = ReadProcessMemory(p, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                                      buffer, n, &got);
    CloseHandle(p);
    return ok && got == n;
  }

  void AddToPlaylist(const std::string& m3uPath) override {
    HANDLE p = StartProcess(exe_, AddCommandLine(exe_, m3uPath), 0, SW_SHOWNORMAL);
    if (p == nullptr) return;
    // The caller deletes the file next: give the player the time to read it.
    WaitForSingleObject(p, options_.addWaitMs);
    CloseHandle(p);
  }

 private:
  // Starts the player and waits, bounded, for its main window. Stops waiting
  // early when the started process has ended.
  HWND StartAndWait() {
    HANDLE p = StartProcess(exe_, StartCommandLine(exe_), 0, SW_SHOW);
    if (p == nullptr) return FindWinampWindow();
    HWND w = nullptr;
    DWORD waited = 0;
    for (;;) {
      w = FindWinampWindow();
      if (w != nullptr || waited >= options_.startWaitMs) break;
      if (WaitForSingleObject(p, kPollMs) == WAIT_OBJECT_0) {
        w = FindWinampWindow();
        break;
      }
      waited += kPollMs;
    }
    CloseHandle(p);
    return w;
  }

  std::string exe_;
  WinampLinkOptions options_;
};

}  // namespace

std::unique_ptr<PlayerLink> MakeWinampLink(const std::string& winampExe, WinampLinkOptions options) {
  return std::make_unique<WinampLink>(winampExe, options);
}

}  // namespace lirobox
