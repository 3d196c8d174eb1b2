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
//   getfile NAME|LOCAL[|overwrite|move]
//                        FsGetFile(W) of \NAME to LOCAL with those copy
//                        flags, in its own FS_STATUS_OP_GET_SINGLE bracket;
//                        prints the answer and whether LOCAL exists
//   getfiles FOLDER|NAME|NAME...  a copy of several entries out to
//                        FOLDER\<file name> (FS_STATUS_OP_GET_MULTI), with the
//                        flags of the last "getflags"; in a thread of its own
//                        (first printing "getfiles background") when the
//                        plugin lets copies run in the background
//   getflags [overwrite] [move]  the copy flags of the next "getfiles"
//   stopat N             the progress callback asks to stop once PercentDone
//                        reaches N (a copy's report; "stopat off": never)
//   links                FsLinksToLocalFiles' answer
//   localname NAME[|N]   FsGetLocalName(W) on \NAME in a buffer of N units
//                        (default 1024); prints its answer and the buffer
//   icon NAME[|small]    FsExtractCustomIcon(W) on \NAME (large, or small), and
//                        for a delayed answer again from a background thread
//                        with the background flag; prints the answers, the
//                        plugin's icon resource it showed (or "-"), its size
//   icons [small]        "icon" for every entry of the last listing
//   iconsave FOLDER      from then on each icon handed out is also drawn over
//                        white into FOLDER\<resource id>-<w>x<h>.bmp
//   thumb NAME[|W|H]     FsGetPreviewBitmap(W) on \NAME for a W x H box (96 x
//                        96 by default); prints the answer, the bitmap's
//                        size and average colour (RRGGBB), or "-"
//   thumbs [W|H]         "thumb" for every entry of the last listing
//   thumbsave FOLDER     from then on each thumbnail handed out is also drawn
//                        into FOLDER\<name>.bmp
//   background           FsGetBackgroundFlags' answer ("-": not exported)
//   setfield NAME=VALUE  a field and its value for the next "setfiles" (in
//                        order; "setfield" alone forgets them)
//   setfiles NAME|NAME...  "Change attributes" with those fields on the
//                        entries \NAME (FsContentSetValue(W); not offered
//                        without FsSetAttr): per file the fields in order,
//                        the first flagged 1, the last 2, then the end call
//   wdxsetfiles FILE|FILE...  the same through the loaded content plugin
//   cancel N             the progress callback cancels at entry N (0: never)
//   browse FOLDER        the next folder browser picks FOLDER and presses OK
//                        (Wine's browser reliably selects only a folder right
//                        below a drive's root, such as C:\x)
//   browse cancel        the next folder browser is cancelled (the default)
//   rootname N           FsGetDefRootName with a buffer of N bytes
//   copy FROM|TO         copies a file (to change lirobox.ini between steps)
//   echo TEXT            prints TEXT
//
// The columns, as the file manager asks for them (the plugin's
// FsContent... functions; a plugin without them gets "not exported" and the
// script goes on):
//   fields               FsContentGetSupportedField for index 0, 1, ... up
//                        to ft_nomorefields, with FsContentGetSupportedFieldFlags
//   view                 FsContentGetDefaultView(W): its four texts
//   columns [MODE]       every field of every entry of the last listing, on
//                        the remote name \NAME: first the foreground get
//                        (CONTENT_DELAYIFSLOW), then, for a field answered
//                        ft_delayed, the background get without the flag.
//                        MODE "two" (default): the foreground gets on this
//                        thread while a background thread makes the delayed
//                        ones as they come, as the file manager does; "one":
//                        every get on this thread; "split": two threads, each
//                        doing both gets for every other entry
//   stopget NAME         a background thread gets Exact length of \NAME
//                        without the flag while this one calls
//                        FsContentStopGetValue(W) on it until that get returns
//   wdx PLUGIN|FOLDER[|MODE]  loads the content plugin PLUGIN (once; it stays
//                        loaded), calls ContentSetDefaultParams, prints
//                        ContentGetDetectString and the fields as "fields"
//                        does, then gets every field of each *.mp3 of FOLDER
//                        (sorted by name, on its full path) as "columns" does
//   wdxstopget FILE      "stopget" through the loaded content plugin
// At the end the host calls the content plugin's ContentPluginUnloading, if
// it has one, as the file manager does before unloading it.
// The W forms of the get and stop functions are used where the plugin
// exports them, the ANSI forms otherwise or with --ansi.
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
//   field <index> <name> <type> <units> <flags>   (flags "-": not exported)
//   fields <count>                   | fields not exported
//   view <TRUE|FALSE> <contents> <headers> <widths> <options> | view not exported
//   viewcolumn <header> <tc NAME | fs INDEX NAME | unresolved>
//                                    after "view", each column as resolved
//   column <name> <field> <fg|bg> <result> <value>
//                                    one line per get, by entry, then field,
//                                    the foreground get before the background
//                                    one; <result> is the type answered
//                                    (numeric_32, time, boolean, string,
//                                    stringw, ...) or delayed, fieldempty,
//                                    fileerror, nosuchfield, ondemand; <value>
//                                    is empty for those; ft_time as h:mm:ss,
//                                    booleans 0/1, ft_date as yyyy-mm-dd,
//                                    strings in UTF-8 (tabs as "\t")
//   columns <entries> <fields> <mode> | columns not exported
//   stopget <result> <value> <name>  | stopget not exported
//   wdx loaded <plugin>              | wdx load failed <last error>
//   defaultparams called             | defaultparams not exported
//   detect <string>                  | detect not exported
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

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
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
typedef BOOL(__stdcall* FsLinksToLocalFilesProc)();
typedef BOOL(__stdcall* FsGetLocalNameProc)(char*, int);
// ...and the Unicode one.
typedef int(__stdcall* ProgressProcW)(int, WCHAR*, WCHAR*, int);
typedef int(__stdcall* FsInitWProc)(int, ProgressProcW, void*, void*);
typedef HANDLE(__stdcall* FsFindFirstWProc)(WCHAR*, WIN32_FIND_DATAW*);
typedef BOOL(__stdcall* FsFindNextWProc)(HANDLE, WIN32_FIND_DATAW*);
typedef int(__stdcall* FsPutFileWProc)(WCHAR*, WCHAR*, int);
typedef int(__stdcall* FsGetFileWProc)(WCHAR*, WCHAR*, int, void*);
typedef BOOL(__stdcall* FsDeleteFileWProc)(WCHAR*);
typedef int(__stdcall* FsExecuteFileWProc)(HWND, WCHAR*, WCHAR*);
typedef BOOL(__stdcall* FsGetLocalNameWProc)(WCHAR*, int);
typedef int(__stdcall* FsExtractCustomIconProc)(char*, int, HICON*);
typedef int(__stdcall* FsExtractCustomIconWProc)(WCHAR*, int, HICON*);
typedef int(__stdcall* FsGetBackgroundFlagsProc)();
typedef int(__stdcall* FsGetPreviewBitmapProc)(char*, int, int, HBITMAP*);
typedef int(__stdcall* FsGetPreviewBitmapWProc)(WCHAR*, int, int, HBITMAP*);
// The columns: the same functions with the prefix "Fs" in a file-system
// plugin and without it in a content plugin; the default view only in the
// first, the detect string and the default parameters only in the second.
typedef int(__stdcall* GetSupportedFieldProc)(int, char*, char*, int);
typedef int(__stdcall* GetSupportedFieldFlagsProc)(int);
typedef int(__stdcall* GetValueProc)(char*, int, int, void*, int, int);
typedef int(__stdcall* GetValueWProc)(WCHAR*, int, int, void*, int, int);
typedef void(__stdcall* StopGetValueProc)(char*);
typedef void(__stdcall* StopGetValueWProc)(WCHAR*);
typedef int(__stdcall* SetValueProc)(char*, int, int, int, void*, int);
typedef int(__stdcall* SetValueWProc)(WCHAR*, int, int, int, void*, int);
typedef BOOL(__stdcall* FsSetAttrProc)(char*, int);
typedef BOOL(__stdcall* GetDefaultViewProc)(char*, char*, char*, char*, int);
typedef BOOL(__stdcall* GetDefaultViewWProc)(WCHAR*, WCHAR*, WCHAR*, WCHAR*, int);
typedef void(__stdcall* GetDetectStringProc)(char*, int);
struct ContentDefaultParams {
  int size;
  DWORD PluginInterfaceVersionLow;
  DWORD PluginInterfaceVersionHi;
  char DefaultIniName[MAX_PATH];
};
typedef void(__stdcall* SetDefaultParamsProc)(ContentDefaultParams*);

