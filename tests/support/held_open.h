#pragma once
// Whether this process holds a file open: for readers that must leave a file
// closed when they are done. Natively the process's open descriptors are
// compared with the file (/proc/self/fd); under Windows an open that shares
// nothing fails while any handle to the file is open.
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "base/utf.h"
#else
#include <sys/stat.h>

#include <filesystem>
#endif

namespace lirobox::testing {

inline bool HeldOpen(const std::string& path) {
#ifdef _WIN32
  HANDLE h = CreateFileW(Utf8ToWchar(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
#else
  struct stat file;
  if (::stat(path.c_str(), &file) != 0) return false;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    struct stat open;
    if (::stat(fd.path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
        open.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
#endif
}

}  // namespace lirobox::testing
