/*
 * Copies the cover picture of one file to another path and turns each failure into a message with
 * exit code 1. The picture is read whole and the source closed before the output is started. The
 * bytes go to a new work file, which is flushed, closed and only then put in the target's place.
 */
#include "cli/extract.h"

#include <vector>

#include "base/file_io.h"
#include "cli/os.h"
#include "cli/report.h"
#include "metadata/id3v2_pictures.h"

namespace lirobox {
namespace {

// Writes `data` to `to` through a new work file beside it.
bool WriteReplacing(const std::string& to, const std::string& data) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string work =
        to + ".liroinfo-" + std::to_string(attempt) + "~";
    File out;
    if (!out.Open(work, OpenMode::CreateNew)) {
      // A taken name moves on to the next, "a.jpg.liroinfo-0~" to "a.jpg.liroinfo-1~"; any other
      // failure ends the attempts at once.
      if (FileExists(work)) continue;  // another's work file: the next name
      return false;
    }
    bool ok = out.Write(data.data(), static_cast<int64_t>(data.size())) && out.Flush();
    // Close stands first so that it runs even after a failed write.
    ok = out.Close() && ok;
    if (ok && AtomicReplace(work, to)) return true;
    DeleteFileAt(work);
    return false;
  }
  return false;
}

}  // namespace

ExtractResult ExtractPicture(const std::string& from, const std::string& to) {
  ExtractResult r;
  r.exit_code = 1;
  const std::string name = DisplayPath(from);
  PathStatus status = ExaminePath(from);
  if (status.kind != PathKind::File) {
    r.message = "liroinfo: " + name + ": " + status.reason + "\n";
    return r;
  }
  File file;
  if (!file.Open(from, OpenMode::Read)) {
    std::string reason;
    // The probe opened what Open could not, so it gave no reason to show.
    if (ProbeOpen(from, reason)) reason = "read error";
    r.message = "liroinfo: " + name + ": " + reason + "\n";
    return r;
  }
  const int64_t size = file.Size();
  if (size < 0) {
    r.message = "liroinfo: " + name + ": read error\n";
    return r;
  }
  const std::vector<PictureInfo> pictures = ListPictures(file, size);
  const int cover = CoverIndex(pictures);
  if (cover < 0) {
    r.message = "liroinfo: no picture in " + name + "\n";
    return r;
  }
  std::optional<std::string> data =
      ReadPictureData(file, size, pictures[static_cast<size_t>(cover)]);
  file.Close();
  if (!data) {
    r.message = "liroinfo: " + name + ": read error\n";
    return r;
  }
  if (!WriteReplacing(to, *data)) {
    r.message = "liroinfo: cannot write " + DisplayPath(to) + "\n";
    return r;
  }
  r.exit_code = 0;
  return r;
}

}  // namespace lirobox