constexpr int kStart = 0, kEnd = 1;
constexpr int kIconFlagSmall = 1, kIconFlagBackground = 2;
constexpr int kIconExtracted = 1, kIconExtractedDestroy = 2, kIconDelayed = 3;
constexpr int kBackgroundDownload = 1;
constexpr int kSetFirst = 1, kSetLast = 2;
constexpr int kOpList = 1, kOpGetSingle = 2, kOpGetMulti = 3, kOpPutSingle = 4, kOpPutMulti = 5, kOpDelete = 8;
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
  // Optional: the real files behind the entries (null where not exported).
  FsLinksToLocalFilesProc linksToLocalFiles = nullptr;
  FsGetLocalNameProc getLocalName = nullptr;
  FsGetLocalNameWProc getLocalNameW = nullptr;
  FsExtractCustomIconProc extractIcon = nullptr;
  FsExtractCustomIconWProc extractIconW = nullptr;
  FsGetBackgroundFlagsProc backgroundFlags = nullptr;
  FsGetPreviewBitmapProc previewBitmap = nullptr;
  FsGetPreviewBitmapWProc previewBitmapW = nullptr;
  HMODULE module = nullptr;
} plugin;

// The column functions of one plugin; null where it lacks one (the W forms
// also with --ansi).
struct ContentFunctions {
  GetSupportedFieldProc getSupportedField = nullptr;
  GetSupportedFieldFlagsProc getSupportedFieldFlags = nullptr;
  GetValueProc getValue = nullptr;
  GetValueWProc getValueW = nullptr;
  StopGetValueProc stopGetValue = nullptr;
  StopGetValueWProc stopGetValueW = nullptr;
  SetValueProc setValue = nullptr;
  SetValueWProc setValueW = nullptr;
  // A file-system plugin's fields are offered in "Change attributes" only
  // when it has FsSetAttr (content plugins need nothing more).
  bool offersSets = true;
  bool Exported() const { return getSupportedField && (getValue || getValueW); }
};

ContentFunctions panelContent;  // the file-system plugin's FsContent... set
ContentFunctions wdxContent;    // the content plugin's, once "wdx" loaded it
HMODULE gWdxModule = nullptr;
GetDefaultViewProc gGetDefaultView = nullptr;
GetDefaultViewWProc gGetDefaultViewW = nullptr;
bool gAnsiOnly = false;

