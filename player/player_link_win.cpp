// The real link to the player: FindWindowA, SendMessageTimeoutW and StartProcess
// (CreateProcessW: the player program and the "/ADD" playlist are UTF-8
// paths, so any name reaches the player); ReadProcessMemory for the texts
// the player answers with.
#include <windows.h>

#include "base/utf.h"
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

// Whether two paths name the same file: the same volume and file index.
bool SameFile(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  auto info = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& out) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileInformationByHandle(h, &out);
    CloseHandle(h);
    return ok != 0;
  };
  if (!info(a, ia) || !info(b, ib)) return lstrcmpiW(a.c_str(), b.c_str()) == 0;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

class WinampLink final : public PlayerLink {
 public:
  WinampLink(std::string exe, WinampLinkOptions options)
      : exe_(std::move(exe)), options_(options) {
    BeginCall();
  }

  void BeginCall() override {
    deadline_ = GetTickCount64() + options_.callBudgetMs;
    playlistWindow_ = nullptr;
  }

  bool PlayerWindowFound() override { return FindWinampWindow() != nullptr; }

  int32_t SendStartingPlayer(uint32_t msg, int32_t wParam, int32_t lParam) override {
    if (NotAnswering()) return -1;
    HWND w = FindWinampWindow();
    if (w == nullptr) w = StartAndWait();
    if (w == nullptr) return -1;
    // wParam is sign-extended, so -1 arrives as -1 in a 64-bit build too.
    std::optional<LRESULT> r = Deliver(w, msg, static_cast<WPARAM>(static_cast<intptr_t>(wParam)),
                                       static_cast<LPARAM>(lParam));
    return r ? static_cast<int32_t>(*r) : -1;
  }

  std::optional<int64_t> Send(PlayerWindow to, uint32_t msg, uint64_t wParam,
                              int64_t lParam) override {
    HWND w = Window(to);
    if (w == nullptr) return std::nullopt;
    std::optional<LRESULT> r = Deliver(w, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    if (!r) return std::nullopt;
    return static_cast<int64_t>(*r);
  }

  std::optional<int64_t> SendCopyData(PlayerWindow to, uint64_t id, const void* data,
                                      size_t bytes) override {
    HWND w = Window(to);
    if (w == nullptr || bytes > MAXDWORD) return std::nullopt;
    COPYDATASTRUCT cds{};
    cds.dwData = static_cast<ULONG_PTR>(id);
    cds.cbData = static_cast<DWORD>(bytes);
    cds.lpData = const_cast<void*>(data);
    std::optional<LRESULT> r = Deliver(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    if (!r) return std::nullopt;
    return static_cast<int64_t>(*r);
  }

  uint64_t SendIpcIfRunning(int32_t command) override {
    HWND w = FindWinampWindow();
    if (w == nullptr || NotAnswering()) return 0;
    const std::optional<LRESULT> r = Deliver(w, WM_WA_IPC, 0, static_cast<LPARAM>(command));
    if (!r) return 0;
    uint64_t answer = static_cast<uint64_t>(static_cast<uintptr_t>(*r));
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

  bool ProgramRunsThePlayer() override {
    const std::wstring exe = Utf8ToWchar(exe_);
    if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    HWND w = FindWinampWindow();
    DWORD pid = 0;
    if (w == nullptr || GetWindowThreadProcessId(w, &pid) == 0 || pid == 0) return true;
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (p == nullptr) return true;
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    const BOOL known = QueryFullProcessImageNameW(p, 0, image.data(), &size);
    CloseHandle(p);
    if (!known) return true;
    image.resize(size);
    return SameFile(image, exe);
  }

  void AddToPlaylist(const std::string& m3uPath) override {
    if (NotAnswering()) return;
    HANDLE p = StartProcess(exe_, AddCommandLine(exe_, m3uPath), 0, SW_SHOWNORMAL);
    if (p == nullptr) return;
    // The caller reads the player's list next: give the player the time to
    // read the file.
    WaitForSingleObject(p, Limit(options_.addWaitMs));
    CloseHandle(p);
  }

 private:
  // What is left of the call's budget, at most `ms`.
  DWORD Limit(uint32_t ms) const {
    const uint64_t now = GetTickCount64();
    const uint64_t left = now >= deadline_ ? 0 : deadline_ - now;
    return static_cast<DWORD>(left < ms ? left : ms);
  }

  HWND Window(PlayerWindow to) {
    if (NotAnswering()) return nullptr;
    HWND main = FindWinampWindow();
    if (main == nullptr || to == PlayerWindow::Main) return main;
    if (playlistWindow_ == nullptr || !IsWindow(playlistWindow_)) {
      std::optional<LRESULT> pe = Deliver(main, WM_WA_IPC, IPC_GETWND_PE, IPC_GETWND);
      playlistWindow_ = pe ? reinterpret_cast<HWND>(*pe) : nullptr;
    }
    return playlistWindow_;
  }

  // Sends with a time limit; nullopt (and the link marked not answering)
  // when the answer does not come in time. A finishing step waits for the
  // rest of the budget, also for a player that seems hung.
  std::optional<LRESULT> Deliver(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (NotAnswering()) return std::nullopt;
    const DWORD limit = Limit(Finishing() ? options_.callBudgetMs : options_.messageWaitMs);
    const UINT flags = Finishing() ? SMTO_NORMAL : (SMTO_NORMAL | SMTO_ABORTIFHUNG);
    DWORD_PTR result = 0;
    if (limit == 0 || SendMessageTimeoutW(w, msg, wParam, lParam, flags, limit, &result) == 0) {
      MarkNotAnswering();
      return std::nullopt;
    }
    return static_cast<LRESULT>(result);
  }

  // Starts the player and waits, bounded, for its main window. Stops waiting
  // early when the started process has ended.
  HWND StartAndWait() {
    HANDLE p = StartProcess(exe_, StartCommandLine(exe_), 0, SW_SHOW);
    if (p == nullptr) return FindWinampWindow();
    HWND w = nullptr;
    DWORD waited = 0;
    const DWORD limit = Limit(options_.startWaitMs);
    for (;;) {
      w = FindWinampWindow();
      if (w != nullptr || waited >= limit) break;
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
  uint64_t deadline_ = 0;
  HWND playlistWindow_ = nullptr;  // asked once per call
};

}  // namespace

std::unique_ptr<PlayerLink> MakeWinampLink(const std::string& winampExe, WinampLinkOptions options) {
  return std::make_unique<WinampLink>(winampExe, options);
}

}  // namespace lirobox
