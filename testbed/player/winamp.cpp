// winamp.exe: a stand-in for the media player, for tests and the demo; never
// shipped. It behaves as the plugin relies on and records what it is asked.
//
// - One top-level window of class "Winamp v1.x" with a list box that shows
//   the playlist ("> " marks the current entry).
// - Its playlist folder, by the mode it runs in (see below): its program
//   folder, or a folder elsewhere as a current player keeps it in the
//   user's profile.
// - An in-memory playlist of Unicode names, loaded at start from the
//   playlist folder (winamp.m3u8 when it is not older than winamp.m3u, else
//   winamp.m3u; the "old" mode reads winamp.m3u only; read with the plugin's
//   own M3U rules; entries with an empty path are skipped) and written there
//   on IPC_WRITEPLAYLIST as "#EXTM3U", then "#EXTINF:<secs>,<title>" and the
//   path per entry, CR LF: winamp.m3u in the ANSI code page, with '?' for
//   each character the code page lacks, then (not in the "old" mode)
//   winamp.m3u8 in UTF-8 with a byte-order mark. secs is what the loaded
//   information line said, else -1; title likewise, else the file name
//   without its extension.
// - Modes: the environment variable LIROBOX_WINAMP_MODE, else the first line
//   of the file "mode.txt" beside the program (UTF-8), says
//     program           (also when neither is there) the playlist folder is
//                       the program folder; 335, 337 and 338 name it
//     profile <folder>  the playlist folder is <folder> (made when missing;
//                       "profile" alone: the folder "profile" beside the
//                       program); 335, 337 and 338 name it
//     old               the playlist folder is the program folder; 335, 337
//                       and 338 are unknown (answer 0), only winamp.m3u is
//                       written
// - Messages (WM_USER, 1024, with the command in lParam):
//     120 write the playlist files, result the current position (0-based; 0
//         for an empty playlist)
//     101 empty the playlist; the current position becomes 0
//     121 the current position becomes (int32)wParam when that names an
//         entry; other values are journaled and ignored
//     124 result the number of entries
//     338 the address of the playlist folder in UTF-16, 337 the same in
//         the ANSI code page, 335 (its settings folder) the same as 337;
//         the folder without a final backslash, as the player gives it
//     any other command: journaled, result 0
//   WM_COMMAND 40045 play, 40047 stop (any id is journaled).
// - "winamp.exe /ADD <m3u>" (the path quoted or not) hands the path to a
//   running instance with WM_COPYDATA and ends, or becomes the instance and
//   appends the file's entries itself: a ".m3u8" file as UTF-8, any other as
//   ANSI. The command line is taken in Unicode (GetCommandLineW). A start
//   without /ADD while an instance runs just ends. The instance ends on
//   WM_CLOSE.
// - A start delay: the environment variable LIROBOX_WINAMP_START_DELAY or
//   the file "startdelay.txt" beside the program gives milliseconds to wait
//   before the window exists (0 to 60000).
//
// Journal: every command line and every message handled is appended to
// "journal.txt" beside the program, one line each, UTF-8, CR LF, in this form:
//
//   cmdline <GetCommandLineW() exactly>     each start, forwarding ones too
//   show <n>|default                         the show command the starter asked for
//   ipc 120 -> <position>
//   ipc 101
//   ipc 121 wparam=<signed value>
//   ipc 124 -> <length>
//   ipc 338 -> <folder>                      also 337 and 335 (not in the "old" mode)
//   ipc <n> wparam=<signed value> -> 0       any other command
//   command <id>                             WM_COMMAND from a menu or a sender
//   copydata /ADD <path>                     a forwarded /ADD
//   close                                    WM_CLOSE
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/environment.h"
#include "player/playlist.h"
#include "player/winamp_messages.h"

