#pragma once
// A small portable file layer: every read and write of the metadata library
// and the plugin's playlist files goes through it. Paths are UTF-8 text, the
// one path form of the whole project: on Windows they are converted to UTF-16
// for the "W" functions, so a name outside the ANSI code page opens too;
// natively they are passed to POSIX as they are. Code that gets a path in the
// ANSI code page converts it with AnsiToUtf8 (codepage.h) before it comes here.
//
// Every operation returns a plain result (false, or -1 for counts) instead of
// throwing. A test seam counts the operations and can make the k-th one fail,
// so writers can be proven to leave a file either untouched or fully written.

#include <cstdint>
#include <string>
#include <vector>

namespace lirobox {

enum class OpenMode {
  Read,       // existing file, reading only; others may read and write
  ReadWrite,  // existing file, reading and writing, not truncated
  Create,     // create or empty, reading and writing
  CreateNew,  // create, reading and writing; fails when the file exists
};

class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool Open(const std::string& path, OpenMode mode);
  bool IsOpen() const;
  // Closes the file; false when the last buffered data could not be written.
  bool Close();

  // Reads up to n bytes; returns the number read (0 at the end), -1 on error.
  int64_t Read(void* buffer, int64_t n);
  // Reads up to n bytes at `position` without a separate seek (pread, or
  // ReadFile with an offset); returns the number read (0 at or past the end),
  // -1 on error or for a negative position. Read and Write may find the
  // file at another position afterwards: Seek before using them.
  int64_t ReadAt(int64_t position, void* buffer, int64_t n);
  // True only when exactly n bytes were read.
  bool ReadExact(void* buffer, int64_t n);
  // True only when all n bytes were written.
  bool Write(const void* buffer, int64_t n);
  // A seek to the position the file is known to be at asks nothing of the
  // system, but counts as an operation all the same.
  bool Seek(int64_t position);
  // Current position, or -1.
  int64_t Tell();
  // File size in bytes, or -1. The size is asked of the system once (on
  // POSIX Open already has it) and kept until a Write or Truncate.
  int64_t Size();
  // Cuts the file at the current position.
  bool Truncate();
  // Forces written data to the storage device.
  bool Flush();

 private:
  intptr_t handle_ = -1;
  std::string path_;       // kept for the recording of the fault seam
  int64_t size_ = -1;      // the known size, -1 when it must be asked for
  int64_t position_ = -1;  // the known position, -1 when unknown
};

bool FileExists(const std::string& path);        // a file, not a folder
// Whether `path` names a file, told apart from a failure to find out: false
// when the system could not tell (the answer is then in neither direction).
bool ProbeFile(const std::string& path, bool& is_file);
// The file a symbolic link names, links followed to the end (`path` itself
// when it is no link or does not exist); false when it could not be resolved.
// A writer that replaces a file works on the target, so the link stays a link.
bool ResolveLinks(const std::string& path, std::string& target);
// How many names (hard links) the file has; -1 on error.
int64_t LinkCount(const std::string& path);
// Makes the names in the folder of `path` (a new or deleted file beside it)
// reach the disk (POSIX fsync of the folder; nothing to do on Windows, where
// the file system keeps its folder entries in its own journal).
bool FlushFolderOf(const std::string& path);
// What tells one version of a file from the next: its size and last-write
// time. The time's unit is the system's (nanoseconds since 1970 on POSIX,
// 100-nanosecond ticks since 1601 on Windows): compare stamps, nothing more.
// Units of FileStamp::write_time in a second.
#ifdef _WIN32
inline constexpr int64_t kStampTicksPerSecond = 10000000;  // FILETIME
#else
inline constexpr int64_t kStampTicksPerSecond = 1000000000;  // nanoseconds
#endif

struct FileStamp {
  int64_t size = -1;
  int64_t write_time = 0;
  bool operator==(const FileStamp&) const = default;
};
// False (and `stamp` untouched) when `path` is missing or a folder.
bool FileStampOf(const std::string& path, FileStamp& stamp);
// Sets the file's last-write time to `write_time` (the unit of
// FileStamp::write_time); the last-access time is left as it is.
bool SetWriteTime(const std::string& path, int64_t write_time);
bool ClearAttributes(const std::string& path);   // read-only, hidden, system, archive off
// The file is marked read-only (POSIX: its owner may not write it), whoever
// asks: the writers lift the mark, so a caller that must leave such a file
// alone asks first. False when it is not, or when it cannot be found out.
bool IsReadOnly(const std::string& path);

// Clears a file's attributes for a write and puts them back when the write
// does not succeed: unless Keep() is called, the destructor restores them.
class AttributesForWrite {
 public:
  AttributesForWrite() = default;
  AttributesForWrite(const AttributesForWrite&) = delete;
  AttributesForWrite& operator=(const AttributesForWrite&) = delete;
  ~AttributesForWrite();
  // ClearAttributes(path), remembering what they were.
  bool Clear(const std::string& path);
  // The write succeeded: the attributes stay cleared.
  void Keep() { path_.clear(); }

 private:
  std::string path_;
  uint32_t attributes_ = 0;
};
bool DeleteFileAt(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);  // target must not exist
// Replaces `to` by `from` in one step (the old `to` is never missing).
bool AtomicReplace(const std::string& from, const std::string& to);
// The whole file, or false.
bool ReadWholeFile(const std::string& path, std::string& out);
bool WriteWholeFile(const std::string& path, const std::string& data);

// Test seam. Operations are counted from the last Arm(); with fail_at = k the
// k-th operation (1-based) fails without touching the file system. The count
// is one for the whole program: operations on several threads each get their
// own number, and exactly one of them is the k-th.
namespace fault {
void Arm(int fail_at);
void Disarm();
int Count();          // operations counted since the last Arm()
int Opens();          // of those, File::Open calls
bool Fired();         // the armed failure happened
bool Hit();           // called by every operation; true means "fail now"
bool HitOpen();       // Hit() for File::Open, which also counts it in Opens()

// Recording, for the power-cut tests: while on, every mutating operation
// that succeeds is also written into a log (it still happens as well).
struct Recorded {
  enum class Kind {
    Create,    // File::Open with Create or CreateNew: the file exists, empty
    Write,     // `bytes` at `position`
    Truncate,  // the file's end is now `position` (cut or extended)
    Flush,     // what was written to the file is on the disk
    Rename,    // `path` is now named `to` (no file was there)
    Replace,   // `path` is now named `to`, in one step
    Delete,    // the name `path` is gone
  };
  Kind kind;
  std::string path;
  std::string to;
  int64_t position = 0;
  std::string bytes;
};
void StartRecording();
// Ends the recording and hands over its log.
std::vector<Recorded> StopRecording();
void Record(Recorded operation);  // called by the file layer; no-op when off
bool Recording();
}  // namespace fault

}  // namespace lirobox
