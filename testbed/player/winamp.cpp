// winamp.exe: a stand-in for the media player, for tests and the demo; never
// shipped. It behaves as the plugin relies on and records what it is asked.
//
// - One top-level window of class "Winamp v1.x" with a list box that shows
//   the playlist ("> " marks the current entry), and (not in the "old" and
//   "classic" modes) a hidden top-level playlist window of class
//   "Winamp PE" of the same thread.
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
//     classic           as "program", but a player from before the playlist
//                       window: 260 answers 0, WM_COPYDATA 1100 answers
//                       FALSE and adds nothing
//     old               the playlist folder is the program folder; 335, 337
//                       and 338 are unknown (answer 0), only winamp.m3u is
//                       written; 260 and 1100 as in "classic"
// - Main window messages (WM_USER, 1024, with the command in lParam):
//     0   result the version, 0x5666
//     120 write the playlist files, result the current position (0-based; 0
//         for an empty playlist)
//     101 empty the playlist; the current position becomes 0
//     104 result 1 when playing, 3 when paused, 0 when stopped
//     121 the current position becomes (int32)wParam when that names an
//         entry; other values are journaled and ignored
//     124 result the number of entries
//     125 result the current position
//     247 with wParam 0: "reads the titles again" (only journaled), result 0
//     260 with wParam 1: the playlist window's handle (0 in "old" and
//         "classic"); other wParam values: 0
//     338 the address of the playlist folder in UTF-16, 337 the same in
//         the ANSI code page, 335 (its settings folder) the same as 337;
//         the folder without a final backslash, as the player gives it
//     any other command: journaled, result 0
//   WM_COPYDATA dwData 1100: a zero-terminated UTF-16 path (any length) is
//   appended as one entry, result TRUE (FALSE in "old" and "classic").
//   WM_COMMAND 40045 play, 40046 pause (again: play on), 40047 stop (any id
//   is journaled).
// - Playlist window messages (WM_USER, 1024, the command in wParam, its
//   argument in lParam):
//     100 result the current index
//     101 result the number of entries
//     104 delete the entry at index lParam (other values: ignored); the
//         current song is kept: an entry before it moves the current index
//         down by one; when the current entry itself goes, the index stays
//         the same number, clamped to the new last entry (0 when empty)
//     107 result 1 when the playlist changed (any add, insert, delete,
//         clear, or load of a file at start) since the last 108, else 0
//     108 clear that mark
//     any other command: journaled, result 0
//   WM_COPYDATA dwData 114, data { wchar_t file[260]; int index; }, or 106,
//   data { char file[260]; int index; } (ANSI code page): insert the file at
//   index (past the end or negative: append), result TRUE; an insert at or
//   before the current entry moves the current index up by one, so the
//   current song is kept.
// - "winamp.exe /ADD <m3u>" (the path quoted or not) hands the path to a
//   running instance with WM_COPYDATA and ends, or becomes the instance and
//   appends the file's entries itself: a ".m3u8" file as UTF-8, any other as
//   ANSI. The command line is taken in Unicode (GetCommandLineW). A start
//   without /ADD while an instance runs just ends. The instance ends on
//   WM_CLOSE.
// - Options, read at start, each from an environment variable, else (when
//   that is unset or empty) from the first line of a file beside the
//   program; times in milliseconds, a value that is no number counts as
//   unset:
//     LIROBOX_WINAMP_START_DELAY    startdelay.txt    wait before the window
//                                                     exists (0 to 60000)
//     LIROBOX_WINAMP_HANG_AFTER     hangafter.txt     N: after N counted
//         messages (every WM_USER and WM_COPYDATA to either window and every
//         WM_COMMAND from a sender, from the first of this instance) the
//         window thread stops: the N+1-th is left waiting while it sleeps,
//         then handled; it hangs once. Absent or negative: never.
//     LIROBOX_WINAMP_HANG_MS        hangms.txt        how long it sleeps then;
//                                                     absent: for good
//     LIROBOX_WINAMP_MESSAGE_DELAY  messagedelay.txt  each counted message
//                                                     waits this long before it
//                                                     is handled (0 to 60000)
//     LIROBOX_WINAMP_M3U8_FIRST     m3u8first.txt     120 writes winamp.m3u8
//         first, waits this long (0 to 60000), then writes winamp.m3u
//     LIROBOX_WINAMP_ADD_DELAY      adddelay.txt      a forwarding "/ADD"
//                                                     start waits this long
//                                                     before it hands over
//                                                     (0 to 60000)
//     LIROBOX_WINAMP_ADD_IGNORED    addignored.txt    "1": a forwarded "/ADD"
//                                                     is journaled, nothing added
//     LIROBOX_WINAMP_WRITE_FAILS    writefails.txt    "1": 120 answers the
//                                                     position, writes no file
//
// Journal: every command line and every message handled is appended to
// "journal.txt" beside the program, one line each, UTF-8, CR LF, in this form:
//
//   cmdline <GetCommandLineW() exactly>     each start, forwarding ones too
//   show <n>|default                         the show command the starter asked for
//   ipc 0 -> <version>                       in decimal: 22118
//   ipc 120 -> <position>
//   ipc 101
//   ipc 104 -> <0|1>
//   ipc 121 wparam=<signed value>
//   ipc 124 -> <length>
//   ipc 125 -> <position>
//   ipc 247
//   ipc 260 wparam=<signed value> -> <0|1>   1 when a handle was answered
//   ipc 338 -> <folder>                      also 337 and 335 (not in the "old" mode)
//   ipc <n> wparam=<signed value> -> 0       any other command
//   command <id>                             WM_COMMAND from a menu or a sender
//   copydata /ADD <path>                     a forwarded /ADD
//   copydata 1100 <path>                     an appended file
//   copydata 1100 unknown <path>             the same in "old" and "classic"
//   copydata <dwData> unknown                any other WM_COPYDATA to the main window
//   pe 100 -> <index>
//   pe 101 -> <length>
//   pe 104 <signed index>
//   pe 107 -> <0|1>
//   pe 108
//   pe <n> lparam=<signed value> -> 0        any other command to the playlist window
//   copydata pe 114 <signed index> <path>    the index as sent
//   copydata pe 106 <signed index> <path>
//   copydata pe <dwData> unknown             any other WM_COPYDATA (or too short)
//   hang                                     the thread stops (LIROBOX_WINAMP_HANG_AFTER)
//   resume                                   and goes on (LIROBOX_WINAMP_HANG_MS)
//   close                                    WM_CLOSE
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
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
constexpr DWORD kMaxDelayMs = 60000;
constexpr char kPlaylistWindowClass[] = "Winamp PE";
constexpr LRESULT kVersion = 0x5666;

