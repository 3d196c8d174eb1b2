// tchost.exe: a stand-in for the file manager that hosts a file-system
// plugin, for tests and the demo; never shipped.
//
//   tchost.exe [--commander-path DIR] [--cancel-at N] [-f SCRIPT] PLUGIN [COMMAND...]
//
// It sets "commander_path" (default: its own folder), loads PLUGIN, owns a
// hidden top-level window of class "TTOTAL_CMD", calls FsInit and
// FsGetDefRootName, then runs the commands of SCRIPT (one a line; empty lines
// and lines starting with '#' are skipped) and then those of its command
// line (one an argument). Lists of names are separated by '|'.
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
// Output, one line per event, fields separated by tabs:
//   root <name>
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
// Texts a window shows have their line breaks written as "\n".
//
// A watcher thread finds the modal windows the plugin opens (message boxes
// and the folder browser), records them and closes them, so every path runs
// unattended.

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lirobox {
namespace {

// The interface of the plugin as the host calls it.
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
} plugin;

HWND gMainWindow = nullptr;
DWORD gMainThread = 0;
bool gRefreshPosted = false;
int gCancelAt = 0;          // entry at which the progress callback cancels
int gListedEntries = 0;     // entries of the listing in progress
std::mutex gOutput;
std::mutex gBrowseLock;
std::string gBrowsePick;    // empty: cancel the next browser

void Print(const std::string& line) {
  std::lock_guard<std::mutex> lock(gOutput);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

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

// A mutable, zero-terminated copy for the char* arguments of the plugin.
struct Arg {
  explicit Arg(const std::string& text) : data(text.begin(), text.end()) { data.push_back('\0'); }
  char* get() { return data.data(); }
  std::vector<char> data;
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

std::string TextOf(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(w, text.data(), n + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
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

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text of the item that a tree view has selected, or "".
std::string SelectedText(HWND tree) {
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return {};
  char text[MAX_PATH] = {};
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof(text);
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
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
  const std::string leaf = Lower(pick.substr(pick.find_last_of('\\') + 1));
  for (int tries = 0; tries < 100; ++tries) {
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(pick.c_str()));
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

int __stdcall Progress(int pluginNr, char* source, char* target, int percent) {
  const int entry = gListedEntries + 1;  // the entry being listed
  Print("progress\t" + std::to_string(percent) + "\t" + (source ? source : "") + "\t" +
        (target ? target : "") + "\tplugin=" + std::to_string(pluginNr));
  if (gCancelAt > 0 && entry == gCancelAt) {
    Print("cancelled\t" + std::to_string(entry));
    return 1;
  }
  return 0;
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

void PrintEntry(const WIN32_FIND_DATAA& d) {
  unsigned long long size =
      (static_cast<unsigned long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  char attributes[16];
  std::snprintf(attributes, sizeof attributes, "%08lx", static_cast<unsigned long>(d.dwFileAttributes));
  std::string name(d.cFileName, strnlen(d.cFileName, sizeof d.cFileName));
  Print("entry\t" + std::to_string(size) + "\t" + DateOf(d.ftLastWriteTime) + "\t" + attributes +
        "\t" + name);
}

void List(const std::string& path) {
  Print("list\t" + path);
  plugin.statusInfo(Arg(path).get(), kStart, kOpList);
  WIN32_FIND_DATAA data;
  std::memset(&data, 0, sizeof data);
  gListedEntries = 0;
  HANDLE h = plugin.findFirst(Arg(path).get(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    Print("list failed\t" + std::to_string(GetLastError()));
  } else {
    do {
      PrintEntry(data);
      ++gListedEntries;
      std::memset(&data, 0, sizeof data);
    } while (plugin.findNext(h, &data));
    plugin.findClose(h);
    Print("listed\t" + std::to_string(gListedEntries));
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
    int r = plugin.putFile(Arg(f).get(), Arg("\\" + BaseName(f)).get(), 0);
    Print(std::string(word) + "\t" + std::to_string(r) + "\t" + f);
  }
  plugin.statusInfo(Arg("\\").get(), kEnd, operation);
}

void Delete(const std::vector<std::string>& names) {
  plugin.statusInfo(Arg("\\").get(), kStart, kOpDelete);
  for (const auto& n : names) {
    BOOL r = plugin.deleteFile(Arg("\\" + n).get());
    Print("delete\t" + std::to_string(r) + "\t" + n);
  }
  plugin.statusInfo(Arg("\\").get(), kEnd, kOpDelete);
}

void Execute(const std::string& verb, const std::string& remote) {
  int r = plugin.executeFile(gMainWindow, Arg(remote).get(), Arg(verb).get());
  Print("exec\t" + std::to_string(r) + "\t" + verb + "\t" + remote);
}

void Get(const std::string& name, const std::string& local) {
  plugin.statusInfo(Arg("\\").get(), kStart, kOpGetSingle);
  unsigned char remoteInfo[64] = {};  // the host's description of the remote file
  int r = plugin.getFile(Arg("\\" + name).get(), Arg(local).get(), 0, remoteInfo);
  bool exists = GetFileAttributesA(local.c_str()) != INVALID_FILE_ATTRIBUTES;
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
  Print("root\t" + name + (intact ? "" : "\toverrun"));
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
    bool ok = parts.size() == 2 && CopyFileA(parts[0].c_str(), parts[1].c_str(), FALSE);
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
bool Bind(HMODULE module, const char* name, T& to) {
  to = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (to == nullptr) Print(std::string("missing export\t") + name);
  return to != nullptr;
}

std::string OwnFolder() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  size_t at = folder.find_last_of('\\');
  return at == std::string::npos ? std::string() : folder.substr(0, at);
}

int Usage() {
  std::fprintf(stderr,
               "usage: tchost.exe [--commander-path DIR] [--cancel-at N] [-f SCRIPT] PLUGIN "
               "[COMMAND...]\n");
  return 2;
}

}  // namespace
}  // namespace lirobox

int main(int argc, char** argv) {
  using namespace lirobox;
  std::string commanderPath = OwnFolder();
  std::string scriptFile;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--commander-path" && i + 1 < argc) {
      commanderPath = argv[++i];
    } else if (a == "--cancel-at" && i + 1 < argc) {
      gCancelAt = std::atoi(argv[++i]);
    } else if (a == "-f" && i + 1 < argc) {
      scriptFile = argv[++i];
    } else {
      break;
    }
  }
  if (i >= argc) return Usage();
  const std::string pluginPath = argv[i++];
  std::vector<std::string> commands;
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tchost: cannot read %s\n", scriptFile.c_str());
      return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      commands.push_back(line);
    }
  }
  for (; i < argc; ++i) commands.push_back(argv[i]);

  // The file manager sets this for its plugins before it loads them.
  SetEnvironmentVariableA("commander_path", commanderPath.c_str());
  OleInitialize(nullptr);  // the shell's folder browser needs it on this thread
  gMainThread = GetCurrentThreadId();
  if (!MakeMainWindow(GetModuleHandleA(nullptr))) {
    std::fprintf(stderr, "tchost: cannot make the main window\n");
    return 2;
  }
  std::thread(WatchDialogs).detach();

  HMODULE module = LoadLibraryA(pluginPath.c_str());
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

  RootName(MAX_PATH);
  Print("init\t" + std::to_string(plugin.init(kPluginNumber, Progress, nullptr, nullptr)));
  int failures = 0;
  for (const auto& c : commands) {
    if (!Run(c)) ++failures;
  }
  Print("done");
  std::fflush(stdout);
  // The watcher thread may be inside a window call: end without joining it.
  ExitProcess(failures == 0 ? 0 : 1);
}
