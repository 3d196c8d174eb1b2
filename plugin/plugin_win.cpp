#include "plugin/plugin_win.h"

#include <shlobj.h>

#include <vector>

#include "metadata/environment.h"
#include "player/start_process_win.h"

namespace lirobox {
namespace {

constexpr DWORD kBufferSize = 260;       // MAX_PATH, as the loader and the shell use it
constexpr DWORD kIniValueSize = 256;     // 255 bytes and the terminating zero
constexpr UINT kWmUserCommand = WM_USER + 51;
constexpr WPARAM kCmRereadSource = 540;

// Filled by RecordLoad inside DllMain: plain arrays, so nothing allocates
// under the loader lock.
char gPluginPath[kBufferSize];
char gCommanderPath[kBufferSize];

uint64_t Time(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// A mutable, zero-terminated copy for the Win32 calls that want char*.
std::vector<char> Mutable(const std::string& text) {
  std::vector<char> out(text.begin(), text.end());
  out.push_back('\0');
  return out;
}

}  // namespace

void RecordLoad(HINSTANCE module) {
  DWORD n = GetModuleFileNameA(module, gPluginPath, kBufferSize);
  if (n >= kBufferSize) n = kBufferSize - 1;
  gPluginPath[n] = '\0';
  n = GetEnvironmentVariableA("commander_path", gCommanderPath, kBufferSize);
  if (n >= kBufferSize) n = 0;  // too long for the buffer: taken as not set
  gCommanderPath[n] = '\0';
}

TSettings LoadSettings() {
  const std::string ini = FolderOf(gPluginPath) + "lirobox.ini";
  IniReader read = [&ini](const char* section, const char* key, const char* fallback) {
    char value[kIniValueSize];
    DWORD n = GetPrivateProfileStringA(section, key, fallback, value, kIniValueSize, ini.c_str());
    return std::string(value, n);
  };
  return MakeSettings(read, LowerAscii(gCommanderPath), EnvironmentValue("temp").value_or(""));
}

HWND FindTCWindow() { return FindWindowA("TTOTAL_CMD", nullptr); }

bool FillFindData(const std::string& path, WIN32_FIND_DATAA& findData) {
  // A wildcard would make the search report some other file.
  const std::string name = CapText(path);
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;
  HANDLE search = FindFirstFileA(name.c_str(), &findData);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

void RefreshPanel() { PostMessageA(FindTCWindow(), kWmUserCommand, kCmRereadSource, 0); }

std::string BrowseForFolder(const std::string& title) {
  std::string result = "?";
  char displayName[kBufferSize + 1] = {};
  BROWSEINFOA info{};
  info.hwndOwner = FindTCWindow();
  info.pidlRoot = nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
  if (chosen != nullptr) {
    char path[kBufferSize + 1] = {};
    // A pick that has no file-system path counts as a cancel.
    if (SHGetPathFromIDListA(chosen, path) && path[0] != '\0') result = path;
    CoTaskMemFree(chosen);
  }
  return result;
}

// ---- WindowsPlatform ----

TSettings WindowsPlatform::LoadSettings() { return lirobox::LoadSettings(); }

std::string WindowsPlatform::PluginPath() { return gPluginPath; }

bool WindowsPlatform::FillFindData(const std::string& path, FindRecord& record) {
  WIN32_FIND_DATAA data{};
  if (!lirobox::FillFindData(path, data)) return false;
  record.Attributes = data.dwFileAttributes;
  record.CreationTime = Time(data.ftCreationTime);
  record.LastAccessTime = Time(data.ftLastAccessTime);
  record.LastWriteTime = Time(data.ftLastWriteTime);
  record.SizeHigh = data.nFileSizeHigh;
  record.SizeLow = data.nFileSizeLow;
  record.Reserved0 = data.dwReserved0;
  record.Reserved1 = data.dwReserved1;
  record.AlternateName.assign(data.cAlternateFileName,
                              strnlen(data.cAlternateFileName, sizeof data.cAlternateFileName));
  return true;
}

void WindowsPlatform::ShowInformation(const std::string& text, const std::string& caption) {
  MessageBoxA(FindTCWindow(), text.c_str(), caption.c_str(), MB_ICONINFORMATION);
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
  DWORD attributes = GetFileAttributesA(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

void WindowsPlatform::RefreshPanel() { lirobox::RefreshPanel(); }

int32_t WindowsPlatform::Progress(int32_t pluginNumber, const std::string& source,
                                  const std::string& target, int32_t percent) {
  if (progress_ == nullptr) return 0;
  std::vector<char> s = Mutable(source);
  std::vector<char> t = Mutable(target);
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