struct Track {
  std::string path;
  int secs = -1;
  std::string title;
};

enum class Mode { Program, Profile, Classic, Old };

// The fault options (see the top of this file).
struct Options {
  DWORD startDelayMs = 0;
  long long hangAfter = -1;            // negative: never
  std::optional<DWORD> hangMs;         // nullopt: for good
  DWORD messageDelayMs = 0;
  std::optional<DWORD> m3u8FirstMs;    // nullopt: winamp.m3u first
  DWORD addDelayMs = 0;
  bool addIgnored = false;
  bool writeFails = false;
};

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
  bool paused = false;   // while playing
  bool changed = false;  // since the last IPC_PE_SETCLEAN
  HWND list = nullptr;
  HWND playlistWindow = nullptr;
  Options options;
  long long counted = 0;  // messages counted for the hang
  bool hung = false;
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
  g.changed = true;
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

// Puts one file in at index (past the end or negative: appends it),
// keeping the current song.
void InsertEntry(const std::string& path, int32_t index) {
  const int32_t length = static_cast<int32_t>(g.playlist.size());
  if (index < 0 || index > length) index = length;
  g.playlist.insert(g.playlist.begin() + index, MakeTrack(path, ""));
  if (length > 0 && index <= g.position) ++g.position;
  g.changed = true;
  ShowPlaylist();
}