HWND gMainWindow = nullptr;
bool gRefreshPosted = false;
int gCancelAt = 0;          // entry at which the progress callback cancels
int gStopAtPercent = -1;    // the percentage at which a copy is stopped; -1: never
int gGetFlags = 0;          // the copy flags of "getfiles"
int gListedEntries = 0;     // entries of the listing in progress
std::vector<std::string> gListedNames;  // the names of the last listing, UTF-8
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
  // Any thread of this process: a background copy shows its boxes from its own.
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(w) && ClassOf(w) == "#32770") {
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
  if (gStopAtPercent >= 0 && percent >= gStopAtPercent) {
    Print("stopped\t" + std::to_string(percent));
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
    gListedNames.push_back(NameOf(data));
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
  gListedNames.clear();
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

// The copy flags named in `words` (overwrite 1, move 4).
int CopyFlags(const std::string& words) {
  int flags = 0;
  if (words.find("overwrite") != std::string::npos) flags |= 1;
  if (words.find("move") != std::string::npos) flags |= 4;
  return flags;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One FsGetFile(W) inside an operation the caller brackets.
void GetOne(const std::string& name, const std::string& local, int flags) {
  unsigned char remoteInfo[64] = {};  // the host's description of the remote file
  const std::string remote = "\\" + name;
  int r = plugin.getFileW ? plugin.getFileW(ArgW(remote).get(), ArgW(local).get(), flags, remoteInfo)
                          : plugin.getFile(Arg(remote).get(), Arg(local).get(), flags, remoteInfo);
  Print("getfile\t" + std::to_string(r) + "\t" + name + "\t" + (Exists(local) ? "yes" : "no"));
}

void GetFile(const std::vector<std::string>& parts) {
  if (parts.size() < 2) {
    Print("getfile\tusage: getfile NAME|LOCAL[|overwrite|move]");
    return;
  }
  std::string words;
  for (size_t i = 2; i < parts.size(); ++i) words += parts[i] + " ";
  plugin.statusInfo(Arg("\\").get(), kStart, kOpGetSingle);
  GetOne(parts[0], parts[1], CopyFlags(words));
  plugin.statusInfo(Arg("\\").get(), kEnd, kOpGetSingle);
}

// Runs `work` on a thread of its own while this (the main) thread goes on
// handling its window's messages, as the file manager's does during a
// background operation: a box the plugin shows from that thread, owned by
// the main window, needs them.
template <class Work>
void InBackground(Work work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  worker.join();
}

// A copy of several entries: in a thread of its own when the plugin lets
// copies out run in the background (FsGetBackgroundFlags), as the file
// manager then does.
void GetFiles(const std::vector<std::string>& parts) {
  auto copy = [&] {
    plugin.statusInfo(Arg("\\").get(), kStart, kOpGetMulti);
    for (size_t i = 1; i < parts.size(); ++i) {
      const size_t slash = parts[i].find_last_of("\\/");
      const std::string leaf = slash == std::string::npos ? parts[i] : parts[i].substr(slash + 1);
      GetOne(parts[i], parts[0] + "\\" + leaf, gGetFlags);
    }
    plugin.statusInfo(Arg("\\").get(), kEnd, kOpGetMulti);
  };
  if (plugin.backgroundFlags && (plugin.backgroundFlags() & kBackgroundDownload)) {
    Print("getfiles\tbackground");
    InBackground(copy);
  } else {
    copy();
  }
}

void LocalName(const std::string& name, int size) {
  if (!plugin.getLocalName && !plugin.getLocalNameW) {
    Print("localname\tnot exported");
    return;
  }
  const std::string remote = "\\" + name;
  std::string answer;
  BOOL r;
  if (plugin.getLocalNameW) {
    const std::wstring wide = Wide(remote);
    std::vector<WCHAR> buffer(std::max(static_cast<size_t>(std::max(size, 1)), wide.size() + 1) + 8, L'#');
    std::copy(wide.begin(), wide.end(), buffer.begin());
    buffer[wide.size()] = L'\0';
    r = plugin.getLocalNameW(buffer.data(), size);
    answer = Utf8(std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size())));
  } else {
    const std::string ansi = Ansi(remote);
    std::vector<char> buffer(std::max(static_cast<size_t>(std::max(size, 1)), ansi.size() + 1) + 8, '#');
    std::copy(ansi.begin(), ansi.end(), buffer.begin());
    buffer[ansi.size()] = '\0';
    r = plugin.getLocalName(buffer.data(), size);
    answer = Utf8FromAnsi(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
  }
  Print("localname\t" + std::string(r ? "true" : "false") + "\t" + answer);
}

// A bitmap's pixels, top row first, 0xAARRGGBB as 32-bit GetDIBits gives.
std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int& width, int& height) {
  std::vector<uint32_t> pixels;
  BITMAP bm{};
  width = height = 0;
  if (!GetObjectW(bitmap, sizeof bm, &bm)) return pixels;
  width = bm.bmWidth;
  height = bm.bmHeight;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  HDC dc = GetDC(nullptr);
  if (!GetDIBits(dc, bitmap, 0, height, pixels.data(), &bi, DIB_RGB_COLORS)) pixels.clear();
  ReleaseDC(nullptr, dc);
  return pixels;
}

// The pixels of an icon's colour image at its own size, as 32-bit rows.
std::vector<uint32_t> IconPixels(HICON icon, int& width, int& height) {
  std::vector<uint32_t> pixels;
  ICONINFO info{};
  width = height = 0;
  if (!GetIconInfo(icon, &info)) return pixels;
  if (info.hbmColor) pixels = BitmapPixels(info.hbmColor, width, height);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return pixels;
}

// EnumResourceNamesW's callback: collects the numeric ids (a standard-call
// function, which a lambda does not convert to in a 32-bit build).
BOOL CALLBACK CollectResourceId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
  if (IS_INTRESOURCE(name)) {
    reinterpret_cast<std::vector<ULONG_PTR>*>(list)->push_back(reinterpret_cast<ULONG_PTR>(name));
  }
  return TRUE;
}

// Which of the plugin's icon resources `icon` shows: its id, found by
// loading each at the same size and comparing the pixels; "?" for none.
std::string IconResourceOf(HICON icon) {
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = IconPixels(icon, w, h);
  std::vector<ULONG_PTR> ids;
  EnumResourceNamesW(plugin.module, reinterpret_cast<LPCWSTR>(RT_GROUP_ICON), CollectResourceId,
                     reinterpret_cast<LONG_PTR>(&ids));
  for (ULONG_PTR id : ids) {
    HICON candidate = static_cast<HICON>(
        LoadImageW(plugin.module, MAKEINTRESOURCEW(id), IMAGE_ICON, w, h, 0));
    if (candidate == nullptr) continue;
    int cw = 0, ch = 0;
    const bool same = IconPixels(candidate, cw, ch) == pixels && cw == w && ch == h;
    DestroyIcon(candidate);
    if (same && !pixels.empty()) return std::to_string(id);
  }
  return "?";
}

