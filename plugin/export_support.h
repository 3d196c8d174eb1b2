#pragma once
// What every exported function of the two plugins (the panel's .wfx and the
// content plugin's .wdx) shares: the guard that keeps C++ exceptions inside
// the DLL, and the host's texts in UTF-8. Windows only.

#include <windows.h>

#include <string>

#include "base/codepage.h"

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
inline std::string Text(const char* text) { return text ? AnsiToUtf8(text) : std::string(); }
inline std::string Text(const WCHAR* text) {
  return text ? WideToUtf8(reinterpret_cast<const char16_t*>(text)) : std::string();
}

}  // namespace lirobox
