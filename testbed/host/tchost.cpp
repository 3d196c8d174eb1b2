// tchost.exe: a stand-in for the file manager that hosts a file-system
// plugin, for tests and the demo; never shipped.
//
//   tchost.exe [--ansi] [--commander-path DIR] [--cancel-at N] [-f SCRIPT] PLUGIN [COMMAND...]
//
// It sets "commander_path" (default: its own folder), loads PLUGIN, owns a
// hidden top-level window of class "TTOTAL_CMD", calls FsInit and
// FsGetDefRootName, then runs the commands of SCRIPT (one a line; empty lines
// and lines starting with '#' are skipped) and then those of its command
// line (one an argument). Lists of names are separated by '|'.
//
// The entry points: as the real file manager does, it calls the Unicode
// ones (FsInitW, FsFindFirstW, FsFindNextW, FsPutFileW, FsGetFileW,
// FsDeleteFileW, FsExecuteFileW) where the plugin exports them and the ANSI
// ones otherwise; FsGetDefRootName, FsFindClose and FsStatusInfo have only
// the ANSI form. --ansi forces the ANSI set, so that both stay tested.
// Names are Unicode throughout: the command line is read in UTF-16, the
// script as UTF-8 (a byte-order mark is skipped), and every name is printed
// in UTF-8. The Unicode set gets UTF-16; the ANSI set gets the ANSI code
// page, with '?' for each character the code page lacks, as the real host
// hands such a name to a plugin without the Unicode set; names that the
// ANSI set gives back are read in the code page.
//
//   list [PATH]          a listing of PATH (default "\"), bracketed
//   put FILE|FILE...     a copy of several files in (FS_STATUS_OP_PUT_MULTI)
//   put1 FILE            a copy of one file in (FS_STATUS_OP_PUT_SINGLE)
//   delete NAME|NAME...  a delete of listed names (FS_STATUS_OP_DELETE)
//   open NAME            FsExecuteFile "open" on \NAME
//   props [NAME]         FsExecuteFile "properties" on \NAME, or on the root
//   quote TEXT           FsExecuteFile "quote TEXT" on the root
//   exec VERB|REMOTE     FsExecuteFile with a verb and remote name as given
//   get NAME|LOCAL       a copy of \NAME out to LOCAL (FS_STATUS_OP_GET_SINGLE)
//   cancel N             the progress callback cancels at entry N (0: never)
//   browse FOLDER        the next folder browser picks FOLDER and presses OK
//                        (Wine's browser reliably selects only a folder right
//                        below a drive's root, such as C:\x)
//   browse cancel        the next folder browser is cancelled (the default)
//   rootname N           FsGetDefRootName with a buffer of N bytes
//   copy FROM|TO         copies a file (to change lirobox.ini between steps)
//   echo TEXT            prints TEXT
//
// Like the real host, it re-lists the folder whenever the plugin posts the
// re-read message (WM_USER+51 with 540) to its window; it checks for that
// after every command.
//
// Output, UTF-8, one line per event, fields separated by tabs:
//   entry points <W|ANSI>            the set in use ("W" only when all seven
//                                    Unicode functions are there; else the
//                                    missing ones follow: "mixed\tFsGetFileW")
//   root <name>
//   init <result>
//   list <path>
//   entry <size> <date> <attributes hex> <name>
//   listed <count>                   | list failed <last error>
//   progress <percent> <source> <target>
//   cancelled <entry>
//   put <result> <file>              (put1 likewise)
//   delete <result> <name>
//   exec <result> <verb> <remote>
//   get <result> <name> <local exists: yes|no>
//   refresh 1075 540
//   box <caption> <text>             a message box, closed with OK
//   browser <texts> picked <folder> | browser <texts> cancelled
// Texts a window shows have their line breaks written as "\n". Names in
// these lines are those the command gave, whatever set carried them.
//
// A watcher thread finds the modal windows the plugin opens (message boxes
// and the folder browser), records them and closes them, so every path runs
// unattended.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace lirobox {
namespace {

// The interface of the plugin as the host calls it: the ANSI set...
typedef int(__stdcall* ProgressProc)(int, char*, char*, int);
typedef int(__stdcall* FsInitProc)(int, ProgressProc, void*, void*);
typedef void(__stdcall* FsGetDefRootNameProc)(char*, int);
typedef HANDLE(__stdcall* FsFindFirstProc)(char*, WIN32_FIND_DATAA*);
typedef BOOL(__stdcall* FsFindNextProc)(HANDLE, WIN32_FIND_DATAA*);
typedef int(__stdcall* FsFindCloseProc)(HANDLE);
typedef void(__stdcall* FsStatusInfoProc)(char*, int, int);
typedef int(__stdcall* FsPutFileProc)(char*, char*, int);
typedef int(__stdcall* FsGetFileProc)(char*, char*, int, void*);
typedef BOOL(__stdcall* FsDeleteFileProc)(char*);
typedef int(__stdcall* FsExecuteFileProc)(HWND, char*, char*);
// ...and the Unicode one.
typedef int(__stdcall* ProgressProcW)(int, WCHAR*, WCHAR*, int);
typedef int(__stdcall* FsInitWProc)(int, ProgressProcW, void*, void*);
typedef HANDLE(__stdcall* FsFindFirstWProc)(WCHAR*, WIN32_FIND_DATAW*);
typedef BOOL(__stdcall* FsFindNextWProc)(HANDLE, WIN32_FIND_DATAW*);
typedef int(__stdcall* FsPutFileWProc)(WCHAR*, WCHAR*, int);
typedef int(__stdcall* FsGetFileWProc)(WCHAR*, WCHAR*, int, void*);
typedef BOOL(__stdcall* FsDeleteFileWProc)(WCHAR*);
typedef int(__stdcall* FsExecuteFileWProc)(HWND, WCHAR*, WCHAR*);

constexpr int kStart = 0, kEnd = 1;
constexpr int kOpList = 1, kOpGetSingle = 2, kOpPutSingle = 4, kOpPutMulti = 5, kOpDelete = 8;
constexpr UINT kWmUserCommand = WM_USER + 51;
constexpr WPARAM kCmRereadSource = 540;
constexpr int kPluginNumber = 1;

struct Plugin {
  FsInitProc init;
  FsGetDefRootNameProc rootName;
  FsFindFirstProc findFirst;
  FsFindNextProc findNext;
  FsFindCloseProc findClose;
  FsStatusInfoProc statusInfo;
  FsPutFileProc putFile;
  FsGetFileProc getFile;
  FsDeleteFileProc deleteFile;
  FsExecuteFileProc executeFile;
  // Null where the plugin lacks the function or --ansi was given.
  FsInitWProc initW = nullptr;
  FsFindFirstWProc findFirstW = nullptr;
  FsFindNextWProc findNextW = nullptr;
  FsPutFileWProc putFileW = nullptr;
  FsGetFileWProc getFileW = nullptr;
  FsDeleteFileWProc deleteFileW = nullptr;
  FsExecuteFileWProc executeFileW = nullptr;
} plugin;

HWND gMainWindow = nullptr;
DWORD gMainThread = 0;
bool gRefreshPosted = false;
int gCancelAt = 0;          // entry at which the progress callback cancels
int gListedEntries = 0;     // entries of the listing in progress
std::mutex gOutput;
std::mutex gBrowseLock;
std::string gBrowsePick;    // UTF-8; empty: cancel the next browser

void Print(const std::string& line) {
  std::lock_guard<std::mutex> lock(gOutput);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// ---- Texts: UTF-8 inside, UTF-16 for the Unicode set, the code page for the ANSI set ----

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string Utf8(const WCHAR* text) { return text ? Utf8(std::wstring(text)) : std::string(); }

// UTF-8 to the ANSI code page as the host hands a name to the ANSI set: no
// best-fit letters, '?' for what the code page lacks.
std::string Ansi(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                              nullptr, 0, "?", nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                      out.data(), n, "?", nullptr);
  return out;
}

std::string Utf8FromAnsi(const std::string& ansi) {
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return Utf8(wide);
}

std::string Utf8FromAnsi(const char* text) { return text ? Utf8FromAnsi(std::string(text)) : ""; }

std::string OneLine(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Mutable, zero-terminated copies of a UTF-8 text for the plugin's
// arguments: in the code page for the ANSI set, in UTF-16 for the Unicode set.
struct Arg {
  explicit Arg(const std::string& utf8) {
    const std::string ansi = Ansi(utf8);
    data.assign(ansi.begin(), ansi.end());
    data.push_back('\0');
  }
  char* get() { return data.data(); }
  std::vector<char> data;
};

struct ArgW {
  explicit ArgW(const std::string& utf8) {
    const std::wstring wide = Wide(utf8);
    data.assign(wide.begin(), wide.end());
    data.push_back(L'\0');
  }
  WCHAR* get() { return data.data(); }
  std::vector<WCHAR> data;
};

// ---- The main window ----

LRESULT CALLBACK MainWindowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kWmUserCommand && wParam == kCmRereadSource) {
    gRefreshPosted = true;
    return 0;
  }
  return DefWindowProcA(w, msg, wParam, lParam);
}

