// The file layer's rules, once for both systems: the fault seam, argument
// checks, loops over partial transfers, and the kept size and position.
// file_io_posix.cpp and file_io_win.cpp only make the system calls.
#include "base/file_io.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "base/file_io_system.h"

namespace lirobox {

namespace fault {
namespace {
// Atomic: liroinfo reads files on several threads, and every operation of
// every thread counts. Relaxed is enough, the counters guard no other data;
// a test reads them after its threads are joined.
std::atomic<int> g_fail_at{0};
std::atomic<int> g_count{0};
std::atomic<int> g_opens{0};
std::atomic<bool> g_fired{false};
}  // namespace

void Arm(int fail_at) {
  // Off while the counters restart, so no stale count meets the new target.
  g_fail_at.store(0, std::memory_order_relaxed);
  g_count.store(0, std::memory_order_relaxed);
  g_opens.store(0, std::memory_order_relaxed);
  g_fired.store(false, std::memory_order_relaxed);
  g_fail_at.store(fail_at, std::memory_order_relaxed);
}
void Disarm() { Arm(0); }
int Count() { return g_count.load(std::memory_order_relaxed); }
int Opens() { return g_opens.load(std::memory_order_relaxed); }
bool Fired() { return g_fired.load(std::memory_order_relaxed); }
// fetch_add returns the old count, so the + 1 makes the numbers start at 1: after Arm(3) the third
// call gets 3 and fails, the fourth gets 4 and passes. With 0 armed nothing fails, but the
// counting goes on.
bool Hit() {
  // Each operation gets its own number, so exactly one fails even when
  // several threads count at once.
  const int number = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  const int fail_at = g_fail_at.load(std::memory_order_relaxed);
  if (fail_at > 0 && number == fail_at) {
    g_fired.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}
bool HitOpen() {
  g_opens.fetch_add(1, std::memory_order_relaxed);
  return Hit();
}

namespace {
std::atomic<bool> g_recording{false};
std::mutex g_log_mutex;
std::vector<Recorded> g_log;  // guarded by g_log_mutex
}  // namespace

void StartRecording() {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_log.clear();
  g_recording.store(true, std::memory_order_relaxed);
}
std::vector<Recorded> StopRecording() {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_recording.store(false, std::memory_order_relaxed);
  // Hands the log over and leaves an empty one behind, under the same lock that turned the
  // recording off.
  return std::exchange(g_log, {});
}
bool Recording() { return g_recording.load(std::memory_order_relaxed); }
void Record(Recorded operation) {
  if (!Recording()) return;
  std::lock_guard<std::mutex> lock(g_log_mutex);
  // Asked again under the lock: StopRecording may have run since the first check, and the
  // operation would then land in a log already handed over.
  if (g_recording.load(std::memory_order_relaxed)) g_log.push_back(std::move(operation));
}
}  // namespace fault

namespace {
void RecordOp(fault::Recorded::Kind kind, const std::string& path, const std::string& to = {},
              int64_t position = 0, std::string bytes = {}) {
  if (!fault::Recording()) return;
  fault::Recorded op;
  op.kind = kind;
  op.path = path;
  op.to = to;
  op.position = position;
  op.bytes = std::move(bytes);
  fault::Record(std::move(op));
}

// The most one system call is asked to move; a larger transfer loops.
constexpr int64_t kChunk = int64_t{1} << 30;
}  // namespace

File::~File() { Close(); }

// The source is left with handle -1, so its destructor closes nothing and the handle has one
// owner.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_)),
      size_(std::exchange(other.size_, -1)),
      position_(std::exchange(other.position_, -1)) {}

File& File::operator=(File&& other) noexcept {
  // Without this check, assigning a File to itself would close the very handle it is meant to
  // keep.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    size_ = std::exchange(other.size_, -1);
    position_ = std::exchange(other.position_, -1);
  }
  return *this;
}

bool File::IsOpen() const { return handle_ != -1; }

// A file that is already open is closed first, so after a failed Open this object holds no file at
// all.
bool File::Open(const std::string& path, OpenMode mode) {
  Close();
  if (fault::HitOpen()) return false;
  int64_t size = -1;
  const intptr_t handle = file_system::Open(path, mode, size);
  if (handle == file_system::kNoHandle) return false;
  handle_ = handle;
  size_ = size;  // -1: asked for by the first Size()
  position_ = 0;
  // The path is kept only when recording is on at this moment. A file opened earlier has an empty
  // path_, and its later writes, cuts and flushes stay out of the log.
  if (fault::Recording()) {
    path_ = path;
    if (mode == OpenMode::Create || mode == OpenMode::CreateNew) {
      RecordOp(fault::Recorded::Kind::Create, path);
    }
  }
  return true;
}

bool File::Close() {
  if (handle_ == -1) return true;
  // The handle is given up before the result is known, so a failed close is not tried again by the
  // destructor. Close takes no number from the fault seam.
  const bool ok = file_system::Close(std::exchange(handle_, -1));
  path_.clear();
  size_ = -1;
  position_ = -1;
  return ok;
}

int64_t File::Read(void* buffer, int64_t n) {
  if (handle_ == -1 || n < 0 || fault::Hit()) return -1;
  int64_t total = 0;
  char* p = static_cast<char*>(buffer);
  // One system call may move less than asked, so this goes on until n bytes are there or a call
  // returns 0. A read of 2.5 GiB asks for at most 1 GiB a time, so it takes at least three calls.
  while (total < n) {
    const int64_t got = file_system::ReadSome(handle_, p + total, std::min(n - total, kChunk));
    if (got < 0) {
      // Earlier rounds may have moved the file, so its position is no longer known.
      position_ = -1;
      return -1;
    }
    if (got == 0) break;
    total += got;
  }
  // An unknown position must stay unknown: adding 10 bytes to -1 would claim position 9.
  if (position_ >= 0) position_ += total;
  return total;
}

int64_t File::ReadAt(int64_t position, void* buffer, int64_t n) {
  if (handle_ == -1 || position < 0 || n < 0 || fault::Hit()) return -1;
  // Forgotten before the first call, so a failed read is covered too. A kept value would let Seek
  // skip a move that is needed.
  if (file_system::kReadAtMovesPosition) position_ = -1;
  int64_t total = 0;
  char* p = static_cast<char*>(buffer);
  while (total < n) {
    const int64_t got =
        file_system::ReadSomeAt(handle_, position + total, p + total, std::min(n - total, kChunk));
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

bool File::ReadExact(void* buffer, int64_t n) { return Read(buffer, n) == n; }

bool File::Write(const void* buffer, int64_t n) {
  if (handle_ == -1 || n < 0 || fault::Hit()) return false;
  // Size and position are both forgotten before the first byte goes out. If the write stops
  // halfway, the next Size() or Tell() asks the system instead of trusting old values.
  size_ = -1;
  const int64_t start = std::exchange(position_, -1);
  // Only the log needs this start position, and it must be found before the transfer moves the
  // file. It stays -1 when nothing is to be recorded.
  const int64_t at = fault::Recording() && !path_.empty()
                         ? (start >= 0 ? start : file_system::Tell(handle_))
                         : -1;
  int64_t total = 0;
  const char* p = static_cast<const char*>(buffer);
  while (total < n) {
    const int64_t put = file_system::WriteSome(handle_, p + total, std::min(n - total, kChunk));
    // A count of 0 is a failure as well, since total would not grow and the loop would not end.
    if (put <= 0) return false;
    total += put;
  }
  if (start >= 0) position_ = start + n;
  if (at >= 0) {
    RecordOp(fault::Recorded::Kind::Write, path_, {}, at,
                   std::string(static_cast<const char*>(buffer), static_cast<size_t>(n)));
  }
  return true;
}

bool File::Seek(int64_t position) {
  if (handle_ == -1 || position < 0 || fault::Hit()) return false;
  if (position == position_) return true;
  const bool ok = file_system::Seek(handle_, position);
  // After a failed seek the position is unknown, so the next Seek goes to the system whatever its
  // target.
  position_ = ok ? position : -1;
  return ok;
}

int64_t File::Tell() {
  if (handle_ == -1) return -1;
  // Any negative answer is kept as -1, so the next call asks again. Tell takes no number from the
  // fault seam, so its use inside Truncate does not add an operation.
  if (position_ < 0) position_ = std::max<int64_t>(file_system::Tell(handle_), -1);
  return position_;
}

int64_t File::Size() {
  if (handle_ == -1 || fault::Hit()) return -1;
  if (size_ < 0) size_ = std::max<int64_t>(file_system::Size(handle_), -1);
  return size_;
}

bool File::Truncate() {
  if (handle_ == -1 || fault::Hit()) return false;
  // Forgotten even when the cut then fails; the next Size() asks the system again.
  size_ = -1;
  const int64_t at = Tell();
  if (at < 0 || !file_system::Truncate(handle_, at)) return false;
  if (!path_.empty()) RecordOp(fault::Recorded::Kind::Truncate, path_, {}, at);
  return true;
}

bool File::Flush() {
  if (handle_ == -1 || fault::Hit()) return false;
  if (!file_system::Flush(handle_)) return false;
  if (!path_.empty()) RecordOp(fault::Recorded::Kind::Flush, path_);
  return true;
}

// An armed failure looks like "no such file" here. ProbeFile returns false for it instead, so its
// caller can tell the two apart.
bool FileExists(const std::string& path) { return !fault::Hit() && file_system::IsFile(path); }

bool ProbeFile(const std::string& path, bool& is_file) {
  return !fault::Hit() && file_system::Probe(path, is_file);
}

bool ResolveLinks(const std::string& path, std::string& target) {
  return !fault::Hit() && file_system::ResolveLinks(path, target);
}

int64_t LinkCount(const std::string& path) {
  return fault::Hit() ? -1 : file_system::LinkCount(path);
}

bool FlushFolderOf(const std::string& path) {
  return !fault::Hit() && file_system::FlushFolderOf(path);
}

bool FileStampOf(const std::string& path, FileStamp& stamp) {
  return !fault::Hit() && file_system::Stamp(path, stamp);
}

bool SetWriteTime(const std::string& path, int64_t write_time) {
  return !fault::Hit() && file_system::SetWriteTime(path, write_time);
}

bool ClearAttributes(const std::string& path) {
  return !fault::Hit() && file_system::ClearAttributes(path);
}

// A question that changes nothing and has no failure to show: no operation
// of the fault seam, as GetAttributes.
bool IsReadOnly(const std::string& path) { return file_system::IsReadOnly(path); }

// An empty path_ means there is nothing to put back. The attributes are read before they are
// cleared, because afterwards the old ones are gone; if they cannot be read, the file is still
// cleared but the destructor restores nothing. A second call forgets the file of the first.
bool AttributesForWrite::Clear(const std::string& path) {
  path_.clear();
  uint32_t attributes = 0;
  const bool known = file_system::GetAttributes(path, attributes);
  if (!ClearAttributes(path)) return false;
  if (known) {
    path_ = path;
    attributes_ = attributes;
  }
  return true;
}

AttributesForWrite::~AttributesForWrite() {
  // Goes straight to the system layer, so an armed failure cannot hit the restoring and the
  // operation count stays the same.
  if (!path_.empty()) file_system::SetAttributes(path_, attributes_);
}

bool DeleteFileAt(const std::string& path) {
  // On a hit the || stops before the system call, so the file stays; only a delete that worked
  // reaches the log. RenameFile and AtomicReplace follow the same order.
  if (fault::Hit() || !file_system::Delete(path)) return false;
  RecordOp(fault::Recorded::Kind::Delete, path);
  return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (fault::Hit() || !file_system::RenameNoReplace(from, to)) return false;
  RecordOp(fault::Recorded::Kind::Rename, from, to);
  return true;
}

bool AtomicReplace(const std::string& from, const std::string& to) {
  if (fault::Hit() || !file_system::Replace(from, to)) return false;
  RecordOp(fault::Recorded::Kind::Replace, from, to);
  return true;
}

// Takes three numbers from the fault seam (open, size, read), or two for an empty file. `out` is
// untouched when the open or the size fails, but already overwritten when the read fails.
bool ReadWholeFile(const std::string& path, std::string& out) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  int64_t size = f.Size();
  if (size < 0) return false;
  out.assign(static_cast<size_t>(size), '\0');
  int64_t got = size == 0 ? 0 : f.Read(out.data(), size);
  if (got < 0) return false;
  // The file may have become shorter since its size was asked, so the text is cut to the bytes
  // that really came.
  out.resize(static_cast<size_t>(got));
  return true;
}

// Create empties an existing file at once, so a failed Write does not leave the old content in
// place.
bool WriteWholeFile(const std::string& path, const std::string& data) {
  File f;
  if (!f.Open(path, OpenMode::Create)) return false;
  if (!f.Write(data.data(), static_cast<int64_t>(data.size()))) return false;
  // Closed here and not left to the destructor, which would drop an error that shows only at the
  // close.
  return f.Close();
}

}  // namespace lirobox
