// The exported functions. Each body runs inside one guard that catches every
// C++ exception and answers with the export's failure value, so nothing is
// thrown into the file manager. Structured exceptions (access violations)
// are not caught: MinGW has no __try, and a vectored handler would act for
// the whole host process. Instead no export dereferences a pointer it was
// not given: null arguments are read as empty texts or refused.
//
// The single-byte and the Unicode (W) exports share one body each; texts
// reach the plugin core in UTF-8 (see plugin_core.h).

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "base/codepage.h"
#include "base/picture_win.h"
#include "base/utf.h"
#include "columns/export_support_win.h"
#include "columns/host_buffer.h"
#include "plugin/find_data_win.h"
#include "plugin/panel_fields.h"
#include "plugin/panel_rules.h"
#include "plugin/plugin_core.h"
#include "plugin/plugin_win.h"
#include "plugin/wfx_win.h"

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

const HANDLE kNoEntry = INVALID_HANDLE_VALUE;
// The value of a true BOOL in this interface.
constexpr BOOL kTrue = -1;

// The bodies shared by the single-byte and the Unicode exports.
template <class ProgressProc>
int Init(int pluginNr, ProgressProc progress) {
  return Guarded(0, [&] {
    int result = ThePlugin().FsInit(pluginNr);
    Platform().SetProgressCallback(progress);
    return result;
  });
}

template <class Char, class FindData>
HANDLE FindFirst(const Char* path, FindData* findData) {
  HANDLE result = Guarded(kNoEntry, [&] {
    FindRecord record;
    if (findData == nullptr || !ThePlugin().FsFindFirst(HostTextToUtf8(path), record)) return kNoEntry;
    ToFindData(record, *findData);
    return HANDLE(nullptr);  // one listing at a time: the handle is always 0
  });
  if (result == kNoEntry) SetLastError(ERROR_NO_MORE_FILES);
  return result;
}

template <class FindData>
BOOL FindNext(FindData* findData) {
  return Guarded(BOOL(FALSE), [&] {
    FindRecord record;
    if (findData == nullptr || !ThePlugin().FsFindNext(record)) return BOOL(FALSE);
    ToFindData(record, *findData);
    return kTrue;
  });
}

template <class Char>
int PutFile(const Char* localName) {
  return Guarded(FS_FILE_WRITEERROR, [&] { return ThePlugin().FsPutFile(HostTextToUtf8(localName)); });
}

template <class Char>
int GetFile(const Char* remoteName, const Char* localName, int copyFlags) {
  return Guarded(FS_FILE_READERROR, [&] {
    if (remoteName == nullptr || localName == nullptr) return FS_FILE_NOTFOUND;
    return ThePlugin().FsGetFile(HostTextToUtf8(remoteName), HostTextToUtf8(localName), copyFlags);
  });
}

// The entry's path written over remoteName in the export's form, when it
// fits maxlen units with the terminating zero; the buffer is left otherwise.
BOOL WriteLocalName(const std::string& path, char* remoteName, int maxlen) {
  if (!FitsCodePage(path)) return FALSE;  // the code page cannot name the file
  const std::string ansi = Utf8ToAnsi(path);
  if (ansi.find('\0') != std::string::npos || ansi.size() + 1 > static_cast<std::size_t>(maxlen)) return FALSE;
  std::memcpy(remoteName, ansi.c_str(), ansi.size() + 1);
  return kTrue;
}