// Deletes the entry at index, keeping the current song where it stays.
void DeleteEntry(int32_t index) {
  const int32_t length = static_cast<int32_t>(g.playlist.size());
  if (index < 0 || index >= length) return;
  g.playlist.erase(g.playlist.begin() + index);
  if (index < g.position) {
    --g.position;
  } else if (index == g.position) {
    g.position = std::max(0, std::min(g.position, length - 2));
  }
  g.changed = true;
  ShowPlaylist();
}

// The ANSI file first, so the UTF-8 one is never the older of the two;
// LIROBOX_WINAMP_M3U8_FIRST turns the order round, with a gap.
void WritePlaylistFiles() {
  if (g.options.writeFails) return;
  std::string out = "#EXTM3U\r\n";
  for (const Track& t : g.playlist) {
    out += "#EXTINF:" + std::to_string(t.secs) + "," + t.title + "\r\n";
    out += t.path + "\r\n";
  }
  const bool utf8 = g.mode != Mode::Old;
  const bool utf8First = utf8 && g.options.m3u8FirstMs.has_value();
  if (utf8First) {
    WriteWholeFile(g.playlistFolder + kWinampPlaylistUtf8Name, "\xEF\xBB\xBF" + out);
    Sleep(*g.options.m3u8FirstMs);
  }
  WriteWholeFile(g.playlistFolder + kWinampPlaylistName, Utf8ToAnsi(out));
  if (utf8 && !utf8First) {
    WriteWholeFile(g.playlistFolder + kWinampPlaylistUtf8Name, "\xEF\xBB\xBF" + out);
  }
}

// Players before the playlist window ("old", "classic") lack it and 1100.
bool HasPlaylistWindow() { return g.mode != Mode::Old && g.mode != Mode::Classic; }

// Every counted message passes here before it is handled: the hang after
// N of them, and the delay of each.
void CountMessage() {
  ++g.counted;
  if (g.options.hangAfter >= 0 && !g.hung && g.counted > g.options.hangAfter) {
    g.hung = true;
    Journal("hang");
    if (!g.options.hangMs) {
      for (;;) Sleep(1000);  // until the process is killed
    }
    Sleep(*g.options.hangMs);
    Journal("resume");
  }
  if (g.options.messageDelayMs > 0) Sleep(g.options.messageDelayMs);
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
    case IPC_GETVERSION:
      Journal("ipc 0 -> " + std::to_string(kVersion));
      return kVersion;
    case IPC_ISPLAYING: {
      const int state = !g.playing ? 0 : g.paused ? 3 : 1;
      Journal("ipc 104 -> " + std::to_string(state));
      return state;
    }
    case IPC_GETLISTPOS:
      Journal("ipc 125 -> " + std::to_string(g.position));
      return g.position;
    case IPC_GETWND: {
      HWND answer = arg == IPC_GETWND_PE ? g.playlistWindow : nullptr;
      Journal("ipc 260 wparam=" + std::to_string(arg) + " -> " + (answer ? "1" : "0"));
      return reinterpret_cast<LRESULT>(answer);
    }
    case IPC_WRITEPLAYLIST:
      WritePlaylistFiles();
      Journal("ipc 120 -> " + std::to_string(g.position));
      return g.position;
    case IPC_DELETE:
      g.playlist.clear();
      g.position = 0;
      g.playing = false;
      g.changed = true;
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
      if (command == IPC_REFRESHPLCACHE && arg == 0) {
        Journal("ipc 247");
        return 0;
      }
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
      CountMessage();
      Journal("command " + std::to_string(LOWORD(wParam)));
      if (LOWORD(wParam) == WINAMP_BUTTON2) g.playing = true, g.paused = false;
      if (LOWORD(wParam) == WINAMP_BUTTON3) g.paused = g.playing && !g.paused;
      if (LOWORD(wParam) == WINAMP_BUTTON4) g.playing = false, g.paused = false;
      return 0;
    case WM_COPYDATA: {
      CountMessage();
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (cds == nullptr) return FALSE;
      if (cds->dwData == kCopyDataAdd) {
        std::string path(static_cast<const char*>(cds->lpData), cds->cbData);
        if (size_t nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
        Journal("copydata /ADD " + path);
        if (!g.options.addIgnored) AddFile(path);
        return TRUE;
      }
      if (cds->dwData == kCopyDataEnqueueFileW) {
        std::wstring wide(static_cast<const wchar_t*>(cds->lpData), cds->cbData / sizeof(wchar_t));
        if (size_t nul = wide.find(L'\0'); nul != std::wstring::npos) wide.resize(nul);
        const std::string path = Utf8(wide);
        if (!HasPlaylistWindow()) {
          Journal("copydata 1100 unknown " + path);
          return FALSE;
        }
        Journal("copydata 1100 " + path);
        InsertEntry(path, -1);
        return TRUE;
      }
      Journal("copydata " + std::to_string(cds->dwData) + " unknown");
      return FALSE;
    }
    case WM_CLOSE:
      Journal("close");
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      if (g.playlistWindow) DestroyWindow(g.playlistWindow);
      g.playlistWindow = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (msg == WM_WA_IPC) {
        CountMessage();
        return OnIpc(wParam, lParam);
      }
  }
  return DefWindowProcA(w, msg, wParam, lParam);
}

