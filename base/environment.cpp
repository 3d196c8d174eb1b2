/*
 * Reads one environment variable or the process id from the system, through Win32 or POSIX, and
 * keeps an unset variable apart from an empty one.
 */
#include "base/environment.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cstdlib>
#endif

namespace lirobox {

std::optional<std::string> EnvironmentValue(const char* name) {
#ifdef _WIN32
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::string buffer(size, '\0');
  DWORD got = GetEnvironmentVariableA(name, buffer.data(), size);
  if (got >= size) return std::nullopt;  // changed in between; treat as unset
  // The first call counts the closing zero, the second does not: "abc" gives size 4, then got 3.
  buffer.resize(got);
  return buffer;
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

uint32_t ProcessNumber() {
#ifdef _WIN32
  return static_cast<uint32_t>(GetCurrentProcessId());
#else
  return static_cast<uint32_t>(::getpid());
#endif
}

}  // namespace lirobox