std::string gIconFolder;  // "iconsave": where the icons handed out are drawn

// Writes top-down 0xAARRGGBB pixels over white into `path` as a 24-bit BMP.
void SavePixelsAsBmp(const std::vector<uint32_t>& pixels, int w, int h, const std::string& path) {
  const int rowBytes = (w * 3 + 3) & ~3;
  std::string bmp(54 + static_cast<size_t>(rowBytes) * h, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      const uint32_t a = p >> 24;
      const size_t at = 54 + static_cast<size_t>(h - 1 - y) * rowBytes + static_cast<size_t>(x) * 3;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = (p >> (8 * c)) & 0xFF;
        bmp[at + c] = static_cast<char>((v * a + 255 * (255 - a)) / 255);
      }
    }
  }
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, bmp.data(), static_cast<DWORD>(bmp.size()), &written, nullptr);
  CloseHandle(f);
}

// Draws an icon's pixels over white into FOLDER\<name>.bmp (24-bit), for
// pictures of what the plugin hands the file manager.
void SaveIconPicture(HICON icon, const std::string& name) {
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = IconPixels(icon, w, h);
  if (pixels.empty() || gIconFolder.empty()) return;
  SavePixelsAsBmp(pixels, w, h, gIconFolder + "\\" + name + ".bmp");
}

// A remote name in a MAX_PATH buffer of its own, cut to fit, as the file
// manager hands it to calls that may write into it.
std::vector<WCHAR> WideNameBuffer(const std::string& remote) {
  std::vector<WCHAR> buffer(MAX_PATH, L'\0');
  const std::wstring wide = Wide(remote);
  std::copy_n(wide.begin(), std::min<size_t>(wide.size(), MAX_PATH - 1), buffer.begin());
  return buffer;
}
std::vector<char> AnsiNameBuffer(const std::string& remote) {
  std::vector<char> buffer(MAX_PATH, '\0');
  const std::string ansi = Ansi(remote);
  std::copy_n(ansi.begin(), std::min<size_t>(ansi.size(), MAX_PATH - 1), buffer.begin());
  return buffer;
}

// One FsExtractCustomIcon(W) call; the icon it handed out, if any.
int ExtractIcon(const std::string& remote, int flags, HICON& icon) {
  icon = nullptr;
  if (plugin.extractIconW) {
    std::vector<WCHAR> buffer = WideNameBuffer(remote);
    return plugin.extractIconW(buffer.data(), flags, &icon);
  }
  std::vector<char> buffer = AnsiNameBuffer(remote);
  return plugin.extractIcon(buffer.data(), flags, &icon);
}

// The icon of an entry as the file manager asks for it: in the foreground
// and, for a delayed answer (3), again from a background thread with flag 2.
// Prints "icon <results> <resource id|-> <width>x<height> <name>"; results
// "3,1" for a delayed icon.
void EntryIconOf(const std::string& name, bool small) {
  if (!plugin.extractIcon && !plugin.extractIconW) {
    Print("icon\tnot exported");
    return;
  }
  const std::string remote = "\\" + name;
  const int flags = small ? kIconFlagSmall : 0;
  HICON icon = nullptr;
  int result = ExtractIcon(remote, flags, icon);
  std::string results = std::to_string(result);
  if (result == kIconDelayed) {
    InBackground([&] { result = ExtractIcon(remote, flags | kIconFlagBackground, icon); });
    results += "," + std::to_string(result);
  }
  std::string which = "-", size = "-";
  if ((result == kIconExtracted || result == kIconExtractedDestroy) && icon != nullptr) {
    int w = 0, h = 0;
    IconPixels(icon, w, h);
    which = IconResourceOf(icon);
    size = std::to_string(w) + "x" + std::to_string(h);
    SaveIconPicture(icon, which + "-" + size);
    if (result == kIconExtractedDestroy) DestroyIcon(icon);
  }
  Print("icon\t" + results + "\t" + which + "\t" + size + "\t" + name);
}

std::string gThumbFolder;  // "thumbsave": where the thumbnails handed out are drawn

// The entry's thumbnail as the file manager asks for it, in a box of
// width x height. Prints "thumb <answer> <w>x<h> <average colour RRGGBB>
// <name>" ("-" for no bitmap); the host owns and deletes the bitmap.
void ThumbnailOf(const std::string& name, int width, int height) {
  if (!plugin.previewBitmap && !plugin.previewBitmapW) {
    Print("thumb\tnot exported");
    return;
  }
  const std::string remote = "\\" + name;
  HBITMAP bitmap = nullptr;
  int result;
  if (plugin.previewBitmapW) {
    std::vector<WCHAR> buffer = WideNameBuffer(remote);
    result = plugin.previewBitmapW(buffer.data(), width, height, &bitmap);
  } else {
    std::vector<char> buffer = AnsiNameBuffer(remote);
    result = plugin.previewBitmap(buffer.data(), width, height, &bitmap);
  }
  std::string size = "-", colour = "-";
  if (bitmap != nullptr) {
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = BitmapPixels(bitmap, w, h);
    size = std::to_string(w) + "x" + std::to_string(h);
    if (!pixels.empty()) {
      uint64_t sum[3] = {};
      for (uint32_t p : pixels) {
        for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
      }
      char text[8];
      std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned>(sum[2] / pixels.size()),
                    static_cast<unsigned>(sum[1] / pixels.size()),
                    static_cast<unsigned>(sum[0] / pixels.size()));
      colour = text;
      // Drawn opaque: a thumbnail's alpha is not the file manager's concern.
      std::vector<uint32_t> opaque(pixels);
      for (uint32_t& p : opaque) p |= 0xFF000000u;
      if (!gThumbFolder.empty()) {
        std::string file = name;
        for (char& ch : file) {
          if (ch == '\\' || ch == ':' || ch == '/') ch = '_';
        }
        SavePixelsAsBmp(opaque, w, h, gThumbFolder + "\\" + file + ".bmp");
      }
    }
    DeleteObject(bitmap);
  }
  Print("thumb\t" + std::to_string(result) + "\t" + size + "\t" + colour + "\t" + name);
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