BOOL WriteLocalName(const std::string& path, WCHAR* remoteName, int maxlen) {
  const std::u16string wide = Utf8ToWide(path);
  if (wide.size() + 1 > static_cast<std::size_t>(maxlen)) return FALSE;
  std::memcpy(remoteName, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return kTrue;
}

template <class Char>
BOOL GetLocalName(Char* remoteName, int maxlen) {
  return Guarded(BOOL(FALSE), [&] {
    if (remoteName == nullptr || maxlen <= 0) return BOOL(FALSE);
    const std::optional<std::string> path = ThePlugin().FsGetLocalName(HostTextToUtf8(remoteName));
    return path ? WriteLocalName(*path, remoteName, maxlen) : BOOL(FALSE);
  });
}

template <class Char>
BOOL DeleteEntry(const Char* remoteName) {
  return Guarded(BOOL(FALSE), [&] {
    return ThePlugin().FsDeleteFile(HostTextToUtf8(remoteName)) ? kTrue : BOOL(FALSE);
  });
}

template <class Char>
int ExecuteFile(const Char* remoteName, const Char* verb) {
  return Guarded(FS_EXEC_ERROR,
                 [&] { return ThePlugin().FsExecuteFile(HostTextToUtf8(remoteName), HostTextToUtf8(verb)); });
}

// Field gets: single-byte strings from FsContentGetValue, UTF-16 from the W
// form.
template <class Char>
int ContentGetValue(const Char* fileName, int fieldIndex, void* fieldValue, int maxlen,
                    int flags) {
  return GuardedContentGet(fileName, fieldValue, [&](const std::string& name, TextUnits units) {
    return ThePlugin().FsContentGetValue(name, fieldIndex, units, fieldValue, maxlen, flags);
  });
}

template <class Char>
void ContentStopGetValue(const Char* fileName) {
  GuardedContentStop(fileName,
                     [](const std::string& name) { ThePlugin().FsContentStopGetValue(name); });
}

template <class Char>
BOOL GetDefaultView(Char* contents, Char* headers, Char* widths, Char* options, int maxlen) {
  return Guarded(BOOL(FALSE), [&] {
    using Unit = std::conditional_t<sizeof(Char) == 1, char, char16_t>;
    const DefaultView view = PanelDefaultView();
    const bool whole = CopyViewText(view.contents, reinterpret_cast<Unit*>(contents), maxlen) &&
                       CopyViewText(view.headers, reinterpret_cast<Unit*>(headers), maxlen) &&
                       CopyViewText(view.widths, reinterpret_cast<Unit*>(widths), maxlen) &&
                       CopyViewText(view.options, reinterpret_cast<Unit*>(options), maxlen);
    return whole ? kTrue : BOOL(FALSE);
  });
}

template <class Char>
int ContentSetValue(const Char* remoteName, int fieldIndex, int fieldType, const void* fieldValue,
                    int flags) {
  return GuardedContentSet(remoteName, fieldIndex, fieldType, fieldValue, flags,
                           [](const std::string& name, int field, const std::string& value, int f) {
                             return ThePlugin().FsContentSetValue(name, field, value, f);
                           });
}

template <class Char>
int ExtractCustomIcon(Char* remoteName, int extractFlags, HICON* theIcon) {
  return Guarded(FS_ICON_USEDEFAULT, [&] {
    if (remoteName == nullptr || theIcon == nullptr) return FS_ICON_USEDEFAULT;
    const EntryIcon icon = ThePlugin().FsExtractCustomIcon(
        HostTextToUtf8(remoteName), (extractFlags & FS_ICONFLAG_BACKGROUND) != 0);
    if (icon == EntryIcon::Delayed) return FS_ICON_DELAYED;
    if (icon == EntryIcon::Default) return FS_ICON_USEDEFAULT;
    HICON handle = EntryIconHandle(icon, (extractFlags & FS_ICONFLAG_SMALL) != 0);
    if (handle == nullptr) return FS_ICON_USEDEFAULT;
    *theIcon = handle;  // the plugin keeps it: the host must not destroy it
    return FS_ICON_EXTRACTED;
  });
}

// The entry's cover scaled to fit the box, as the file manager's thumbnail;
// the file manager draws its own for an entry without a cover or one that
// cannot be decoded. A thumbnail is at most as large as its picture.
template <class Char>
int PreviewBitmap(Char* remoteName, int width, int height, HBITMAP* returnedBitmap) {
  return Guarded(FS_BITMAP_NONE, [&] {
    if (remoteName == nullptr || returnedBitmap == nullptr || width <= 0 || height <= 0) {
      return FS_BITMAP_NONE;
    }
    const std::optional<std::string> cover = ThePlugin().EntryCover(HostTextToUtf8(remoteName));
    if (!cover) return FS_BITMAP_NONE;
    const std::optional<DecodedPicture> picture = DecodePicture(*cover);
    if (!picture) return FS_BITMAP_NONE;
    HBITMAP bitmap = ScaledBitmap(*picture, width, height, false, GetSysColor(COLOR_WINDOW));
    if (bitmap == nullptr) return FS_BITMAP_NONE;
    *returnedBitmap = bitmap;
    return FS_BITMAP_EXTRACTED;
  });
}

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
  return Init(PluginNr, pProgressProc);
}

