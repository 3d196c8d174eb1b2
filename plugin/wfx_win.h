#pragma once
// The file-system plugin interface of the file manager, as far as this plugin
// uses it: the progress callbacks and the exports, single-byte and Unicode
// (the result and status constants are in wfx_constants.h). A host that
// finds the Unicode exports (names ending in W) calls them instead of the
// single-byte ones, with UTF-16 names and paths of up to 1023 characters;
// FsFindClose, FsStatusInfo and FsGetDefRootName have one form only. Every
// export uses the Windows standard call and is exported under its plain name
// (see lirobox.def). Windows only.

#include <windows.h>

#include "plugin/wfx_constants.h"

// Progress report: plugin number, source name, target name, percent done.
// A result of 1 asks the plugin to cancel.
typedef int(__stdcall* tProgressProc)(int PluginNr, char* SourceName, char* TargetName,
                                      int PercentDone);
// The same with UTF-16 names, handed to FsInitW.
typedef int(__stdcall* tProgressProcW)(int PluginNr, WCHAR* SourceName, WCHAR* TargetName,
                                       int PercentDone);
// The host also hands over a log and a request callback. The plugin never
// calls them, so only their size as arguments matters here.
typedef void* tLogProc;
typedef void* tRequestProc;

extern "C" {
int __stdcall FsInit(int PluginNr, tProgressProc pProgressProc, tLogProc pLogProc,
                     tRequestProc pRequestProc);
void __stdcall FsGetDefRootName(char* DefRootName, int maxlen);
HANDLE __stdcall FsFindFirst(char* Path, WIN32_FIND_DATAA* FindData);
BOOL __stdcall FsFindNext(HANDLE Hdl, WIN32_FIND_DATAA* FindData);
int __stdcall FsFindClose(HANDLE Hdl);
void __stdcall FsStatusInfo(char* RemoteDir, int InfoStartEnd, int InfoOperation);
int __stdcall FsPutFile(char* LocalName, char* RemoteName, int CopyFlags);
// RemoteInfo points at the host's description of the remote file; never read.
int __stdcall FsGetFile(char* RemoteName, char* LocalName, int CopyFlags, void* RemoteInfo);
BOOL __stdcall FsDeleteFile(char* RemoteName);
// The panel's entries are local files: the host may ask for their paths.
BOOL __stdcall FsLinksToLocalFiles();
// Rewrites RemoteName (a buffer of maxlen units) with the entry's local path.
BOOL __stdcall FsGetLocalName(char* RemoteName, int maxlen);
int __stdcall FsExecuteFile(HWND MainWin, char* RemoteName, char* Verb);
// The icon of an entry. ExtractFlags: FS_ICONFLAG_*. Answers FS_ICON_*; with
// FS_ICON_EXTRACTED the plugin keeps the icon it put in *TheIcon.
int __stdcall FsExtractCustomIcon(char* RemoteName, int ExtractFlags, HICON* TheIcon);
// A thumbnail of an entry, fitting width x height: FS_BITMAP_EXTRACTED with
// a bitmap in *ReturnedBitmap that the host then owns, or FS_BITMAP_NONE.
int __stdcall FsGetPreviewBitmap(char* RemoteName, int width, int height, HBITMAP* ReturnedBitmap);
// Which operations the host may run in a background thread: BG_* or-ed.
int __stdcall FsGetBackgroundFlags();

// The Unicode forms: same meanings and results.
int __stdcall FsInitW(int PluginNr, tProgressProcW pProgressProcW, tLogProc pLogProcW,
                      tRequestProc pRequestProcW);
HANDLE __stdcall FsFindFirstW(WCHAR* Path, WIN32_FIND_DATAW* FindData);
BOOL __stdcall FsFindNextW(HANDLE Hdl, WIN32_FIND_DATAW* FindData);
int __stdcall FsPutFileW(WCHAR* LocalName, WCHAR* RemoteName, int CopyFlags);
int __stdcall FsExtractCustomIconW(WCHAR* RemoteName, int ExtractFlags, HICON* TheIcon);
int __stdcall FsGetFileW(WCHAR* RemoteName, WCHAR* LocalName, int CopyFlags, void* RemoteInfo);
BOOL __stdcall FsDeleteFileW(WCHAR* RemoteName);
int __stdcall FsExecuteFileW(HWND MainWin, WCHAR* RemoteName, WCHAR* Verb);
BOOL __stdcall FsGetLocalNameW(WCHAR* RemoteName, int maxlen);
int __stdcall FsGetPreviewBitmapW(WCHAR* RemoteName, int width, int height, HBITMAP* ReturnedBitmap);
}