// The playlist window's commands: the command in wParam, its argument in lParam.
LRESULT OnPlaylistCommand(WPARAM wParam, LPARAM lParam) {
  const int32_t command = static_cast<int32_t>(wParam);
  const int32_t arg = static_cast<int32_t>(lParam);
  switch (command) {
    case IPC_PE_GETCURINDEX:
      Journal("pe 100 -> " + std::to_string(g.position));
      return g.position;
    case IPC_PE_GETINDEXTOTAL:
      Journal("pe 101 -> " + std::to_string(g.playlist.size()));
      return static_cast<LRESULT>(g.playlist.size());
    case IPC_PE_DELETEINDEX:
      Journal("pe 104 " + std::to_string(arg));
      DeleteEntry(arg);
      return 0;
    case IPC_PE_GETDIRTY:
      Journal(std::string("pe 107 -> ") + (g.changed ? "1" : "0"));
      return g.changed ? 1 : 0;
    case IPC_PE_SETCLEAN:
      Journal("pe 108");
      g.changed = false;
      return 0;
    default:
      Journal("pe " + std::to_string(command) + " lparam=" + std::to_string(arg) + " -> 0");
      return 0;
  }
}

// An insert: the file and its index from the data of 114 or 106.
LRESULT OnPlaylistCopyData(const COPYDATASTRUCT& cds) {
  std::string path;
  int32_t index = 0;
  if (cds.dwData == kCopyDataPeInsertFileW && cds.cbData >= sizeof(PeInsertFileW)) {
    const auto* data = static_cast<const PeInsertFileW*>(cds.lpData);
    path = Utf8(std::wstring(data->file, wcsnlen(data->file, std::size(data->file))));
    index = data->index;
  } else if (cds.dwData == kCopyDataPeInsertFileA && cds.cbData >= sizeof(PeInsertFileA)) {
    const auto* data = static_cast<const PeInsertFileA*>(cds.lpData);
    path = AnsiToUtf8(std::string(data->file, strnlen(data->file, std::size(data->file))));
    index = data->index;
  } else {
    Journal("copydata pe " + std::to_string(cds.dwData) + " unknown");
    return FALSE;
  }
  Journal("copydata pe " + std::to_string(cds.dwData) + " " + std::to_string(index) + " " + path);
  InsertEntry(path, index);
  return TRUE;
}

