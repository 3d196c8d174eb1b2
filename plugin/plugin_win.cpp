#include "plugin/plugin_win.h"

#include <cwchar>
#include <mutex>
#include <vector>

#include "base/codepage.h"
#include "base/folder_browser_win.h"
#include "base/path_parts.h"
#include "plugin/find_data_win.h"
#include "plugin/panel_icons.h"
#include "player/start_process_win.h"

namespace lirobox {
namespace {

constexpr DWORD kBufferSize = 1024;      // the longest path the host passes, and its zero
constexpr DWORD kIniValueSize = 256;     // 255 characters and the terminating zero
// File systems keep the time of a write in steps: NTFS the last clock tick
// (about 16 ms), the Linux file systems under Wine the kernel's tick (up to
// 10 ms). 50 ms after a last write, a new write gets a later time.
constexpr uint64_t kTimeStep = 50 * 10000;  // in 100 ns units
constexpr DWORD kMaxWaitMs = 1000;
constexpr DWORD kWaitPollMs = 5;
constexpr UINT kWmUserCommand = WM_USER + 51;
constexpr WPARAM kCmRereadSource = 540;

// Filled by RecordLoad inside DllMain: plain arrays, so nothing allocates
// under the loader lock.
HINSTANCE gModule;  // the DLL, for its resources
wchar_t gPluginPath[kBufferSize];
char gCommanderPath[kBufferSize];

std::string Utf8(const wchar_t* text) { return WcharToUtf8(text); }

// A mutable, zero-terminated copy for the calls that want a non-const text.
template <class Char>
std::vector<Char> Mutable(const std::basic_string<Char>& text) {
  std::vector<Char> out(text.begin(), text.end());
  out.push_back(Char{});
  return out;
}

}  // namespace

void RecordLoad(HINSTANCE module) {
  gModule = module;
  DWORD n = GetModuleFileNameW(module, gPluginPath, kBufferSize);
  if (n >= kBufferSize) n = kBufferSize - 1;
  gPluginPath[n] = '\0';
  n = GetEnvironmentVariableA("commander_path", gCommanderPath, kBufferSize);
  if (n >= kBufferSize) n = 0;  // too long for the buffer: taken as not set
  gCommanderPath[n] = '\0';
}

HICON EntryIconHandle(EntryIcon icon, bool small) {
  int id;
  switch (icon) {
    case EntryIcon::Playing: id = 0; break;
    case EntryIcon::Paused: id = 1; break;
    case EntryIcon::Missing: id = 2; break;
    default: return nullptr;
  }
  static constexpr int kIds[] = {IDI_ENTRY_PLAYING, IDI_ENTRY_PAUSED, IDI_ENTRY_MISSING};
  // Loaded on first use by any thread; a handle is written once and kept.
  static std::mutex mutex;
  static HICON loaded[3][2] = {};
  std::lock_guard lock(mutex);
  HICON& h = loaded[id][small ? 1 : 0];
  if (h == nullptr) {
    const int cx = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    const int cy = GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
    h = static_cast<HICON>(LoadImageW(gModule, MAKEINTRESOURCEW(kIds[id]), IMAGE_ICON, cx, cy, 0));
  }
  return h;
}

TSettings LoadSettings() {
  // The file is found under any folder name; its values are read in the
  // code page, as the ini rules take them, and then given in UTF-8.
  const std::wstring ini = Utf8ToWchar(FolderOf(Utf8(gPluginPath)) + "lirobox.ini");
  IniReader read = [&ini](const char* section, const char* key, const char* fallback) {
    wchar_t value[kIniValueSize];
    DWORD n = GetPrivateProfileStringW(Utf8ToWchar(section).c_str(), Utf8ToWchar(key).c_str(),
                                       Utf8ToWchar(fallback).c_str(), value, kIniValueSize, ini.c_str());
    return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(value), n));
  };
  TSettings settings = InUtf8(MakeSettings(read, LowerAscii(gCommanderPath), ""));
  // The temporary folder is often in the user's profile, whose name the
  // code page may not hold: it is read in UTF-16.
  wchar_t temp[kBufferSize];
  const DWORD n = GetEnvironmentVariableW(L"temp", temp, kBufferSize);
  settings.TempPlaylist = TempPlaylistPath(n > 0 && n < kBufferSize ? Utf8(temp) : std::string());
  return settings;
}

