/*
 * Copies playlist entries out to files of their own, in steps with progress, and gathers what the
 * user must be told. CopyFileOut does one copy and deletes the target when it fails after opening
 * it. PlaylistGet brackets a run of GetFile calls with Open and Finish and keeps one record per
 * thread, so that Finish can report the whole run at once. The mutex guards only these records and
 * is not held during a copy or a message box.
 */
#include "plugin/copy_out.h"

#include <algorithm>
#include <vector>

#include "base/file_io.h"
#include "base/path_parts.h"
#include "plugin/wfx_constants.h"

namespace lirobox {
namespace {

// Whether two paths name the same file, as far as their texts tell
// (Windows names are compared without case).
bool SamePath(const std::string& a, const std::string& b) {
  std::string ra = a, rb = b;
  ResolveLinks(a, ra);
  ResolveLinks(b, rb);
#ifdef _WIN32
  return EqualNoCase(ra, rb);
#else
  return ra == rb;
#endif
}

}  // namespace

int32_t CopyFileOut(const std::string& source, const std::string& target, int32_t copyFlags,
                    const CopyProgress& progress) {
  if (copyFlags & (FS_COPYFLAGS_MOVE | FS_COPYFLAGS_RESUME)) return FS_FILE_NOTSUPPORTED;
  FileStamp stamp;
  // Taken before the copy; its write time is put on the target at the end.
  if (!FileStampOf(source, stamp)) return FS_FILE_NOTFOUND;
  const bool overwrite = (copyFlags & FS_COPYFLAGS_OVERWRITE) != 0;
  if (FileExists(target)) {
    if (!overwrite) return FS_FILE_EXISTS;
    if (SamePath(source, target)) return FS_FILE_NOTSUPPORTED;  // would empty the song
  }
  File in;
  if (!in.Open(source, OpenMode::Read)) return FileExists(source) ? FS_FILE_READERROR : FS_FILE_NOTFOUND;
  const int64_t size = in.Size();
  if (size < 0) return FS_FILE_READERROR;
  File out;
  if (!out.Open(target, overwrite ? OpenMode::Create : OpenMode::CreateNew)) {
    // The target may have appeared since the test above; CreateNew then fails, and this is told
    // apart from a real write error.
    return !overwrite && FileExists(target) ? FS_FILE_EXISTS : FS_FILE_WRITEERROR;
  }
  // From here on a failure removes what was written.
  auto fail = [&](int32_t result) {
    // Closed first, since Windows can refuse to delete a file that is still open.
    out.Close();
    DeleteFileAt(target);
    return result;
  };
  if (progress && progress(0)) return fail(FS_FILE_USERABORT);
  std::vector<char> buffer(static_cast<std::size_t>(kCopyStep));
  int64_t done = 0;
  for (;;) {
    const int64_t got = in.Read(buffer.data(), kCopyStep);
    if (got < 0) return fail(FS_FILE_READERROR);
    if (got == 0) break;
    if (!out.Write(buffer.data(), got)) return fail(FS_FILE_WRITEERROR);
    done += got;
    // The last step's report is the one at 100 % below.
    if (done < size && progress && progress(static_cast<int32_t>(done * 100 / size))) {
      return fail(FS_FILE_USERABORT);
    }
  }
  in.Close();
  // Closing can still fail to write the last data, so success is known only now.
  if (!out.Close()) {
    DeleteFileAt(target);
    return FS_FILE_WRITEERROR;
  }
  SetWriteTime(target, stamp.write_time);  // a copy without its time is still a copy
  // An abort at 100 % still counts and removes the finished copy.
  if (progress && progress(100)) {
    DeleteFileAt(target);
    return FS_FILE_USERABORT;
  }
  return FS_FILE_OK;
}

void PlaylistGet::Open() {
  std::lock_guard lock(mutex_);
  // Replaces any record this thread left behind.
  open_[std::this_thread::get_id()] = Operation{};
}

void PlaylistGet::Finish() {
  Operation done;
  {
    std::lock_guard lock(mutex_);
    auto it = open_.find(std::this_thread::get_id());
    if (it == open_.end()) return;
    // Moved out under the lock so that the boxes below do not hold up other threads' gets.
    done = std::move(it->second);
    open_.erase(it);
  }
  PluginPlatform& platform = panel_.Platform();
  if (done.moveRefused) platform.ShowInformation(kMoveOutRefused, kBoxCaption);
  if (!done.missing.empty()) {
    std::string text = kCopyOutMissing;
    for (const std::string& path : done.missing) text += "\n" + path;
    platform.ShowInformation(text, kBoxCaption);
  }
}

int32_t PlaylistGet::GetFile(const std::string& remoteName, const std::string& localName,
                             int32_t copyFlags) {
  bool single;
  {
    std::lock_guard lock(mutex_);
    // With no run open on this thread, the call opens and finishes its own, and its messages
    // appear at once.
    single = open_.count(std::this_thread::get_id()) == 0;
  }
  if (single) Open();
  const std::string source = EntryPath(remoteName);
  int32_t result;
  bool moveRefused = false;
  if (copyFlags & FS_COPYFLAGS_MOVE) {
    // The user's song is never deleted by the panel.
    moveRefused = true;
    result = FS_FILE_NOTSUPPORTED;
  } else {
    PluginPlatform& platform = panel_.Platform();
    const int32_t number = panel_.PluginNumber();
    result = CopyFileOut(source, localName, copyFlags, [&](int32_t percent) {
      return platform.Progress(number, source, localName, percent) != 0;
    });
  }
  {
    std::lock_guard lock(mutex_);
    // Looked up again because the lock was released during the copy.
    Operation& op = open_[std::this_thread::get_id()];
    // Kept apart from the result, since CopyFileOut also answers FS_FILE_NOTSUPPORTED for a copy
    // onto itself, which is no refused move.
    op.moveRefused = op.moveRefused || moveRefused;
    if (result == FS_FILE_NOTFOUND) op.missing.push_back(source);
  }
  if (single) Finish();
  return result;
}

}  // namespace lirobox
