// POSIX side of the questions in os.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/os.h"

namespace lirobox {
namespace {

// ENOTDIR joins ENOENT because a plain file standing where a folder should be on the way also
// means that nothing is at the path.
std::string ErrnoText(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    default: return std::strerror(error);
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // Skips argv[0], but with an argc of 0 there is no program name to skip and the range stays
  // empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

PathStatus ExaminePath(const std::string& path) {
  PathStatus status;
  struct stat st;
  if (path.empty()) {
    status.reason = "empty path";
    return status;
  }
  // stat follows symbolic links, so a link counts as its target and a dangling link as Missing.
  if (::stat(path.c_str(), &st) != 0) {
    int error = errno;
    status.kind = (error == ENOENT || error == ENOTDIR) ? PathKind::Missing : PathKind::Denied;
    status.reason = ErrnoText(error);
    return status;
  }
  if (S_ISDIR(st.st_mode)) {
    status.kind = PathKind::Directory;
    status.reason = "is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    status.kind = PathKind::Other;
    status.reason = "not a regular file";
  } else {
    status.kind = PathKind::File;
    status.size = static_cast<int64_t>(st.st_size);
  }
  return status;
}

bool ProbeOpen(const std::string& path, std::string& reason) {
  // O_NONBLOCK keeps the open from waiting for a writer should the path name a FIFO by now.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = ErrnoText(errno);
    return false;
  }
  ::close(fd);
  return true;
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void PrepareConsole() {}

}  // namespace lirobox
