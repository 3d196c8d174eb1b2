// Win32 side of the questions in os.h: the Unicode (W) functions, with the
// UTF-8 paths converted as the file layer converts them.
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include "cli/os.h"
#include "base/codepage.h"

namespace lirobox {
namespace {

// Malformed names, absent drives and unreachable shares all read as "no such file", since to the
// user each means that the path leads nowhere.
std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return "no such file";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "in use by another program";
    default: return "Windows error " + std::to_string(error);
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  // The strings and their pointer array are one block, so the single LocalFree below releases them
  // all. If the split fails, the argument list is empty.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) {
    args.push_back(WcharToUtf8(wide[i]));
  }
  LocalFree(wide);
  return args;
}

PathStatus ExaminePath(const std::string& path) {
  PathStatus status;
  if (path.empty()) {
    status.reason = "empty path";
    return status;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Utf8ToWchar(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    // Other errors count as Missing, while the reason text still tells them apart.
    status.kind = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
                      ? PathKind::Denied
                      : PathKind::Missing;
    status.reason = ErrorText(error);
    return status;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = PathKind::Directory;
    status.reason = "is a directory";
    return status;
  }
  status.kind = PathKind::File;
  // The widening must come before the shift, because a 32-bit value cannot be shifted by 32. A
  // high half of 1 and a low half of 5 give 4294967301.
  status.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return status;
}

bool ProbeOpen(const std::string& path, std::string& reason) {
  // Sharing read and write lets the open succeed while another program has the file open for
  // writing, provided that program shares reading itself.
  HANDLE h = CreateFileW(Utf8ToWchar(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = ErrorText(GetLastError());
    return false;
  }
  CloseHandle(h);
  return true;
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void PrepareConsole() {
  // The output code page belongs to the console and not to a stream, so one stream on a terminal
  // is enough to need it.
  if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) SetConsoleOutputCP(CP_UTF8);
}

}  // namespace lirobox