// ---- Columns ----

template <class T>
T Find(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string OwnFolder() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  std::string folder = Utf8(path);
  size_t at = folder.find_last_of('\\');
  return at == std::string::npos ? std::string() : folder.substr(0, at);
}

constexpr int kFtNoMoreFields = 0, kFtDelayed = 0, kDelayIfSlow = 1;
constexpr int kFtNumeric32 = 1, kFtString = 8, kFtStringW = 11;
constexpr int kValueBytes = 4096;  // the buffer a get writes its value into

// What a GetSupportedField answers, or a get answers instead of a value.
std::string TypeName(int type) {
  static const char* const kTypes[] = {"nomorefields", "numeric_32",     "numeric_64", "numeric_floating",
                                       "date",         "time",           "boolean",    "multiplechoice",
                                       "string",       "fulltext",       "datetime",   "stringw"};
  static const char* const kResults[] = {"nosuchfield", "fileerror", "fieldempty", "ondemand"};
  if (type >= 0 && type < static_cast<int>(std::size(kTypes))) return kTypes[type];
  if (type < 0 && -type <= static_cast<int>(std::size(kResults))) return kResults[-type - 1];
  return "type " + std::to_string(type);
}

std::string ResultName(int result) { return result == kFtDelayed ? "delayed" : TypeName(result); }

// A value on one line of the output: tabs and line breaks escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : OneLine(text)) {
    if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// The value a get wrote for `type`, as the output shows it.
std::string ValueText(int type, const unsigned char* buffer) {
  char text[64];
  switch (type) {
    case 1: {  // ft_numeric_32
      int32_t n;
      std::memcpy(&n, buffer, sizeof n);
      return std::to_string(n);
    }
    case 2: {  // ft_numeric_64
      int64_t n;
      std::memcpy(&n, buffer, sizeof n);
      return std::to_string(n);
    }
    case 3: {  // ft_numeric_floating
      double d;
      std::memcpy(&d, buffer, sizeof d);
      std::snprintf(text, sizeof text, "%g", d);
      return text;
    }
    case 4:    // ft_date: year, month, day
    case 5: {  // ft_time: hour, minute, second
      WORD w[3];
      std::memcpy(w, buffer, sizeof w);
      std::snprintf(text, sizeof text, type == 4 ? "%04u-%02u-%02u" : "%u:%02u:%02u", w[0], w[1], w[2]);
      return text;
    }
    case 6: {  // ft_boolean
      int32_t b;
      std::memcpy(&b, buffer, sizeof b);
      return b != 0 ? "1" : "0";
    }
    case 7:  // ft_multiplechoice
    case 8:  // ft_string
    case 9:  // ft_fulltext
      return Escaped(Utf8FromAnsi(std::string(reinterpret_cast<const char*>(buffer),
                                              strnlen(reinterpret_cast<const char*>(buffer), kValueBytes))));
    case 10: {  // ft_datetime
      FILETIME t;
      std::memcpy(&t, buffer, sizeof t);
      return DateOf(t);
    }
    case 11: {  // ft_stringw
      std::wstring w(reinterpret_cast<const WCHAR*>(buffer), kValueBytes / sizeof(WCHAR));
      w.resize(wcsnlen(w.c_str(), w.size()));
      return Escaped(Utf8(w));
    }
    default:
      return "";
  }
}

struct FieldInfo {
  std::string name, units, flags;
  int type = 0;
};

std::vector<FieldInfo> FieldsOf(const ContentFunctions& c) {
  std::vector<FieldInfo> out;
  for (int i = 0; i < 1000; ++i) {
    char name[MAX_PATH] = {}, units[MAX_PATH] = {};
    const int type = c.getSupportedField(i, name, units, MAX_PATH);
    if (type == kFtNoMoreFields) break;
    out.push_back({Utf8FromAnsi(name), Utf8FromAnsi(units),
                   c.getSupportedFieldFlags ? std::to_string(c.getSupportedFieldFlags(i)) : "-", type});
  }
  return out;
}

void PrintFields(const ContentFunctions& c) {
  if (!c.Exported()) {
    Print("fields\tnot exported");
    return;
  }
  const std::vector<FieldInfo> fields = FieldsOf(c);
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& f = fields[i];
    Print("field\t" + std::to_string(i) + "\t" + f.name + "\t" + TypeName(f.type) + "\t" + f.units +
          "\t" + f.flags);
  }
  Print("fields\t" + std::to_string(fields.size()));
}

// Each column of a default view as the file manager reads it: "[=tc.<name>]"
// is one of its own fields, "[=<fs>.<name>]" (optionally ".<unit>") the
// plugin's field of that name. Any other form, the plugin's name among them,
// resolves to nothing and shows an empty column.
void ResolveViewColumns(const std::string& contents, const std::string& headers,
                        const std::vector<FieldInfo>& fields) {
  auto split = [](std::string text) {
    std::vector<std::string> out;
    for (size_t at; (at = text.find("\\n")) != std::string::npos; text.erase(0, at + 2)) {
      out.push_back(text.substr(0, at));
    }
    out.push_back(text);
    return out;
  };
  const std::vector<std::string> columns = split(contents), names = split(headers);
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& c = columns[i];
    std::string answer = "unresolved";
    const bool bracketed = c.size() > 3 && c.compare(0, 2, "[=") == 0 && c.back() == ']';
    const std::string inner = bracketed ? c.substr(2, c.size() - 3) : "";
    if (inner.rfind("tc.", 0) == 0) {
      answer = "tc " + inner.substr(3);
    } else if (inner.rfind("<fs>.", 0) == 0) {
      const std::string field = inner.substr(5, inner.find('.', 5) - 5);
      for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].name == field) answer = "fs " + std::to_string(f) + " " + field;
      }
    }
    Print("viewcolumn\t" + (i < names.size() ? names[i] : "") + "\t" + answer);
  }
}