bool MakeMainWindow(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = "TTOTAL_CMD";
  if (!RegisterClassA(&wc)) return false;
  // Top-level and hidden: FindWindowA finds it, nothing shows.
  gMainWindow = CreateWindowExA(0, "TTOTAL_CMD", "tchost", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                nullptr, nullptr, instance, nullptr);
  return gMainWindow != nullptr;
}

// ---- The watcher of modal windows ----

std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

// A window's text in UTF-8.
std::string TextOf(HWND w) {
  int n = GetWindowTextLengthW(w);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(w, text.data(), n + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return Utf8(text);
}

struct ChildScan {
  HWND tree = nullptr;
  std::vector<std::string> statics;
};

BOOL CALLBACK ScanChild(HWND child, LPARAM param) {
  auto* scan = reinterpret_cast<ChildScan*>(param);
  std::string cls = ClassOf(child);
  if (cls == "SysTreeView32") scan->tree = child;
  if (cls == "Static") {
    std::string text = TextOf(child);
    if (!text.empty()) scan->statics.push_back(text);
  }
  return TRUE;
}

struct Dialogs {
  std::vector<HWND> found;
};

BOOL CALLBACK FindDialog(HWND w, LPARAM param) {
  DWORD pid = 0;
  DWORD thread = GetWindowThreadProcessId(w, &pid);
  if (thread == gMainThread && IsWindowVisible(w) && ClassOf(w) == "#32770") {
    reinterpret_cast<Dialogs*>(param)->found.push_back(w);
  }
  return TRUE;
}

std::wstring Lower(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// The text of the item that a tree view has selected, or "".
std::wstring SelectedText(HWND tree) {
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return {};
  WCHAR text[MAX_PATH] = {};
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = MAX_PATH;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

void PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void HandleDialog(HWND dialog) {
  ChildScan scan;
  EnumChildWindows(dialog, ScanChild, reinterpret_cast<LPARAM>(&scan));
  std::string texts;
  for (const auto& s : scan.statics) texts += (texts.empty() ? "" : " / ") + OneLine(s);
  if (!scan.tree) {
    Print("box\t" + OneLine(TextOf(dialog)) + "\t" + texts);
    PressButton(dialog, IDOK);
    return;
  }
  std::string pick;
  {
    std::lock_guard<std::mutex> lock(gBrowseLock);
    pick.swap(gBrowsePick);
  }
  if (pick.empty()) {
    Print("browser\t" + texts + "\tcancelled");
    PressButton(dialog, IDCANCEL);
    return;
  }
  // The browser takes a path to select, as its own callback would send it.
  // A browser that has just opened may not have filled its tree yet (the
  // first one in a new Wine prefix takes a while): select again until the
  // tree shows the folder, and never press OK on another selection.
  const std::wstring widePick = Wide(pick);
  const std::wstring leaf = Lower(widePick.substr(widePick.find_last_of(L'\\') + 1));
  for (int tries = 0; tries < 100; ++tries) {
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(widePick.c_str()));
    if (Lower(SelectedText(scan.tree)) == leaf) {
      Print("browser\t" + texts + "\tpicked\t" + pick);
      PressButton(dialog, IDOK);
      return;
    }
    Sleep(100);
  }
  Print("browser\t" + texts + "\tcould not select\t" + pick);
  PressButton(dialog, IDCANCEL);
}

void WatchDialogs() {
  std::set<HWND> handled;
  for (;;) {
    Dialogs dialogs;
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND d : dialogs.found) {
      if (handled.insert(d).second) HandleDialog(d);
    }
    // Forget windows that are gone: Windows may hand their handles out again.
    for (auto it = handled.begin(); it != handled.end();) {
      it = IsWindow(*it) ? std::next(it) : handled.erase(it);
    }
    Sleep(20);
  }
}

// ---- Calls of the plugin ----

int ReportProgress(int pluginNr, const std::string& source, const std::string& target, int percent) {
  const int entry = gListedEntries + 1;  // the entry being listed
  Print("progress\t" + std::to_string(percent) + "\t" + source + "\t" + target +
        "\tplugin=" + std::to_string(pluginNr));
  if (gCancelAt > 0 && entry == gCancelAt) {
    Print("cancelled\t" + std::to_string(entry));
    return 1;
  }
  return 0;
}

int __stdcall Progress(int pluginNr, char* source, char* target, int percent) {
  return ReportProgress(pluginNr, Utf8FromAnsi(source), Utf8FromAnsi(target), percent);
}

int __stdcall ProgressW(int pluginNr, WCHAR* source, WCHAR* target, int percent) {
  return ReportProgress(pluginNr, Utf8(source), Utf8(target), percent);
}

std::string DateOf(const FILETIME& t) {
  if (t.dwLowDateTime == 0 && t.dwHighDateTime == 0) return "-";
  SYSTEMTIME s{};
  if (!FileTimeToSystemTime(&t, &s)) return "?";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", s.wYear, s.wMonth, s.wDay,
                s.wHour, s.wMinute, s.wSecond);
  return text;
}

