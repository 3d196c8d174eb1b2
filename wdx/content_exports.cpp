// The content plugin's exported functions: the column engine's fields for MP3
// files in any folder, and the sets of its tag texts. The file manager calls the gets from its foreground and
// from a background thread at once; one process-wide ColumnValues answers both.
//
// Each body runs inside one guard (Guarded) and answers with the export's
// failure value for any C++ exception. No export dereferences a pointer it
// was not given: null arguments are refused.
//
// Paths reach the column functions in UTF-8: from the ANSI code page for the
// single-byte exports, from UTF-16 for the W ones. The file layer opens them
// with the system's wide functions, so any name works through the W exports.

#include <windows.h>

#include <string>

#include "columns/column_edits.h"
#include "columns/column_values.h"
#include "columns/export_support_win.h"
#include "columns/host_buffer.h"

namespace lirobox {
namespace {

// What the file manager passes to ContentSetDefaultParams.
struct ContentDefaultParamStruct {
  int size;
  DWORD PluginInterfaceVersionLow;
  DWORD PluginInterfaceVersionHi;
  char DefaultIniName[MAX_PATH];
};

// Analyses (and exact counts) kept: a few folders of music.
constexpr std::size_t kKeptFiles = 5000;

const char kDetectString[] = "EXT=\"MP3\"";

// Made at the first get, not while the DLL is loaded.
ColumnValues& Columns() {
  static ColumnValues columns(kKeptFiles);
  return columns;
}

// The sets of the file manager's "Change attributes": each file written
// once, and its analysis forgotten at once so that the next get reads it.
ColumnEdits& Edits() {
  static ColumnEdits edits([](const std::string& path) { Columns().Forget(path); });
  return edits;
}

template <class Char>
int SetValue(const Char* fileName, int fieldIndex, int fieldType, const void* fieldValue, int flags) {
  return GuardedContentSet(fileName, fieldIndex, fieldType, fieldValue, flags,
                           [](const std::string& path, int field, const std::string& value, int f) {
                             return Edits().Set(path, field, value, f);
                           });
}

// A get: single-byte strings for ContentGetValue, UTF-16 for the W form.
template <class Char>
int GetValue(const Char* fileName, int fieldIndex, void* fieldValue, int maxlen, int flags) {
  return GuardedContentGet(fileName, fieldValue, [&](const std::string& path, TextUnits units) {
    return Columns().Get(path, fieldIndex, units, fieldValue, maxlen, flags);
  });
}

template <class Char>
void StopGetValue(const Char* fileName) {
  GuardedContentStop(fileName, [](const std::string& path) { Columns().Stop(path); });
}

}  // namespace
}  // namespace lirobox

using namespace lirobox;

extern "C" void __stdcall ContentGetDetectString(char* DetectString, int maxlen) {
  if (maxlen > 0) CopyCut(kDetectString, DetectString, static_cast<std::size_t>(maxlen));
}

extern "C" int __stdcall ContentGetSupportedField(int FieldIndex, char* FieldName, char* Units,
                                                  int maxlen) {
  return Guarded(ft_nomorefields, [&] {
    return DeclareField(FieldAt(FieldIndex), FieldName, Units, maxlen);
  });
}

extern "C" int __stdcall ContentGetSupportedFieldFlags(int FieldIndex) {
  return Guarded(0, [&] { return FieldFlags(FieldIndex); });
}

extern "C" int __stdcall ContentGetValue(char* FileName, int FieldIndex, int, void* FieldValue,
                                         int maxlen, int flags) {
  return GetValue(FileName, FieldIndex, FieldValue, maxlen, flags);
}

extern "C" int __stdcall ContentGetValueW(WCHAR* FileName, int FieldIndex, int, void* FieldValue,
                                          int maxlen, int flags) {
  return GetValue(FileName, FieldIndex, FieldValue, maxlen, flags);
}

extern "C" int __stdcall ContentSetValue(char* FileName, int FieldIndex, int, int FieldType,
                                         void* FieldValue, int flags) {
  return SetValue(FileName, FieldIndex, FieldType, FieldValue, flags);
}

extern "C" int __stdcall ContentSetValueW(WCHAR* FileName, int FieldIndex, int, int FieldType,
                                          void* FieldValue, int flags) {
  return SetValue(FileName, FieldIndex, FieldType, FieldValue, flags);
}

extern "C" void __stdcall ContentStopGetValue(char* FileName) { StopGetValue(FileName); }

extern "C" void __stdcall ContentStopGetValueW(WCHAR* FileName) { StopGetValue(FileName); }

// Nothing to set: the plugin keeps no settings.
extern "C" void __stdcall ContentSetDefaultParams(ContentDefaultParamStruct*) {}

// The file manager is about to unload the plugin: the walks of running gets
// end now instead of at the end of their files.
extern "C" void __stdcall ContentPluginUnloading() {
  Guarded(0, [] {
    Columns().StopAll();
    return 0;
  });
}