void PrintDefaultView(const std::vector<FieldInfo>& fields) {
  constexpr int kChars = 1024;
  std::string texts[4];
  BOOL r = FALSE;
  if (gGetDefaultViewW && !gAnsiOnly) {
    std::vector<WCHAR> b[4];
    for (auto& one : b) one.assign(kChars, L'\0');
    r = gGetDefaultViewW(b[0].data(), b[1].data(), b[2].data(), b[3].data(), kChars);
    for (int i = 0; i < 4; ++i) texts[i] = Utf8(b[i].data());
  } else if (gGetDefaultView) {
    std::vector<char> b[4];
    for (auto& one : b) one.assign(kChars, '\0');
    r = gGetDefaultView(b[0].data(), b[1].data(), b[2].data(), b[3].data(), kChars);
    for (int i = 0; i < 4; ++i) texts[i] = Utf8FromAnsi(b[i].data());
  } else {
    Print("view\tnot exported");
    return;
  }
  Print(std::string("view\t") + (r ? "TRUE" : "FALSE") + "\t" + texts[0] + "\t" + texts[1] + "\t" + texts[2] + "\t" +
        texts[3]);
  ResolveViewColumns(texts[0], texts[1], fields);
}

// One get's answer.
struct Answer {
  int result = kFtDelayed;
  std::string value;
};

Answer GetValue(const ContentFunctions& c, const std::string& name, int field, int flags) {
  std::vector<unsigned char> buffer(kValueBytes + sizeof(WCHAR), 0);
  const int r = c.getValueW ? c.getValueW(ArgW(name).get(), field, 0, buffer.data(), kValueBytes, flags)
                            : c.getValue(Arg(name).get(), field, 0, buffer.data(), kValueBytes, flags);
  return {r, ValueText(r, buffer.data())};
}

void StopGet(const ContentFunctions& c, const std::string& name) {
  if (c.stopGetValueW) {
    c.stopGetValueW(ArgW(name).get());
  } else {
    c.stopGetValue(Arg(name).get());
  }
}

// The gets of one field of one file: the foreground one, and the background
// one when the first was delayed.
struct Gets {
  Answer foreground;
  std::optional<Answer> background;
};

// Every field of every file, in MODE (see the top); the output in the order
// of the files and fields whatever thread made each get. `names` are what the
// plugin gets, `shown` what the output calls them.
void Columns(const ContentFunctions& c, const std::vector<std::string>& names,
             const std::vector<std::string>& shown, const std::string& mode) {
  if (!c.Exported()) {
    Print("columns\tnot exported");
    return;
  }
  if (mode != "two" && mode != "one" && mode != "split") {
    Print("columns\tunknown mode\t" + mode);
    return;
  }
  const std::vector<FieldInfo> fields = FieldsOf(c);
  const int fieldCount = static_cast<int>(fields.size());
  std::vector<std::vector<Gets>> gets(names.size(), std::vector<Gets>(fields.size()));
  // Both gets of every field of file `i`, one after the other.
  auto both = [&](size_t i) {
    for (int f = 0; f < fieldCount; ++f) {
      gets[i][f].foreground = GetValue(c, names[i], f, kDelayIfSlow);
      if (gets[i][f].foreground.result == kFtDelayed) gets[i][f].background = GetValue(c, names[i], f, 0);
    }
  };
  if (mode == "one") {
    for (size_t i = 0; i < names.size(); ++i) both(i);
  } else if (mode == "split") {
    auto every = [&](size_t first) {
      for (size_t i = first; i < names.size(); i += 2) both(i);
    };
    std::thread other(every, 1);
    every(0);
    other.join();
  } else {
    // The background thread takes the delayed gets as the foreground hands
    // them over.
    std::mutex lock;
    std::condition_variable handed;
    std::vector<std::pair<size_t, int>> delayed;
    bool foregroundDone = false;
    std::thread background([&] {
      for (size_t next = 0;;) {
        std::pair<size_t, int> job;
        {
          std::unique_lock<std::mutex> hold(lock);
          handed.wait(hold, [&] { return next < delayed.size() || foregroundDone; });
          if (next == delayed.size()) return;
          job = delayed[next++];
        }
        gets[job.first][job.second].background = GetValue(c, names[job.first], job.second, 0);
      }
    });
    for (size_t i = 0; i < names.size(); ++i) {
      for (int f = 0; f < fieldCount; ++f) {
        const Answer a = GetValue(c, names[i], f, kDelayIfSlow);
        std::lock_guard<std::mutex> hold(lock);
        gets[i][f].foreground = a;
        if (a.result == kFtDelayed) {
          delayed.emplace_back(i, f);
          handed.notify_one();
        }
      }
    }
    {
      std::lock_guard<std::mutex> hold(lock);
      foregroundDone = true;
    }
    handed.notify_one();
    background.join();
  }
  for (size_t i = 0; i < names.size(); ++i) {
    for (int f = 0; f < fieldCount; ++f) {
      const std::string head = "column\t" + shown[i] + "\t" + fields[f].name + "\t";
      const Gets& g = gets[i][f];
      Print(head + "fg\t" + ResultName(g.foreground.result) + "\t" + g.foreground.value);
      if (g.background) Print(head + "bg\t" + ResultName(g.background->result) + "\t" + g.background->value);
    }
  }
  Print("columns\t" + std::to_string(names.size()) + "\t" + std::to_string(fields.size()) + "\t" + mode);
}