// One listed entry; `name` in UTF-8.
template <class FindData>
void PrintEntry(const FindData& d, const std::string& name) {
  unsigned long long size =
      (static_cast<unsigned long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  char attributes[16];
  std::snprintf(attributes, sizeof attributes, "%08lx", static_cast<unsigned long>(d.dwFileAttributes));
  Print("entry\t" + std::to_string(size) + "\t" + DateOf(d.ftLastWriteTime) + "\t" + attributes +
        "\t" + name);
}

std::string NameOf(const WIN32_FIND_DATAA& d) {
  return Utf8FromAnsi(std::string(d.cFileName, strnlen(d.cFileName, MAX_PATH)));
}

std::string NameOf(const WIN32_FIND_DATAW& d) {
  return Utf8(std::wstring(d.cFileName, wcsnlen(d.cFileName, MAX_PATH)));
}

// FsFindFirst .. FsFindClose through one set, each entry printed.
template <class FindData, class First, class Next, class PathArg>
void ListWith(First first, Next next, PathArg path) {
  FindData data;
  std::memset(&data, 0, sizeof data);
  HANDLE h = first(path.get(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    Print("list failed\t" + std::to_string(GetLastError()));
    return;
  }
  do {
    PrintEntry(data, NameOf(data));
    ++gListedEntries;
    std::memset(&data, 0, sizeof data);
  } while (next(h, &data));
  plugin.findClose(h);
  Print("listed\t" + std::to_string(gListedEntries));
}

void List(const std::string& path) {
  Print("list\t" + path);
  plugin.statusInfo(Arg(path).get(), kStart, kOpList);
  gListedEntries = 0;
  if (plugin.findFirstW && plugin.findNextW) {
    ListWith<WIN32_FIND_DATAW>(plugin.findFirstW, plugin.findNextW, ArgW(path));
  } else {
    ListWith<WIN32_FIND_DATAA>(plugin.findFirst, plugin.findNext, Arg(path));
  }
  plugin.statusInfo(Arg(path).get(), kEnd, kOpList);
}

std::string BaseName(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

void Put(const std::vector<std::string>& files, int operation, const char* word) {
  plugin.statusInfo(Arg("\\").get(), kStart, operation);
  for (const auto& f : files) {
    const std::string remote = "\\" + BaseName(f);
    int r = plugin.putFileW ? plugin.putFileW(ArgW(f).get(), ArgW(remote).get(), 0)
                            : plugin.putFile(Arg(f).get(), Arg(remote).get(), 0);
    Print(std::string(word) + "\t" + std::to_string(r) + "\t" + f);
  }
  plugin.statusInfo(Arg("\\").get(), kEnd, operation);
}

void Delete(const std::vector<std::string>& names) {
  plugin.statusInfo(Arg("\\").get(), kStart, kOpDelete);
  for (const auto& n : names) {
    const std::string remote = "\\" + n;
    BOOL r = plugin.deleteFileW ? plugin.deleteFileW(ArgW(remote).get())
                                : plugin.deleteFile(Arg(remote).get());
    Print("delete\t" + std::to_string(r) + "\t" + n);
  }
  plugin.statusInfo(Arg("\\").get(), kEnd, kOpDelete);
}

void Execute(const std::string& verb, const std::string& remote) {
  int r = plugin.executeFileW
              ? plugin.executeFileW(gMainWindow, ArgW(remote).get(), ArgW(verb).get())
              : plugin.executeFile(gMainWindow, Arg(remote).get(), Arg(verb).get());
  Print("exec\t" + std::to_string(r) + "\t" + verb + "\t" + remote);
}

void Get(const std::string& name, const std::string& local) {
  plugin.statusInfo(Arg("\\").get(), kStart, kOpGetSingle);
  unsigned char remoteInfo[64] = {};  // the host's description of the remote file
  const std::string remote = "\\" + name;
  int r = plugin.getFileW ? plugin.getFileW(ArgW(remote).get(), ArgW(local).get(), 0, remoteInfo)
                          : plugin.getFile(Arg(remote).get(), Arg(local).get(), 0, remoteInfo);
  bool exists = GetFileAttributesW(Wide(local).c_str()) != INVALID_FILE_ATTRIBUTES;
  Print("get\t" + std::to_string(r) + "\t" + name + "\t" + (exists ? "yes" : "no"));
  plugin.statusInfo(Arg("\\").get(), kEnd, kOpGetSingle);
}

void RootName(int size) {
  std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
  plugin.rootName(buffer.data(), size);
  std::string name(buffer.data(), strnlen(buffer.data(), buffer.size()));
  // Bytes past the given size must be untouched.
  bool intact = true;
  for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) intact &= buffer[i] == '#';
  Print("root\t" + Utf8FromAnsi(name) + (intact ? "" : "\toverrun"));
}

// Handles what the plugin posted; re-lists after a re-read request.
void AfterCommand() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (gRefreshPosted) {
    gRefreshPosted = false;
    Print("refresh\t1075\t540");
    List("\\");
  }
}

bool Run(const std::string& line) {
  size_t blank = line.find(' ');
  const std::string word = line.substr(0, blank);
  const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (word == "list") {
    List(rest.empty() ? "\\" : rest);
  } else if (word == "put") {
    Put(Split(rest, '|'), kOpPutMulti, "put");
  } else if (word == "put1") {
    Put({rest}, kOpPutSingle, "put1");
  } else if (word == "delete") {
    Delete(Split(rest, '|'));
  } else if (word == "open") {
    Execute("open", "\\" + rest);
  } else if (word == "props") {
    Execute("properties", "\\" + rest);
  } else if (word == "quote") {
    Execute("quote " + rest, "\\");
  } else if (word == "exec") {
    auto parts = Split(rest, '|');
    Execute(parts[0], parts.size() > 1 ? parts[1] : "\\");
  } else if (word == "get") {
    auto parts = Split(rest, '|');
    Get(parts[0], parts.size() > 1 ? parts[1] : "");
  } else if (word == "cancel") {
    gCancelAt = std::atoi(rest.c_str());
  } else if (word == "browse") {
    std::lock_guard<std::mutex> lock(gBrowseLock);
    gBrowsePick = rest == "cancel" ? "" : rest;
  } else if (word == "rootname") {
    RootName(std::atoi(rest.c_str()));
  } else if (word == "copy") {
    auto parts = Split(rest, '|');
    bool ok = parts.size() == 2 && CopyFileW(Wide(parts[0]).c_str(), Wide(parts[1]).c_str(), FALSE);
    Print(std::string("copy\t") + (ok ? "ok" : "failed"));
  } else if (word == "echo") {
    Print(rest);
  } else {
    Print("unknown command\t" + line);
    return false;
  }
  AfterCommand();
  return true;
}

template <class T>
T Find(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <class T>
bool Bind(HMODULE module, const char* name, T& to) {
  to = Find<T>(module, name);
  if (to == nullptr) Print(std::string("missing export\t") + name);
  return to != nullptr;
}

// Binds the Unicode set where the plugin has it and reports what is used.
void BindUnicode(HMODULE module) {
  std::string missing;
  int found = 0;
  auto bind = [&](const char* name, auto& to) {
    to = Find<std::remove_reference_t<decltype(to)>>(module, name);
    if (to == nullptr) missing += std::string("\t") + name;
    found += to != nullptr;
  };
  bind("FsInitW", plugin.initW);
  bind("FsFindFirstW", plugin.findFirstW);
  bind("FsFindNextW", plugin.findNextW);
  bind("FsPutFileW", plugin.putFileW);
  bind("FsGetFileW", plugin.getFileW);
  bind("FsDeleteFileW", plugin.deleteFileW);
  bind("FsExecuteFileW", plugin.executeFileW);
  // A listing takes both find functions from one set.
  if (!plugin.findFirstW || !plugin.findNextW) plugin.findFirstW = nullptr, plugin.findNextW = nullptr;
  Print("entry points\t" + std::string(found == 0 ? "ANSI" : missing.empty() ? "W" : "mixed" + missing));
}

std::string OwnFolder() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  std::string folder = Utf8(path);
  size_t at = folder.find_last_of('\\');
  return at == std::string::npos ? std::string() : folder.substr(0, at);
}

// The command line's arguments in UTF-8.
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; wide != nullptr && i < count; ++i) out.push_back(Utf8(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  return out;
}

bool ReadScript(const std::string& path, std::string& text) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0) text.append(chunk, got);
  CloseHandle(h);
  return ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tchost.exe [--ansi] [--commander-path DIR] [--cancel-at N] [-f SCRIPT] "
               "PLUGIN [COMMAND...]\n");
  return 2;
}

}  // namespace
}  // namespace lirobox