LRESULT CALLBACK PlaylistWindowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA: {
      CountMessage();
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      return cds == nullptr ? FALSE : OnPlaylistCopyData(*cds);
    }
    case WM_CLOSE:
      return 0;  // closes with the main window
    default:
      if (msg == WM_WA_IPC) {
        CountMessage();
        return OnPlaylistCommand(wParam, lParam);
      }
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

// An option's text: the environment variable, else (when that is unset or
// empty) the first line of the file beside the program; nullopt when
// neither gives one.
std::optional<std::string> OptionText(const char* variable, const char* file) {
  std::string text = EnvironmentValue(variable).value_or("");
  if (text.empty() && !ReadWholeFile(g.folder + file, text)) return std::nullopt;
  text.resize(std::min(text.size(), text.find_first_of("\r\n")));
  if (text.empty()) return std::nullopt;
  return text;
}

// A whole number option; nullopt when unset or not a number.
std::optional<long long> NumberOption(const char* variable, const char* file) {
  std::optional<std::string> text = OptionText(variable, file);
  if (!text) return std::nullopt;
  char* end = nullptr;
  long long value = std::strtoll(text->c_str(), &end, 10);
  if (end == text->c_str()) return std::nullopt;
  return value;
}

// Milliseconds, 0 to 60000; nullopt when unset, not a number or negative.
std::optional<DWORD> DelayOption(const char* variable, const char* file) {
  std::optional<long long> ms = NumberOption(variable, file);
  if (!ms || *ms < 0) return std::nullopt;
  return static_cast<DWORD>(std::min<long long>(*ms, kMaxDelayMs));
}

bool FlagOption(const char* variable, const char* file) {
  return OptionText(variable, file).value_or("") == "1";
}

void ReadOptions() {
  Options& o = g.options;
  o.startDelayMs = DelayOption("LIROBOX_WINAMP_START_DELAY", "startdelay.txt").value_or(0);
  o.hangAfter = NumberOption("LIROBOX_WINAMP_HANG_AFTER", "hangafter.txt").value_or(-1);
  if (std::optional<long long> ms = NumberOption("LIROBOX_WINAMP_HANG_MS", "hangms.txt"); ms && *ms >= 0) {
    o.hangMs = static_cast<DWORD>(std::min<long long>(*ms, 0x7FFFFFFF));
  }
  o.messageDelayMs = DelayOption("LIROBOX_WINAMP_MESSAGE_DELAY", "messagedelay.txt").value_or(0);
  o.m3u8FirstMs = DelayOption("LIROBOX_WINAMP_M3U8_FIRST", "m3u8first.txt");
  o.addDelayMs = DelayOption("LIROBOX_WINAMP_ADD_DELAY", "adddelay.txt").value_or(0);
  o.addIgnored = FlagOption("LIROBOX_WINAMP_ADD_IGNORED", "addignored.txt");
  o.writeFails = FlagOption("LIROBOX_WINAMP_WRITE_FAILS", "writefails.txt");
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
  } else if (text == "classic") {
    g.mode = Mode::Classic;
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
  Sleep(g.options.addDelayMs);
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
  ReadOptions();

  // The mutex, not the window, decides who is the instance: the window of a
  // slow-starting instance does not exist yet.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutex);
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    Forward(addPath);
    CloseHandle(mutex);
    return 0;
  }

  Sleep(g.options.startDelayMs);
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
  if (HasPlaylistWindow()) {
    WNDCLASSA pc{};
    pc.lpfnWndProc = PlaylistWindowProc;
    pc.hInstance = instance;
    pc.lpszClassName = kPlaylistWindowClass;
    if (!RegisterClassA(&pc)) return 1;
    g.playlistWindow = CreateWindowExA(WS_EX_TOOLWINDOW, kPlaylistWindowClass, "Winamp Playlist Editor",
                                       WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (g.playlistWindow == nullptr) return 1;
  }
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