namespace lirobox {
namespace {

// dwData of the WM_COPYDATA that carries a forwarded /ADD path.
constexpr ULONG_PTR kCopyDataAdd = 0x41444400;  // "ADD"
constexpr char kInstanceMutex[] = "Lirobox.StandIn.Winamp";
constexpr DWORD kForwardWaitMs = 30000;
constexpr DWORD kMaxStartDelayMs = 60000;

struct Track {
  std::string path;
  int secs = -1;
  std::string title;
};

enum class Mode { Program, Profile, Old };

struct Player {
  std::string folder;          // the program's, UTF-8, ends with a backslash
  Mode mode = Mode::Program;
  std::string playlistFolder;  // UTF-8, ends with a backslash
  // The answers to 338 and to 337/335: the player's own memory, kept for
  // its whole run.
  std::wstring folderWide;
  std::string folderAnsi;
  std::vector<Track> playlist;
  int32_t position = 0;
  bool playing = false;
  HWND list = nullptr;
} g;

std::wstring Wide(const std::string& utf8) { return Utf8ToWchar(utf8); }
std::string Utf8(const std::wstring& wide) { return WcharToUtf8(wide); }

void Journal(const std::string& text) {
  std::string line = text + "\r\n";
  HANDLE h = CreateFileW(Wide(g.folder + "journal.txt").c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
}

std::string TitleOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

Track MakeTrack(const std::string& path, const std::string& info) {
  Track t;
  t.path = path;
  t.title = TitleOf(path);
  if (!info.empty()) {
    std::string rest = info.substr(kInfoPrefix.size());
    size_t comma = rest.find(',');
    t.secs = std::atoi(rest.substr(0, comma).c_str());
    if (comma != std::string::npos) t.title = rest.substr(comma + 1);
  }
  return t;
}

void ShowPlaylist() {
  if (g.list == nullptr) return;
  SendMessageA(g.list, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < g.playlist.size(); ++i) {
    std::wstring text = Wide((static_cast<int32_t>(i) == g.position ? "> " : "  ") + g.playlist[i].path);
    SendMessageW(g.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

bool IsUtf8Playlist(const std::string& path) {
  return path.size() >= 5 && _stricmp(path.c_str() + path.size() - 5, ".m3u8") == 0;
}

// Appends the entries of an M3U file, read by the plugin's rules.
void AddFile(const std::string& path, PlaylistText text) {
  PlaylistReader in;
  std::string line;
  if (!in.Open(path, text) || !in.ReadLine(line)) return;
  while (!in.AtEnd()) {
    std::string entry, info;
    if (!in.ReadEntry(entry, info)) break;
    if (!entry.empty()) g.playlist.push_back(MakeTrack(entry, info));
  }
  ShowPlaylist();
}

void AddFile(const std::string& path) {
  AddFile(path, IsUtf8Playlist(path) ? PlaylistText::Utf8 : PlaylistText::Ansi);
}

// The ANSI file first, so the UTF-8 one is never the older of the two.
void WritePlaylistFiles() {
  std::string out = "#EXTM3U\r\n";
  for (const Track& t : g.playlist) {
    out += "#EXTINF:" + std::to_string(t.secs) + "," + t.title + "\r\n";
    out += t.path + "\r\n";
  }
  WriteWholeFile(g.playlistFolder + kWinampPlaylistName, Utf8ToAnsi(out));
  if (g.mode != Mode::Old) {
    WriteWholeFile(g.playlistFolder + kWinampPlaylistUtf8Name, "\xEF\xBB\xBF" + out);
  }
}

// The answer to a folder question, or nullopt when this mode does not know it.
std::optional<LRESULT> FolderAnswer(int32_t command) {
  if (g.mode == Mode::Old) return std::nullopt;
  if (command == IPC_GETM3UDIRECTORYW) return reinterpret_cast<LRESULT>(g.folderWide.c_str());
  if (command == IPC_GETM3UDIRECTORY || command == IPC_GETINIDIRECTORY) {
    return reinterpret_cast<LRESULT>(g.folderAnsi.c_str());
  }
  return std::nullopt;
}

LRESULT OnIpc(WPARAM wParam, LPARAM lParam) {
  const int32_t command = static_cast<int32_t>(lParam);
  const int32_t arg = static_cast<int32_t>(wParam);
  const int32_t length = static_cast<int32_t>(g.playlist.size());
  switch (command) {
    case IPC_WRITEPLAYLIST:
      WritePlaylistFiles();
      Journal("ipc 120 -> " + std::to_string(g.position));
      return g.position;
    case IPC_DELETE:
      g.playlist.clear();
      g.position = 0;
      g.playing = false;
      ShowPlaylist();
      Journal("ipc 101");
      return 0;
    case IPC_SETPLAYLISTPOS:
      if (arg >= 0 && arg < length) g.position = arg;
      ShowPlaylist();
      Journal("ipc 121 wparam=" + std::to_string(arg));
      return 0;
    case IPC_GETLISTLENGTH:
      Journal("ipc 124 -> " + std::to_string(length));
      return length;
    default:
      if (std::optional<LRESULT> folder = FolderAnswer(command)) {
        Journal("ipc " + std::to_string(command) + " -> " +
                (command == IPC_GETM3UDIRECTORYW ? Utf8(g.folderWide) : AnsiToUtf8(g.folderAnsi)));
        return *folder;
      }
      Journal("ipc " + std::to_string(command) + " wparam=" + std::to_string(arg) + " -> 0");
      return 0;
  }
}

LRESULT CALLBACK WindowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      g.list = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                               0, 0, 0, 0, w, nullptr, nullptr, nullptr);
      ShowPlaylist();
      return 0;
    case WM_SIZE:
      if (g.list) MoveWindow(g.list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_COMMAND:
      if (lParam != 0) break;  // a notification from the list box
      Journal("command " + std::to_string(LOWORD(wParam)));
      if (LOWORD(wParam) == WINAMP_BUTTON2) g.playing = true;
      if (LOWORD(wParam) == WINAMP_BUTTON4) g.playing = false;
      return 0;
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (cds == nullptr || cds->dwData != kCopyDataAdd) return FALSE;
      std::string path(static_cast<const char*>(cds->lpData), cds->cbData);
      if (size_t nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
      Journal("copydata /ADD " + path);
      AddFile(path);
      return TRUE;
    }
    case WM_CLOSE:
      Journal("close");
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      if (msg == WM_WA_IPC) return OnIpc(wParam, lParam);
  }
  return DefWindowProcA(w, msg, wParam, lParam);
}

// The path after "/ADD" on the command line, or empty.
std::string AddArgument(const std::string& commandLine) {
  size_t i = 0;
  if (!commandLine.empty() && commandLine[0] == '"') {
    i = commandLine.find('"', 1);
    i = i == std::string::npos ? commandLine.size() : i + 1;
  } else {
    i = commandLine.find(' ');
    if (i == std::string::npos) i = commandLine.size();
  }
  while (i < commandLine.size() && commandLine[i] == ' ') ++i;
  if (commandLine.size() - i < 4 || _strnicmp(commandLine.c_str() + i, "/ADD", 4) != 0) return "";
  i += 4;
  if (i < commandLine.size() && commandLine[i] != ' ') return "";
  while (i < commandLine.size() && commandLine[i] == ' ') ++i;
  std::string path = commandLine.substr(i);
  if (!path.empty() && path[0] == '"') {
    size_t close = path.find('"', 1);
    return path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  while (!path.empty() && path.back() == ' ') path.pop_back();
  return path;
}

DWORD StartDelayMs() {
  std::string text = EnvironmentValue("LIROBOX_WINAMP_START_DELAY").value_or("");
  if (text.empty() && !ReadWholeFile(g.folder + "startdelay.txt", text)) return 0;
  long ms = std::atol(text.c_str());
  if (ms < 0) return 0;
  return ms > static_cast<long>(kMaxStartDelayMs) ? kMaxStartDelayMs : static_cast<DWORD>(ms);
}

// The mode and the playlist folder, from LIROBOX_WINAMP_MODE or mode.txt.
void ChooseMode() {
  std::string text;
  if (std::optional<std::string> value = EnvironmentValue("LIROBOX_WINAMP_MODE")) {
    text = AnsiToUtf8(*value);
  } else if (ReadWholeFile(g.folder + "mode.txt", text)) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    text.resize(std::min(text.size(), text.find_first_of("\r\n")));
  }
  g.mode = Mode::Program;
  g.playlistFolder = g.folder;
  if (text == "old") {
    g.mode = Mode::Old;
  } else if (text == "profile" || text.starts_with("profile ")) {
    g.mode = Mode::Profile;
    std::string folder = text.size() > 8 ? text.substr(8) : g.folder + "profile";
    if (folder.back() != '\\') folder += '\\';
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    g.playlistFolder = folder;
  }
  // The player names the folder without its final backslash.
  const std::string answer = g.playlistFolder.substr(0, g.playlistFolder.size() - 1);
  g.folderWide = Wide(answer);
  g.folderAnsi = Utf8ToAnsi(answer);
}

HWND FindInstance() { return FindWindowA(kWinampWindowClass, nullptr); }

// Another instance is running or starting: hand it the path and end.
void Forward(const std::string& addPath) {
  HWND w = FindInstance();
  for (DWORD waited = 0; w == nullptr && waited < kForwardWaitMs; waited += 50) {
    Sleep(50);
    w = FindInstance();
  }
  if (w == nullptr || addPath.empty()) return;
  COPYDATASTRUCT cds{};
  cds.dwData = kCopyDataAdd;
  cds.cbData = static_cast<DWORD>(addPath.size() + 1);
  cds.lpData = const_cast<char*>(addPath.c_str());
  SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

int Run(HINSTANCE instance, int show) {
  std::wstring module(32768, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  g.folder = Utf8(module);
  g.folder.resize(g.folder.find_last_of('\\') + 1);

  const std::string commandLine = Utf8(GetCommandLineW());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  Journal("cmdline " + commandLine);
  Journal((si.dwFlags & STARTF_USESHOWWINDOW) ? "show " + std::to_string(si.wShowWindow)
                                              : std::string("show default"));
  const std::string addPath = AddArgument(commandLine);

  // The mutex, not the window, decides who is the instance: the window of a
  // slow-starting instance does not exist yet.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutex);
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    Forward(addPath);
    CloseHandle(mutex);
    return 0;
  }

  Sleep(StartDelayMs());
  ChooseMode();
  if (g.mode == Mode::Old) {
    AddFile(g.playlistFolder + kWinampPlaylistName, PlaylistText::Ansi);
  } else {
    const PlayerPlaylist start = PlayerPlaylistFile(g.playlistFolder);
    AddFile(start.path, start.TextForm());
  }
  if (!addPath.empty()) AddFile(addPath);

  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWinampWindowClass;
  if (!RegisterClassA(&wc)) return 1;
  HWND w = CreateWindowExA(0, kWinampWindowClass, "Winamp stand-in", WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, nullptr, nullptr, instance,
                           nullptr);
  if (w == nullptr) return 1;
  ShowWindow(w, show);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (mutex != nullptr) CloseHandle(mutex);
  return 0;
}

}  // namespace
}  // namespace lirobox

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  return lirobox::Run(instance, show);
}