extern "C" int __stdcall FsInitW(int PluginNr, tProgressProcW pProgressProcW, tLogProc,
                                 tRequestProc) {
  return Init(PluginNr, pProgressProcW);
}

extern "C" void __stdcall FsGetDefRootName(char* DefRootName, int maxlen) {
  CopyRootName(DefRootName, maxlen);
}

extern "C" HANDLE __stdcall FsFindFirst(char* Path, WIN32_FIND_DATAA* FindData) {
  return FindFirst(Path, FindData);
}

extern "C" HANDLE __stdcall FsFindFirstW(WCHAR* Path, WIN32_FIND_DATAW* FindData) {
  return FindFirst(Path, FindData);
}

extern "C" BOOL __stdcall FsFindNext(HANDLE, WIN32_FIND_DATAA* FindData) { return FindNext(FindData); }

extern "C" BOOL __stdcall FsFindNextW(HANDLE, WIN32_FIND_DATAW* FindData) { return FindNext(FindData); }

extern "C" int __stdcall FsFindClose(HANDLE) {
  return Guarded(0, [&] { return ThePlugin().FsFindClose(); });
}

extern "C" void __stdcall FsStatusInfo(char*, int InfoStartEnd, int InfoOperation) {
  Guarded(0, [&] {
    ThePlugin().FsStatusInfo(InfoStartEnd, InfoOperation);
    return 0;
  });
}

extern "C" int __stdcall FsPutFile(char* LocalName, char*, int) { return PutFile(LocalName); }

extern "C" int __stdcall FsPutFileW(WCHAR* LocalName, WCHAR*, int) { return PutFile(LocalName); }

extern "C" int __stdcall FsGetFile(char* RemoteName, char* LocalName, int CopyFlags, void*) {
  return GetFile(RemoteName, LocalName, CopyFlags);
}

extern "C" int __stdcall FsGetFileW(WCHAR* RemoteName, WCHAR* LocalName, int CopyFlags, void*) {
  return GetFile(RemoteName, LocalName, CopyFlags);
}

extern "C" BOOL __stdcall FsLinksToLocalFiles() { return kTrue; }

extern "C" BOOL __stdcall FsGetLocalName(char* RemoteName, int maxlen) {
  return GetLocalName(RemoteName, maxlen);
}

extern "C" BOOL __stdcall FsGetLocalNameW(WCHAR* RemoteName, int maxlen) {
  return GetLocalName(RemoteName, maxlen);
}

extern "C" int __stdcall FsExtractCustomIcon(char* RemoteName, int ExtractFlags, HICON* TheIcon) {
  return ExtractCustomIcon(RemoteName, ExtractFlags, TheIcon);
}

extern "C" int __stdcall FsGetPreviewBitmap(char* RemoteName, int width, int height,
                                             HBITMAP* ReturnedBitmap) {
  return PreviewBitmap(RemoteName, width, height, ReturnedBitmap);
}

extern "C" int __stdcall FsGetPreviewBitmapW(WCHAR* RemoteName, int width, int height,
                                              HBITMAP* ReturnedBitmap) {
  return PreviewBitmap(RemoteName, width, height, ReturnedBitmap);
}

