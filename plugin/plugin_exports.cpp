// The exported functions. Each body runs inside one guard that catches every
// C++ exception and answers with the export's failure value, so nothing is
// thrown into the file manager. Structured exceptions (access violations)
// are not caught: MinGW has no __try, and a vectored handler would act for
// the whole host process. Instead no export dereferences a pointer it was
// not given: null arguments are read as empty texts or refused.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "plugin/plugin_core.h"
#include "plugin/plugin_win.h"
#include "plugin/wfx.h"

namespace lirobox {
namespace {

// Made at the first export call, not while the DLL is loaded.
WindowsPlatform& Platform() {
  static WindowsPlatform platform;
  return platform;
}

Plugin& ThePlugin() {
  static Plugin plugin(Platform());
  return plugin;
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

template <class Body, class Result>
Result Guarded(Result failure, Body body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// Copies a text into a fixed char array, cut to fit with its terminating zero.
template <std::size_t N>
void CopyText(char (&to)[N], const std::string& text) {
  std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

FILETIME FileTime(uint64_t t) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(t);
  f.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return f;
}

void ToFindData(const FindRecord& record, WIN32_FIND_DATAA& findData) {
  findData.dwFileAttributes = record.Attributes;
  findData.ftCreationTime = FileTime(record.CreationTime);
  findData.ftLastAccessTime = FileTime(record.LastAccessTime);
  findData.ftLastWriteTime = FileTime(record.LastWriteTime);
  findData.nFileSizeHigh = record.SizeHigh;
  findData.nFileSizeLow = record.SizeLow;
  if (record.FromFile) {
    findData.dwReserved0 = record.Reserved0;
    findData.dwReserved1 = record.Reserved1;
    CopyText(findData.cAlternateFileName, record.AlternateName);
  }
  CopyText(findData.cFileName, record.FileName);
}

const HANDLE kNoEntry = INVALID_HANDLE_VALUE;
// The value of a true BOOL in this interface.
constexpr BOOL kTrue = -1;

}  // namespace
}  // namespace lirobox

using namespace lirobox;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Under the loader lock: only record where the DLL and the host live.
  if (reason == DLL_PROCESS_ATTACH) RecordLoad(module);
  return TRUE;
}

extern "C" int __stdcall FsInit(int PluginNr, tProgressProc pProgressProc, tLogProc,
                                tRequestProc) {
  return Guarded(0, [&] {
    int result = ThePlugin().FsInit(PluginNr);
    Platform().SetProgressCallback(pProgressProc);
    return result;
  });
}

extern "C" void __stdcall FsGetDefRootName(char* DefRootName, int maxlen) {
  CopyRootName(DefRootName, maxlen);
}

extern "C" HANDLE __stdcall FsFindFirst(char* Path, WIN32_FIND_DATAA* FindData) {
  HANDLE result = Guarded(kNoEntry, [&] {
    FindRecord record;
    if (FindData == nullptr || !ThePlugin().FsFindFirst(Text(Path), record)) return kNoEntry;
    ToFindData(record, *FindData);
    return HANDLE(nullptr);  // one listing at a time: the handle is always 0
  });
  if (result == kNoEntry) SetLastError(ERROR_NO_MORE_FILES);
  return result;
}

extern "C" BOOL __stdcall FsFindNext(HANDLE, WIN32_FIND_DATAA* FindData) {
  return Guarded(BOOL(FALSE), [&] {
    FindRecord record;
    if (FindData == nullptr || !ThePlugin().FsFindNext(record)) return BOOL(FALSE);
    ToFindData(record, *FindData);
    return kTrue;
  });
}

extern "C" int __stdcall FsFindClose(HANDLE) {
  return Guarded(0, [&] { return ThePlugin().FsFindClose(); });
}

extern "C" void __stdcall FsStatusInfo(char*, int InfoStartEnd, int InfoOperation) {
  Guarded(0, [&] {
    ThePlugin().FsStatusInfo(InfoStartEnd, InfoOperation);
    return 0;
  });
}

extern "C" int __stdcall FsPutFile(char* LocalName, char*, int) {
  return Guarded(FS_FILE_WRITEERROR, [&] { return ThePlugin().FsPutFile(Text(LocalName)); });
}

extern "C" int __stdcall FsGetFile(char*, char*, int, void*) {
  return Guarded(FS_FILE_NOTSUPPORTED, [&] { return ThePlugin().FsGetFile(); });
}

extern "C" BOOL __stdcall FsDeleteFile(char* RemoteName) {
  return Guarded(BOOL(FALSE), [&] {
    return ThePlugin().FsDeleteFile(Text(RemoteName)) ? kTrue : BOOL(FALSE);
  });
}

extern "C" int __stdcall FsExecuteFile(HWND, char* RemoteName, char* Verb) {
  return Guarded(FS_EXEC_ERROR,
                 [&] { return ThePlugin().FsExecuteFile(Text(RemoteName), Text(Verb)); });
}
