#pragma once
// What the exported functions of the two plugin DLLs (the panel's .wfx and
// the content plugin's .wdx) share: the guard that keeps C++ exceptions
// inside the DLL, the host's texts in UTF-8, and the bodies of the content
// gets and stops both export. Windows only.

#include <windows.h>

#include <cstdint>
#include <optional>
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

// The value of a set as text (UTF-8), by the type the host passes: a
// single-byte string in the ANSI code page, a wide one in UTF-16, a number
// as its decimal digits; nullopt for a type no settable field has.
inline std::optional<std::string> SetValueText(int fieldType, const void* fieldValue) {
  switch (fieldType) {
    case ft_string:
      return HostTextToUtf8(static_cast<const char*>(fieldValue));
    case ft_stringw:
      return HostTextToUtf8(static_cast<const WCHAR*>(fieldValue));
    case ft_numeric_32:
      return fieldValue ? std::to_string(*static_cast<const int32_t*>(fieldValue)) : std::string();
    case ft_numeric_64:
      return fieldValue ? std::to_string(*static_cast<const int64_t*>(fieldValue)) : std::string();
    default:
      return std::nullopt;
  }
}

// The body of a content set (ContentSetValue[W], FsContentSetValue[W]):
// `set(path, field, valueUtf8, flags)` for the file's name in UTF-8; the end
// call (no file name, field -1) reaches it with an empty path. A value of a
// type no settable field has is ft_nosuchfield.
template <class Char, class Set>
int GuardedContentSet(const Char* fileName, int fieldIndex, int fieldType, const void* fieldValue,
                      int flags, Set set) {
  return Guarded(ft_fileerror, [&] {
    if (fileName == nullptr) {
      return fieldIndex == -1 ? set(std::string(), -1, std::string(), flags) : ft_fileerror;
    }
    const std::optional<std::string> value = SetValueText(fieldType, fieldValue);
    if (!value) return ft_nosuchfield;
    return set(HostTextToUtf8(fileName), fieldIndex, *value, flags);
  });
}

}  // namespace lirobox