extern "C" int __stdcall FsExtractCustomIconW(WCHAR* RemoteName, int ExtractFlags, HICON* TheIcon) {
  return ExtractCustomIcon(RemoteName, ExtractFlags, TheIcon);
}

extern "C" int __stdcall FsGetBackgroundFlags() { return BG_DOWNLOAD; }

extern "C" BOOL __stdcall FsDeleteFile(char* RemoteName) { return DeleteEntry(RemoteName); }

extern "C" BOOL __stdcall FsDeleteFileW(WCHAR* RemoteName) { return DeleteEntry(RemoteName); }

extern "C" int __stdcall FsExecuteFile(HWND, char* RemoteName, char* Verb) {
  return ExecuteFile(RemoteName, Verb);
}

extern "C" int __stdcall FsExecuteFileW(HWND, WCHAR* RemoteName, WCHAR* Verb) {
  return ExecuteFile(RemoteName, Verb);
}

extern "C" int __stdcall FsContentGetSupportedField(int FieldIndex, char* FieldName, char* Units,
                                                    int maxlen) {
  return Guarded(ft_nomorefields, [&] {
    return DeclareField(PanelFieldAt(FieldIndex), FieldName, Units, maxlen);
  });
}

extern "C" int __stdcall FsContentGetSupportedFieldFlags(int FieldIndex) {
  // The panel's own fields (Position, Exists) cannot be set.
  return Guarded(0, [&] { return FieldIndex < kContentFieldCount ? FieldFlags(FieldIndex) : 0; });
}

extern "C" int __stdcall FsContentSetValue(char* FileName, int FieldIndex, int, int FieldType,
                                           void* FieldValue, int flags) {
  return ContentSetValue(FileName, FieldIndex, FieldType, FieldValue, flags);
}

extern "C" int __stdcall FsContentSetValueW(WCHAR* FileName, int FieldIndex, int, int FieldType,
                                            void* FieldValue, int flags) {
  return ContentSetValue(FileName, FieldIndex, FieldType, FieldValue, flags);
}

// The file manager offers the plugin's fields in "Change attributes" only to
// a plugin with this function. The entries' attributes are their files' own:
// the panel does not change them.
extern "C" BOOL __stdcall FsSetAttr(char*, int) { return FALSE; }

extern "C" BOOL __stdcall FsSetAttrW(WCHAR*, int) { return FALSE; }

extern "C" int __stdcall FsContentGetValue(char* FileName, int FieldIndex, int, void* FieldValue,
                                           int maxlen, int flags) {
  return ContentGetValue(FileName, FieldIndex, FieldValue, maxlen, flags);
}

extern "C" int __stdcall FsContentGetValueW(WCHAR* FileName, int FieldIndex, int,
                                            void* FieldValue, int maxlen, int flags) {
  return ContentGetValue(FileName, FieldIndex, FieldValue, maxlen, flags);
}

extern "C" void __stdcall FsContentStopGetValue(char* FileName) { ContentStopGetValue(FileName); }

extern "C" void __stdcall FsContentStopGetValueW(WCHAR* FileName) {
  ContentStopGetValue(FileName);
}

extern "C" BOOL __stdcall FsContentGetDefaultView(char* ViewContents, char* ViewHeaders,
                                                  char* ViewWidths, char* ViewOptions,
                                                  int maxlen) {
  return GetDefaultView(ViewContents, ViewHeaders, ViewWidths, ViewOptions, maxlen);
}

extern "C" BOOL __stdcall FsContentGetDefaultViewW(WCHAR* ViewContents, WCHAR* ViewHeaders,
                                                   WCHAR* ViewWidths, WCHAR* ViewOptions,
                                                   int maxlen) {
  return GetDefaultView(ViewContents, ViewHeaders, ViewWidths, ViewOptions, maxlen);
}
