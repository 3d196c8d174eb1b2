#pragma once
// What the exported functions of the two plugin DLLs (the panel's .wfx and
// the content plugin's .wdx) share: the guard that keeps C++ exceptions
// inside the DLL, the host's texts in UTF-8, and the bodies of the content
// gets and stops both export. Windows only.

#include <windows.h>

#include <string>

#include "base/codepage.h"
#include "columns/content_interface.h"
#include "columns/fields.h"

namespace lirobox {

// Runs `body`, answering `failure` for any C++ exception it throws, so
// nothing is thrown into the file manager. Structured exceptions (access
// violations) are not caught: MinGW has no __try, and a vectored handler
// would act for the whole host process; instead no export dereferences a
// pointer it was not given.
template <class Body, class Result>
Result Guarded(Result failure, Body body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// A text the host passes, in UTF-8: single-byte ones from the ANSI code
// page, wide ones from UTF-16. A null pointer is an empty text.
inline std::string HostTextToUtf8(const char* text) { return text ? AnsiToUtf8(text) : std::string(); }
inline std::string HostTextToUtf8(const WCHAR* text) {
  return text ? WideToUtf8(reinterpret_cast<const char16_t*>(text)) : std::string();
}

// The body of a content get (ContentGetValue[W], FsContentGetValue[W]):
// `get(path, units)` answers for the file's name in UTF-8, with the text
// units of the export's form. A null name or buffer is ft_fileerror.
template <class Char, class Get>
int GuardedContentGet(const Char* fileName, void* fieldValue, Get get) {
  constexpr TextUnits units = sizeof(Char) == 1 ? TextUnits::Ansi : TextUnits::Wide;
  return Guarded(ft_fileerror, [&] {
    if (fileName == nullptr || fieldValue == nullptr) return ft_fileerror;
    return get(HostTextToUtf8(fileName), units);
  });
}

// The body of a content stop (ContentStopGetValue[W],
// FsContentStopGetValue[W]): `stop(path)` for the file's name in UTF-8. A
// null name stops nothing.
template <class Char, class Stop>
void GuardedContentStop(const Char* fileName, Stop stop) {
  Guarded(0, [&] {
    if (fileName != nullptr) stop(HostTextToUtf8(fileName));
    return 0;
  });
}

}  // namespace lirobox