// A background get of Exact length while this thread stops it, again and
// again until that get returns (a stop reaches only a walk that runs).
void StopGetWhileRunning(const ContentFunctions& c, const std::string& name, const std::string& shown) {
  if (!c.Exported() || (!c.stopGetValue && !c.stopGetValueW)) {
    Print("stopget\tnot exported");
    return;
  }
  const std::vector<FieldInfo> fields = FieldsOf(c);
  int exact = -1;
  for (size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].name == "Exact length") exact = static_cast<int>(f);
  }
  if (exact < 0) {
    Print("stopget\tno field Exact length");
    return;
  }
  std::atomic<bool> done{false};
  Answer answer;
  std::thread background([&] {
    answer = GetValue(c, name, exact, 0);
    done = true;
  });
  while (!done) {
    StopGet(c, name);
    Sleep(1);
  }
  background.join();
  Print("stopget\t" + ResultName(answer.result) + "\t" + answer.value + "\t" + shown);
}

// The column functions `prefix` ("Fs" or "") names in `module`.
ContentFunctions BindContent(HMODULE module, const std::string& prefix) {
  ContentFunctions c;
  auto find = [&](const char* name, auto& to) {
    to = Find<std::remove_reference_t<decltype(to)>>(module, (prefix + name).c_str());
  };
  find("ContentGetSupportedField", c.getSupportedField);
  find("ContentGetSupportedFieldFlags", c.getSupportedFieldFlags);
  find("ContentGetValue", c.getValue);
  find("ContentStopGetValue", c.stopGetValue);
  find("ContentSetValue", c.setValue);
  if (!gAnsiOnly) {
    find("ContentGetValueW", c.getValueW);
    find("ContentStopGetValueW", c.stopGetValueW);
    find("ContentSetValueW", c.setValueW);
  }
  if (!prefix.empty()) c.offersSets = Find<FsSetAttrProc>(module, "FsSetAttr") != nullptr;
  return c;
}

// The fields "setfield" gathered for the next "setfiles" / "wdxsetfiles":
// field name and value (UTF-8), in order.
std::vector<std::pair<std::string, std::string>> gSetFields;

// What "Change attributes" does with the plugin's fields for these files:
// for each file the fields one after another, the first call flagged
// setflags_first_attribute (1), the last setflags_last_attribute (2); then
// one end call without a file name and field -1. A text field's value goes
// as the field's type in the entry-point set's form (ft_stringw through the
// W function, ft_string in the code page otherwise), a number as its int.
// Prints "set <answer> <field> <name>" per call and "setend <answer>".
void SetFields(const ContentFunctions& c, const std::vector<std::string>& remote,
               const std::vector<std::string>& shown) {
  if ((!c.setValue && !c.setValueW) || !c.offersSets) {
    Print("set\tnot offered");
    return;
  }
  const std::vector<FieldInfo> fields = FieldsOf(c);
  const bool wide = c.setValueW != nullptr;
  auto call = [&](const std::string* name, int index, int type, const std::string& value, int flags) {
    if (wide) {
      std::wstring n = name ? Wide(*name) : std::wstring();
      std::wstring text = Wide(value);
      int32_t number = std::atoi(value.c_str());
      void* data = type == kFtNumeric32 ? static_cast<void*>(&number) : static_cast<void*>(text.data());
      const int sent = type == kFtNumeric32 ? type : kFtStringW;
      return c.setValueW(name ? n.data() : nullptr, index, 0, sent, name ? data : nullptr, flags);
    }
    std::string n = name ? Ansi(*name) : std::string();
    std::string text = Ansi(value);
    int32_t number = std::atoi(value.c_str());
    void* data = type == kFtNumeric32 ? static_cast<void*>(&number) : static_cast<void*>(text.data());
    const int sent = type == kFtNumeric32 ? type : kFtString;
    return c.setValue(name ? n.data() : nullptr, index, 0, sent, name ? data : nullptr, flags);
  };
  for (size_t f = 0; f < remote.size(); ++f) {
    for (size_t i = 0; i < gSetFields.size(); ++i) {
      int index = -1, type = kFtString;
      for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k].name == gSetFields[i].first) index = static_cast<int>(k), type = fields[k].type;
      }
      const int flags = (i == 0 ? kSetFirst : 0) | (i + 1 == gSetFields.size() ? kSetLast : 0);
      const int answer = call(&remote[f], index, type, gSetFields[i].second, flags);
      Print("set\t" + std::to_string(answer) + "\t" + gSetFields[i].first + "\t" + shown[f]);
    }
  }
  Print("setend\t" + std::to_string(call(nullptr, -1, 0, "", 0)));
}

// The *.mp3 files of a folder, full paths sorted by name.
std::vector<std::string> Mp3Files(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(Wide(folder + "\\*.mp3").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(Utf8(d.cFileName));
    } while (FindNextFileW(h, &d));
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  for (auto& n : names) n = folder + "\\" + n;
  return names;
}

bool LoadContentPlugin(const std::string& path) {
  if (gWdxModule != nullptr) return true;
  gWdxModule = LoadLibraryW(Wide(path).c_str());
  if (gWdxModule == nullptr) {
    Print("wdx load failed\t" + std::to_string(GetLastError()));
    return false;
  }
  Print("wdx loaded\t" + path);
  wdxContent = BindContent(gWdxModule, "");
  auto setDefaults = Find<SetDefaultParamsProc>(gWdxModule, "ContentSetDefaultParams");
  if (setDefaults) {
    ContentDefaultParams params{};
    params.size = sizeof params;
    params.PluginInterfaceVersionHi = 2;
    params.PluginInterfaceVersionLow = 0;
    std::snprintf(params.DefaultIniName, sizeof params.DefaultIniName, "%s",
                  Ansi(OwnFolder() + "\\contplug.ini").c_str());
    setDefaults(&params);
    Print("defaultparams\tcalled");
  } else {
    Print("defaultparams\tnot exported");
  }
  return true;
}

