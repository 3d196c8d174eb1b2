// The real link to the player: FindWindowA, SendMessageA and StartProcess.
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

  bool WinampRunning() override { return FindWinampWindow() != nullptr; }

  int32_t SendWinamp(uint32_t msg, int32_t wParam, int32_t lParam) override {
    HWND w = FindWinampWindow();
    if (w == nullptr) w = StartAndWait();
    if (w == nullptr) return -1;
    // wParam is sign-extended, so -1 arrives as -1 in a 64-bit build too.
    LRESULT r = SendMessageA(w, msg, static_cast<WPARAM>(static_cast<intptr_t>(wParam)),
                             static_cast<LPARAM>(lParam));
    return static_cast<int32_t>(r);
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