int main() {
  using namespace lirobox;
  const std::vector<std::string> args = Arguments();
  std::string commanderPath = OwnFolder();
  std::string scriptFile;
  bool ansiOnly = false;
  size_t i = 1;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--commander-path" && i + 1 < args.size()) {
      commanderPath = args[++i];
    } else if (a == "--cancel-at" && i + 1 < args.size()) {
      gCancelAt = std::atoi(args[++i].c_str());
    } else if (a == "-f" && i + 1 < args.size()) {
      scriptFile = args[++i];
    } else if (a == "--ansi") {
      ansiOnly = true;
    } else {
      break;
    }
  }
  if (i >= args.size()) return Usage();
  const std::string pluginPath = args[i++];
  std::vector<std::string> commands;
  if (!scriptFile.empty()) {
    std::string text;
    if (!ReadScript(scriptFile, text)) {
      std::fprintf(stderr, "tchost: cannot read %s\n", scriptFile.c_str());
      return 2;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      commands.push_back(line);
    }
  }
  for (; i < args.size(); ++i) commands.push_back(args[i]);

  // The file manager sets this for its plugins before it loads them.
  SetEnvironmentVariableW(L"commander_path", Wide(commanderPath).c_str());
  OleInitialize(nullptr);  // the shell's folder browser needs it on this thread
  gMainThread = GetCurrentThreadId();
  if (!MakeMainWindow(GetModuleHandleA(nullptr))) {
    std::fprintf(stderr, "tchost: cannot make the main window\n");
    return 2;
  }
  std::thread(WatchDialogs).detach();

  HMODULE module = LoadLibraryW(Wide(pluginPath).c_str());
  if (module == nullptr) {
    Print("load failed\t" + std::to_string(GetLastError()));
    return 2;
  }
  bool bound = Bind(module, "FsInit", plugin.init) & Bind(module, "FsGetDefRootName", plugin.rootName) &
               Bind(module, "FsFindFirst", plugin.findFirst) & Bind(module, "FsFindNext", plugin.findNext) &
               Bind(module, "FsFindClose", plugin.findClose) &
               Bind(module, "FsStatusInfo", plugin.statusInfo) & Bind(module, "FsPutFile", plugin.putFile) &
               Bind(module, "FsGetFile", plugin.getFile) & Bind(module, "FsDeleteFile", plugin.deleteFile) &
               Bind(module, "FsExecuteFile", plugin.executeFile);
  if (!bound) return 2;
  if (ansiOnly) {
    Print("entry points\tANSI");
  } else {
    BindUnicode(module);
  }

  RootName(MAX_PATH);
  const int init = plugin.initW ? plugin.initW(kPluginNumber, ProgressW, nullptr, nullptr)
                                : plugin.init(kPluginNumber, Progress, nullptr, nullptr);
  Print("init\t" + std::to_string(init));
  int failures = 0;
  for (const auto& c : commands) {
    if (!Run(c)) ++failures;
  }
  Print("done");
  std::fflush(stdout);
  // The watcher thread may be inside a window call: end without joining it.
  ExitProcess(failures == 0 ? 0 : 1);
}