void ContentPluginColumns(const std::vector<std::string>& parts) {
  if (parts.size() < 2 || !LoadContentPlugin(parts[0])) return;
  auto detect = Find<GetDetectStringProc>(gWdxModule, "ContentGetDetectString");
  if (detect) {
    char text[MAX_PATH] = {};
    detect(text, MAX_PATH);
    Print("detect\t" + Utf8FromAnsi(text));
  } else {
    Print("detect\tnot exported");
  }
  PrintFields(wdxContent);
  const std::vector<std::string> files = Mp3Files(parts[1]);
  Columns(wdxContent, files, files, parts.size() > 2 ? parts[2] : "two");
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
  } else if (word == "getfile") {
    GetFile(Split(rest, '|'));
  } else if (word == "getfiles") {
    GetFiles(Split(rest, '|'));
  } else if (word == "getflags") {
    gGetFlags = CopyFlags(rest);
  } else if (word == "links") {
    Print(plugin.linksToLocalFiles ? "links\t" + std::string(plugin.linksToLocalFiles() ? "true" : "false")
                                   : "links\tnot exported");
  } else if (word == "stopat") {
    gStopAtPercent = rest == "off" ? -1 : std::atoi(rest.c_str());
  } else if (word == "localname") {
    auto parts = Split(rest, '|');
    LocalName(parts[0], parts.size() > 1 ? std::atoi(parts[1].c_str()) : 1024);
  } else if (word == "icon") {
    auto parts = Split(rest, '|');
    EntryIconOf(parts[0], parts.size() > 1 && parts[1] == "small");
  } else if (word == "icons") {
    for (const auto& n : gListedNames) EntryIconOf(n, rest == "small");
  } else if (word == "setfield") {
    if (rest.empty()) {
      gSetFields.clear();
    } else {
      const size_t eq = rest.find('=');
      gSetFields.emplace_back(rest.substr(0, eq), eq == std::string::npos ? "" : rest.substr(eq + 1));
    }
  } else if (word == "setfiles") {
    std::vector<std::string> names = Split(rest, '|'), remote;
    for (const auto& n : names) remote.push_back("\\" + n);
    SetFields(panelContent, remote, names);
  } else if (word == "wdxsetfiles") {
    const std::vector<std::string> files = Split(rest, '|');
    SetFields(wdxContent, files, files);
  } else if (word == "thumb") {
    auto parts = Split(rest, '|');
    ThumbnailOf(parts[0], parts.size() > 1 ? std::atoi(parts[1].c_str()) : 96,
                parts.size() > 2 ? std::atoi(parts[2].c_str()) : 96);
  } else if (word == "thumbs") {
    auto parts = Split(rest, '|');
    const int w = !parts.empty() && !parts[0].empty() ? std::atoi(parts[0].c_str()) : 96;
    const int h = parts.size() > 1 ? std::atoi(parts[1].c_str()) : w;
    for (const auto& n : gListedNames) ThumbnailOf(n, w, h);
  } else if (word == "thumbsave") {
    gThumbFolder = rest;
  } else if (word == "iconsave") {
    gIconFolder = rest;
  } else if (word == "background") {
    Print("background\t" + (plugin.backgroundFlags ? std::to_string(plugin.backgroundFlags()) : "-"));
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
  } else if (word == "fields") {
    PrintFields(panelContent);
  } else if (word == "view") {
    PrintDefaultView(panelContent.Exported() ? FieldsOf(panelContent) : std::vector<FieldInfo>{});
  } else if (word == "columns") {
    std::vector<std::string> remote;
    for (const auto& n : gListedNames) remote.push_back("\\" + n);
    Columns(panelContent, remote, gListedNames, rest.empty() ? "two" : rest);
  } else if (word == "stopget") {
    StopGetWhileRunning(panelContent, "\\" + rest, rest);
  } else if (word == "wdx") {
    ContentPluginColumns(Split(rest, '|'));
  } else if (word == "wdxstopget") {
    if (gWdxModule == nullptr) {
      Print("stopget\tno content plugin loaded");
    } else {
      StopGetWhileRunning(wdxContent, rest, rest);
    }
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
  gAnsiOnly = ansiOnly;
  plugin.linksToLocalFiles = Find<FsLinksToLocalFilesProc>(module, "FsLinksToLocalFiles");
  plugin.getLocalName = Find<FsGetLocalNameProc>(module, "FsGetLocalName");
  if (!ansiOnly) plugin.getLocalNameW = Find<FsGetLocalNameWProc>(module, "FsGetLocalNameW");
  plugin.extractIcon = Find<FsExtractCustomIconProc>(module, "FsExtractCustomIcon");
  if (!ansiOnly) plugin.extractIconW = Find<FsExtractCustomIconWProc>(module, "FsExtractCustomIconW");
  plugin.backgroundFlags = Find<FsGetBackgroundFlagsProc>(module, "FsGetBackgroundFlags");
  plugin.previewBitmap = Find<FsGetPreviewBitmapProc>(module, "FsGetPreviewBitmap");
  if (!ansiOnly) plugin.previewBitmapW = Find<FsGetPreviewBitmapWProc>(module, "FsGetPreviewBitmapW");
  plugin.module = module;
  panelContent = BindContent(module, "Fs");
  gGetDefaultView = Find<GetDefaultViewProc>(module, "FsContentGetDefaultView");
  gGetDefaultViewW = Find<GetDefaultViewWProc>(module, "FsContentGetDefaultViewW");

  RootName(MAX_PATH);
  const int init = plugin.initW ? plugin.initW(kPluginNumber, ProgressW, nullptr, nullptr)
                                : plugin.init(kPluginNumber, Progress, nullptr, nullptr);
  Print("init\t" + std::to_string(init));
  int failures = 0;
  for (const auto& c : commands) {
    if (!Run(c)) ++failures;
  }
  // The file manager tells a content plugin before it unloads it.
  auto unloading = gWdxModule ? Find<void(__stdcall*)()>(gWdxModule, "ContentPluginUnloading") : nullptr;
  if (unloading) unloading();
  Print("done");
  std::fflush(stdout);
  // The watcher thread may be inside a window call: end without joining it.
  ExitProcess(failures == 0 ? 0 : 1);
}