HWND FindTCWindow() { return FindWindowA("TTOTAL_CMD", nullptr); }

bool FillFindData(const std::string& path, WIN32_FIND_DATAW& findData) {
  // A wildcard would make the search report some other file.
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return false;
  HANDLE search = FindFirstFileW(Utf8ToWchar(path).c_str(), &findData);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

void RefreshPanel() { PostMessageA(FindTCWindow(), kWmUserCommand, kCmRereadSource, 0); }

std::string BrowseForFolder(const std::string& title) {
  FolderChoice choice;
  choice.Owner = FindTCWindow();
  choice.Title = title;
  return ChooseFolder(choice).value_or("?");
}

// ---- WindowsPlatform ----

TSettings WindowsPlatform::LoadSettings() { return lirobox::LoadSettings(); }

std::string WindowsPlatform::PluginPath() { return Utf8(gPluginPath); }

bool WindowsPlatform::FillFindData(const std::string& path, FindRecord& record) {
  WIN32_FIND_DATAW data{};
  if (!lirobox::FillFindData(path, data)) return false;
  FromFindData(data, record);
  return true;
}

std::optional<uint64_t> WindowsPlatform::FileWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Utf8ToWchar(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return FileTimeValue(data.ftLastWriteTime);
}

void WindowsPlatform::WaitPast(uint64_t time) {
  for (DWORD waited = 0; waited < kMaxWaitMs; waited += kWaitPollMs) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    if (FileTimeValue(now) > time + kTimeStep) return;
    Sleep(kWaitPollMs);
  }
}

void WindowsPlatform::ShowInformation(const std::string& text, const std::string& caption) {
  MessageBoxW(FindTCWindow(), Utf8ToWchar(text).c_str(), Utf8ToWchar(caption).c_str(), MB_ICONINFORMATION);
}

void WindowsPlatform::StartProgram(const std::string& application, const std::string& commandLine) {
  if (application.empty()) return;
  // The program runs on its own; no handle is kept.
  HANDLE process = StartProcess(application, commandLine, CREATE_DEFAULT_ERROR_MODE);
  if (process != nullptr) CloseHandle(process);
}

std::string WindowsPlatform::BrowseForFolder(const std::string& title) {
  return lirobox::BrowseForFolder(title);
}

bool WindowsPlatform::CopyFileOver(const std::string& from, const std::string& to) {
  // Windows refuses to copy over a read-only file; Wine run by root would
  // not, so the rule is kept here as well.
  const std::wstring target = Utf8ToWchar(to);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return CopyFileW(Utf8ToWchar(from).c_str(), target.c_str(), FALSE) != 0;
}

void WindowsPlatform::RefreshPanel() { lirobox::RefreshPanel(); }

int32_t WindowsPlatform::Progress(int32_t pluginNumber, const std::string& source,
                                  const std::string& target, int32_t percent) {
  if (progressW_ != nullptr) {
    std::vector<wchar_t> s = Mutable(Utf8ToWchar(source));
    std::vector<wchar_t> t = Mutable(Utf8ToWchar(target));
    return progressW_(pluginNumber, s.data(), t.data(), percent);
  }
  if (progress_ == nullptr) return 0;
  std::vector<char> s = Mutable(Utf8ToAnsi(source));
  std::vector<char> t = Mutable(Utf8ToAnsi(target));
  return progress_(pluginNumber, s.data(), t.data(), percent);
}

PlayerLink& WindowsPlatform::Player(const std::string& winampExe) {
  if (!player_ || playerExe_ != winampExe) {
    player_ = MakeWinampLink(winampExe);
    playerExe_ = winampExe;
  }
  return *player_;
}

}  // namespace lirobox
