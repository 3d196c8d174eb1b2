// POSIX side of the file layer, for the native build and its tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "metadata/file_io.h"

namespace lirobox {

bool File::Open(const std::string& path, OpenMode mode) {
  Close();
  // Tested after Close, so a failed open, injected or real, leaves the object closed and not on
  // its former file.
  if (fault::HitOpen()) return false;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st;
  // A directory can be opened read-only on POSIX, so it is refused here; handle_ is still -1 at
  // this point.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  // The fstat above already gives the size, so Size needs no further call until Write or Truncate
  // drops it.
  size_ = st.st_size;
  position_ = 0;
  return true;
}

bool File::Close() {
  if (handle_ == -1) return true;
  bool ok = ::close(static_cast<int>(handle_)) == 0;
  // The descriptor is forgotten even when close fails, since its number may already belong to
  // another open file and must not be closed twice.
  handle_ = -1;
  size_ = -1;
  position_ = -1;
  return ok;
}

int64_t File::Read(void* buffer, int64_t n) {
  // The fault check comes last, so a call refused for a closed handle or a negative count does not
  // advance the fault counter.
  if (handle_ == -1 || n < 0 || fault::Hit()) return -1;
  int64_t total = 0;
  char* p = static_cast<char*>(buffer);
  // One read may return less than asked, so only a 0 means the end. Asking for 10 bytes with 4
  // left gives 4, then 0, and returns 4.
  while (total < n) {
    ssize_t got = ::read(static_cast<int>(handle_), p + total, static_cast<size_t>(n - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      // Earlier rounds may have moved the file offset, so it is marked unknown and Tell asks the
      // system again.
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
  int64_t total = 0;
  char* p = static_cast<char*>(buffer);
  while (total < n) {
    ssize_t got = ::pread(static_cast<int>(handle_), p + total, static_cast<size_t>(n - total),
                          static_cast<off_t>(position + total));
    if (got < 0) {
      // A signal that interrupts the call is no failure; the same remaining range is asked for
      // again.
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += got;
  }
  return total;  // pread leaves the file position alone
}

bool File::Write(const void* buffer, int64_t n) {
  if (handle_ == -1 || n < 0 || fault::Hit()) return false;
  // Size and position are forgotten before the first byte goes out, so a write that fails halfway
  // leaves no stale values behind.
  size_ = -1;
  const int64_t start = position_;
  position_ = -1;
  int64_t total = 0;
  const char* p = static_cast<const char*>(buffer);
  while (total < n) {
    ssize_t put = ::write(static_cast<int>(handle_), p + total, static_cast<size_t>(n - total));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    total += put;
  }
  // Known again only if it was known before: 28 bytes written at 100 give 128.
  if (start >= 0) position_ = start + n;
  return true;
}

bool File::Seek(int64_t position) {
  if (handle_ == -1 || position < 0 || fault::Hit()) return false;
  // An unknown position is -1 and negative targets were refused above, so this shortcut cannot
  // match by mistake.
  if (position == position_) return true;
  const bool ok =
      ::lseek(static_cast<int>(handle_), static_cast<off_t>(position), SEEK_SET) == position;
  position_ = ok ? position : -1;
  return ok;
}

int64_t File::Tell() {
  if (handle_ == -1) return -1;
  if (position_ >= 0) return position_;
  // A failed lseek gives -1, which is also the mark for an unknown position, so the next call
  // simply asks again.
  position_ = ::lseek(static_cast<int>(handle_), 0, SEEK_CUR);
  return position_;
}

int64_t File::Size() {
  if (handle_ == -1 || fault::Hit()) return -1;
  if (size_ >= 0) return size_;
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return -1;
  size_ = st.st_size;
  return size_;
}

bool File::Truncate() {
  if (handle_ == -1 || fault::Hit()) return false;
  size_ = -1;
  // The cut is made at the current position, so the caller seeks to the wanted length first.
  int64_t at = Tell();
  return at >= 0 && ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(at)) == 0;
}

bool File::Flush() {
  if (handle_ == -1 || fault::Hit()) return false;
  return ::fsync(static_cast<int>(handle_)) == 0;
}

bool FileExists(const std::string& path) {
  if (fault::Hit()) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ClearAttributes(const std::string& path) {
  if (fault::Hit()) return false;
  // The nearest POSIX form of "no attributes": writable by its owner.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Masking with 07777 drops the file type and keeps the mode bits; 0444 becomes 0644.
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool DeleteFileAt(const std::string& path) {
  if (fault::Hit()) return false;
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (fault::Hit()) return false;
  struct stat st;
  // lstat does not follow links, so even a dangling symbolic link at the target counts as taken.
  if (::lstat(to.c_str(), &st) == 0) return false;  // as MoveFileA: never replaces
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool AtomicReplace(const std::string& from, const std::string& to) {
  if (fault::Hit()) return false;
  // rename swaps the target in one step, so a reader opening it finds the old file or the new one;
  // both paths must lie on the same file system.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace lirobox
