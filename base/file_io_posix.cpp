// POSIX side of the file layer, for the native build and its tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/file_io_system.h"

namespace lirobox::file_system {
namespace {
int Fd(intptr_t handle) { return static_cast<int>(handle); }

// Repeats a call that a signal interrupted.
template <typename Call>
int64_t Retrying(Call call) {
  // Only EINTR repeats the call. A short count goes back as it is, since the loops in File ask for
  // the rest.
  for (;;) {
    const ssize_t done = call();
    if (done >= 0) return done;
    if (errno != EINTR) return -1;
  }
}
}  // namespace

intptr_t Open(const std::string& path, OpenMode mode, int64_t& size) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  // The process's umask takes bits away from 0666: with 022 a new file gets 0644.
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return kNoHandle;
  struct stat st;
  // open with O_RDONLY succeeds on a folder, so folders are turned away here. The same fstat gives
  // the size, which saves the first File::Size() a system call.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kNoHandle;
  }
  size = st.st_size;
  return fd;
}

// Not repeated after EINTR, unlike reads and writes: the descriptor may already be released and
// its number in use for another file.
bool Close(intptr_t handle) { return ::close(Fd(handle)) == 0; }

int64_t ReadSome(intptr_t handle, void* buffer, int64_t n) {
  return Retrying([&] { return ::read(Fd(handle), buffer, static_cast<size_t>(n)); });
}

int64_t ReadSomeAt(intptr_t handle, int64_t position, void* buffer, int64_t n) {
  return Retrying([&] {
    return ::pread(Fd(handle), buffer, static_cast<size_t>(n), static_cast<off_t>(position));
  });
}

int64_t WriteSome(intptr_t handle, const void* buffer, int64_t n) {
  return Retrying([&] { return ::write(Fd(handle), buffer, static_cast<size_t>(n)); });
}

bool Seek(intptr_t handle, int64_t position) {
  return ::lseek(Fd(handle), static_cast<off_t>(position), SEEK_SET) == position;
}

int64_t Tell(intptr_t handle) { return ::lseek(Fd(handle), 0, SEEK_CUR); }

int64_t Size(intptr_t handle) {
  struct stat st;
  return ::fstat(Fd(handle), &st) == 0 ? st.st_size : -1;
}

bool Truncate(intptr_t handle, int64_t at) {
  return ::ftruncate(Fd(handle), static_cast<off_t>(at)) == 0;
}

bool Flush(intptr_t handle) { return ::fsync(Fd(handle)) == 0; }

bool IsFile(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a file counts as a file and a dangling link does not.
  // Anything that is not a folder passes.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Probe(const std::string& path, bool& is_file) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    is_file = !S_ISDIR(st.st_mode);
    return true;
  }
  is_file = false;
  // These two errors are a sure "no such file", so the question is answered. Others, such as
  // EACCES on a parent folder, leave it open and give false.
  return errno == ENOENT || errno == ENOTDIR;
}

bool ResolveLinks(const std::string& path, std::string& target) {
  struct stat st;
  // lstat looks at the link itself; stat would follow it and never report S_ISLNK.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return false;
    target = path;  // nothing there: nothing to follow
    return true;
  }
  if (!S_ISLNK(st.st_mode)) {
    target = path;
    return true;
  }
  // With a null buffer realpath allocates the result itself, so it must be freed after the copy.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;  // a dangling link, a loop
  target = real;
  std::free(real);
  return true;
}

int64_t LinkCount(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_nlink);
}

namespace {
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // The slash stays, so a file in the root works too: "a/b.txt" gives "a/", "/x" gives "/", and
  // "x" gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}
}  // namespace

bool FlushFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot flush a folder (EINVAL): theirs is not to do.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

bool Stamp(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  stamp.size = st.st_size;
  // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007. SetWriteTime splits
  // it again.
  stamp.write_time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool SetWriteTime(const std::string& path, int64_t write_time) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the last access stays
  times[1].tv_sec = static_cast<time_t>(write_time / 1000000000);
  times[1].tv_nsec = static_cast<long>(write_time % 1000000000);
  // Division rounds toward zero, so a time before 1970 can leave a negative remainder, which
  // utimensat does not accept. For -1 the parts are 0 s and -1 ns, and become -1 s and 999999999
  // ns.
  if (times[1].tv_nsec < 0) {
    times[1].tv_nsec += 1000000000;
    --times[1].tv_sec;
  }
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool ClearAttributes(const std::string& path) {
  // The nearest POSIX form of "no attributes": writable by its owner.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // The mask drops the file type and keeps the permission bits: 0444 becomes 0644.
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool GetAttributes(const std::string& path, uint32_t& attributes) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  attributes = static_cast<uint32_t>(st.st_mode & 07777);
  return true;
}

bool IsReadOnly(const std::string& path) {
  struct stat st;
  // A file whose mode cannot be read counts as not read-only.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool SetAttributes(const std::string& path, uint32_t attributes) {
  return ::chmod(path.c_str(), static_cast<mode_t>(attributes & 07777)) == 0;
}

bool Delete(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RenameNoReplace(const std::string& from, const std::string& to) {
  struct stat st;
  // rename would replace an existing target, so it is looked for first. lstat also finds a
  // dangling link, which takes up the name as well.
  if (::lstat(to.c_str(), &st) == 0) return false;  // as MoveFileA: never replaces
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool Replace(const std::string& from, const std::string& to) {
  // rename swaps the name in one step, but only within one file system; across two it fails and
  // `to` stays as it was.
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  // The new name reaches the disk with its folder: flushed too (as far as
  // the system allows; the file is already replaced either way).
  const int fd = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

}  // namespace lirobox::file_system
