#pragma once
// Copying an entry's file out of the panel (F5): the file the playlist
// entry names is copied to the target the file manager gives, in steps of
// at most kCopyStep bytes with a progress report after each, keeping the
// source's last-write time. A move out (F6) is refused: the user's song and
// its entry stay. Free of Win32, tested natively.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/panel_context.h"

namespace lirobox {

// The box of a refused move, once per operation.
inline constexpr char kMoveOutRefused[] =
    "Moving out of the playlist is not supported: copy (F5) instead";
// The start of the box that names the files not found, once per operation.
inline constexpr char kCopyOutMissing[] = "These files were not found and were not copied:";

// The most bytes copied between two progress reports.
inline constexpr int64_t kCopyStep = int64_t{1} << 20;

// Called with the percentage done (0 to 100); true asks to stop.
using CopyProgress = std::function<bool(int32_t percent)>;

// Copies `source` to `target` (UTF-8 paths) by the host's copy flags
// (FS_COPYFLAGS_*) and answers with an FS_FILE_* result: FS_FILE_EXISTS for a
// target that exists without FS_COPYFLAGS_OVERWRITE, FS_FILE_NOTFOUND for a
// missing source, FS_FILE_NOTSUPPORTED for a resume, a move, or a target
// that is the source itself, FS_FILE_USERABORT when `progress` asked to
// stop. Progress is reported at 0 %, after every step and at 100 %. Any
// answer but FS_FILE_OK leaves no target file of its own (a target that was
// there before and is not overwritten stays untouched).
int32_t CopyFileOut(const std::string& source, const std::string& target, int32_t copyFlags,
                    const CopyProgress& progress);

// The panel's copy out: one operation between FsStatusInfo's start and end,
// or a single call outside them. Its boxes come at the end of the operation:
// one for a refused move, one naming every file not found. The file manager
// may run copies in the background, several at once: each thread's
// operation is its own.
class PlaylistGet {
 public:
  explicit PlaylistGet(PanelContext& panel) : panel_(panel) {}
  PlaylistGet(const PlaylistGet&) = delete;
  PlaylistGet& operator=(const PlaylistGet&) = delete;

  void Open();
  void Finish();
  // FsGetFile: the entry (its remote name) copied to localName.
  int32_t GetFile(const std::string& remoteName, const std::string& localName, int32_t copyFlags);

 private:
  struct Operation {
    bool moveRefused = false;
    std::vector<std::string> missing;
  };

  PanelContext& panel_;
  std::mutex mutex_;
  std::map<std::thread::id, Operation> open_;  // the operations open, by thread
};

}  // namespace lirobox
