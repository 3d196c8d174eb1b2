// Win32 side of the file layer: the single-byte "A" functions.
#include <windows.h>

#include <algorithm>

#include "metadata/file_io.h"

namespace lirobox {
namespace {
// INVALID_HANDLE_VALUE is -1 as an integer, the same value handle_ uses for a closed file.
HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

bool File::Open(const std::string& path, OpenMode mode) {
  Close();
  if (fault::HitOpen()) return false;
  DWORD access = GENERIC_READ;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD disposition = OPEN_EXISTING;
  // A reader tolerates writers beside it, while a writing open shares reading only, so a second
  // writer cannot open the file meanwhile.
  if (mode != OpenMode::Read) {
    access |= GENERIC_WRITE;
    share = FILE_SHARE_READ;
  }
  if (mode == OpenMode::Create) disposition = CREATE_ALWAYS;
  HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  // Unlike the POSIX side, no size is fetched here, so a failure to get it shows up in Size and
  // not in Open.
  size_ = -1;  // asked for by the first Size()
  position_ = 0;
  return true;
}

bool File::Close() {
  if (handle_ == -1) return true;
  bool ok = CloseHandle(H(handle_)) != 0;
  handle_ = -1;
  size_ = -1;
  position_ = -1;
  return ok;
}

int64_t File::Read(void* buffer, int64_t n) {
  if (handle_ == -1 || n < 0 || fault::Hit()) return -1;
  int64_t total = 0;
  char* p = static_cast<char*>(buffer);
  while (total < n) {
    // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 GiB; 3 GiB takes at
    // least three calls.
    DWORD chunk = static_cast<DWORD>(std::min<int64_t>(n - total, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(H(handle_), p + total, chunk, &got, nullptr)) {
      // How far the pointer moved before the failure is not known, so the cached position is given
      // up.
      position_ = -1;
      return -1;
    }
    if (got == 0) break;
    total += got;
  }
  if (position_ >= 0) position_ += total;
  return total;
}

int64_t File::ReadAt(int64_t position, void* buffer, int64_t n) {
  if (handle_ == -1 || position < 0 || n < 0 || fault::Hit()) return -1;
  // On a handle opened for synchronous use, ReadFile with an OVERLAPPED
  // offset reads there and leaves the file pointer after the bytes read.
  position_ = -1;
  int64_t total = 0;
  char* p = static_cast<char*>(buffer);
  while (total < n) {
    const uint64_t at = static_cast<uint64_t>(position + total);
    // The 64-bit offset is split over two 32-bit fields: 5 GiB (0x140000000) becomes Offset
    // 0x40000000 and OffsetHigh 1.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD chunk = static_cast<DWORD>(std::min<int64_t>(n - total, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(H(handle_), p + total, chunk, &got, &where)) {
      // With an explicit offset, reading at the end fails with this error instead of succeeding
      // with 0 bytes. Treating it as the end gives the same short count as pread.
      if (GetLastError() == ERROR_HANDLE_EOF) break;  // at or past the end
      return -1;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

bool File::Write(const void* buffer, int64_t n) {
  if (handle_ == -1 || n < 0 || fault::Hit()) return false;
  size_ = -1;
  const int64_t start = position_;
  // Stays unknown if any piece fails, as part of the data may already be written and the pointer
  // moved.
  position_ = -1;
  int64_t total = 0;
  const char* p = static_cast<const char*>(buffer);
  while (total < n) {
    DWORD chunk = static_cast<DWORD>(std::min<int64_t>(n - total, 1 << 30));
    DWORD put = 0;
    // A successful call that wrote nothing also counts as failure, otherwise the loop could go
    // round without progress.
    if (!WriteFile(H(handle_), p + total, chunk, &put, nullptr) || put == 0) return false;
    total += put;
  }
  if (start >= 0) position_ = start + n;
  return true;
}

bool File::Seek(int64_t position) {
  if (handle_ == -1 || position < 0 || fault::Hit()) return false;
  // ReadAt moves the pointer here and sets position_ to -1, so a Seek after it does not take this
  // shortcut. Sequential reads or writes that follow a ReadAt need that Seek.
  if (position == position_) return true;
  LARGE_INTEGER to;
  to.QuadPart = position;
  const bool ok = SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) != 0;
  position_ = ok ? position : -1;
  return ok;
}

int64_t File::Tell() {
  if (handle_ == -1) return -1;
  if (position_ >= 0) return position_;
  LARGE_INTEGER zero{}, now{};
  // Moving by zero from the current place changes nothing and reports where the pointer is.
  if (!SetFilePointerEx(H(handle_), zero, &now, FILE_CURRENT)) return -1;
  position_ = now.QuadPart;
  return position_;
}

int64_t File::Size() {
  if (handle_ == -1 || fault::Hit()) return -1;
  // The cached size serves until Write or Truncate resets it; growth through another handle is not
  // noticed.
  if (size_ >= 0) return size_;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(H(handle_), &size)) return -1;
  size_ = size.QuadPart;
  return size_;
}

bool File::Truncate() {
  if (handle_ == -1 || fault::Hit()) return false;
  size_ = -1;
  // SetEndOfFile cuts or extends at the file pointer, so a Seek to the wanted length must come
  // first, and a ReadAt in between would shift the cut.
  return SetEndOfFile(H(handle_)) != 0;
}

bool File::Flush() {
  if (handle_ == -1 || fault::Hit()) return false;
  return FlushFileBuffers(H(handle_)) != 0;
}

bool FileExists(const std::string& path) {
  if (fault::Hit()) return false;
  DWORD a = GetFileAttributesA(path.c_str());
  // A path that cannot be queried returns INVALID_FILE_ATTRIBUTES, so it counts as not existing.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ClearAttributes(const std::string& path) {
  if (fault::Hit()) return false;
  // Setting NORMAL alone drops read-only, hidden and system together; a read-only file could be
  // neither opened for writing nor deleted.
  return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool DeleteFileAt(const std::string& path) {
  if (fault::Hit()) return false;
  return DeleteFileA(path.c_str()) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (fault::Hit()) return false;
  // MoveFileA fails by itself when the target exists, so no check is needed before it.
  return MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool AtomicReplace(const std::string& from, const std::string& to) {
  if (fault::Hit()) return false;
  // Write-through holds the return until the move is on the disk. Without the copy flag, a move to
  // another volume fails.
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace lirobox
