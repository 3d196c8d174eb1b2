// Win32 side of the file layer: paths are UTF-8, converted to UTF-16 for the
// "W" functions, so any file name opens whatever the ANSI code page.
#include <windows.h>

#include <string>

#include "base/codepage.h"
#include "base/file_io_system.h"
#include "base/utf.h"

namespace lirobox::file_system {
namespace {
HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

intptr_t Open(const std::string& path, OpenMode mode, int64_t& size) {
  DWORD access = GENERIC_READ;
  // Delete is always shared: a file this process reads (a column's frame
  // walk) must not make another's save, which replaces the file, fail.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  DWORD disposition = OPEN_EXISTING;
  if (mode != OpenMode::Read) {
    access |= GENERIC_WRITE;
    share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  }
  if (mode == OpenMode::Create) disposition = CREATE_ALWAYS;
  if (mode == OpenMode::CreateNew) disposition = CREATE_NEW;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
  HANDLE h = CreateFileW(Utf8ToWchar(path).c_str(), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoHandle;
  size = -1;  // not given with the open
  return reinterpret_cast<intptr_t>(h);
}

bool Close(intptr_t handle) { return CloseHandle(H(handle)) != 0; }

int64_t ReadSome(intptr_t handle, void* buffer, int64_t n) {
  DWORD got = 0;
  if (!ReadFile(H(handle), buffer, static_cast<DWORD>(n), &got, nullptr)) return -1;
  return got;
}

int64_t ReadSomeAt(intptr_t handle, int64_t position, void* buffer, int64_t n) {
  // On a handle opened for synchronous use, ReadFile with an OVERLAPPED
  // offset reads there and leaves the file pointer after the bytes read.
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<uint64_t>(position) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  DWORD got = 0;
  if (!ReadFile(H(handle), buffer, static_cast<DWORD>(n), &got, &where)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;  // at or past the end
  }
  return got;
}

int64_t WriteSome(intptr_t handle, const void* buffer, int64_t n) {
  DWORD put = 0;
  if (!WriteFile(H(handle), buffer, static_cast<DWORD>(n), &put, nullptr)) return -1;
  return put;
}

bool Seek(intptr_t handle, int64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  return SetFilePointerEx(H(handle), to, nullptr, FILE_BEGIN) != 0;
}

int64_t Tell(intptr_t handle) {
  LARGE_INTEGER zero{}, now{};
  if (!SetFilePointerEx(H(handle), zero, &now, FILE_CURRENT)) return -1;
  return now.QuadPart;
}

int64_t Size(intptr_t handle) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(H(handle), &size)) return -1;
  return size.QuadPart;
}

bool Truncate(intptr_t handle, int64_t /*at: the file pointer is there*/) {
  return SetEndOfFile(H(handle)) != 0;
}

bool Flush(intptr_t handle) { return FlushFileBuffers(H(handle)) != 0; }

bool IsFile(const std::string& path) {
  const DWORD a = GetFileAttributesW(Utf8ToWchar(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Probe(const std::string& path, bool& is_file) {
  const DWORD a = GetFileAttributesW(Utf8ToWchar(path).c_str());
  if (a != INVALID_FILE_ATTRIBUTES) {
    is_file = !(a & FILE_ATTRIBUTE_DIRECTORY);
    return true;
  }
  is_file = false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

namespace {
// A handle that asks about the file itself: no access to its bytes, any
// sharing, and a folder or a link's target opens too.
HANDLE OpenForQuery(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
}  // namespace

bool ResolveLinks(const std::string& path, std::string& target) {
  const std::wstring wide = Utf8ToWchar(path);
  const DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    target = path;  // no link (or nothing there): the path itself
    return true;
  }
  HANDLE h = OpenForQuery(wide);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring name(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= name.size()) {
    name.assign(n + 1, L'\0');
    n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(h);
  if (n == 0 || n >= name.size()) return false;
  name.resize(n);
  // "\\?\C:\..." and "\\?\UNC\server\..." back to their usual forms.
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    name = L"\\\\" + name.substr(8);
  } else if (name.rfind(L"\\\\?\\", 0) == 0 && name.size() > 6 && name[5] == L':') {
    name = name.substr(4);
  }
  target = WcharToUtf8(name);
  return true;
}

int64_t LinkCount(const std::string& path) {
  HANDLE h = OpenForQuery(Utf8ToWchar(path));
  if (h == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok ? static_cast<int64_t>(info.nNumberOfLinks) : -1;
}

bool FlushFolderOf(const std::string& /*path*/) { return true; }

bool Stamp(const std::string& path, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Utf8ToWchar(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  stamp.size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                    data.nFileSizeLow);
  stamp.write_time =
      static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool SetWriteTime(const std::string& path, int64_t write_time) {
  HANDLE h = CreateFileW(Utf8ToWchar(path).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(write_time));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(write_time) >> 32);
  const bool ok = SetFileTime(h, nullptr, nullptr, &time) != 0;
  return CloseHandle(h) != 0 && ok;
}

bool ClearAttributes(const std::string& path) {
  return SetFileAttributesW(Utf8ToWchar(path).c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool GetAttributes(const std::string& path, uint32_t& attributes) {
  const DWORD a = GetFileAttributesW(Utf8ToWchar(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  attributes = a;
  return true;
}

bool IsReadOnly(const std::string& path) {
  const DWORD a = GetFileAttributesW(Utf8ToWchar(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0;
}

bool SetAttributes(const std::string& path, uint32_t attributes) {
  return SetFileAttributesW(Utf8ToWchar(path).c_str(), attributes) != 0;
}

bool Delete(const std::string& path) { return DeleteFileW(Utf8ToWchar(path).c_str()) != 0; }

bool RenameNoReplace(const std::string& from, const std::string& to) {
  return MoveFileW(Utf8ToWchar(from).c_str(), Utf8ToWchar(to).c_str()) != 0;
}

bool Replace(const std::string& from, const std::string& to) {
  const std::wstring source = Utf8ToWchar(from), target = Utf8ToWchar(to);
  // ReplaceFileW keeps what belongs to the file rather than to its bytes:
  // its security, other streams, creation time and attributes. Where it
  // cannot (no file to replace, a file system without it, or it left the
  // new file under its own name), a plain move finishes the job.
  if (ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr)) {
    return true;
  }
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace lirobox::file_system
