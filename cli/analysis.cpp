/*
 * Opens a file once, runs the tag and audio loads and the picture listing on that handle, and
 * gathers them in one FileResult. Loaded then judges the load flags by what the output mode needs.
 * FailureReason works out the cause afterwards, from the stored path status, a fresh open and the
 * size.
 */
#include "cli/analysis.h"

#include "metadata/id3v2_pictures.h"

namespace lirobox {
FileResult AnalyseFile(const std::string& path, OutputMode mode, bool exact) {
  FileResult r;
  r.path = path;
  r.status = ExaminePath(path);
  if (r.status.kind != PathKind::File) return r;
  const bool tags = mode != OutputMode::Length;
  // AnalyseMp3(path, ...) with the pictures listed on the same handle.
  File file;
  if (!file.Open(path, OpenMode::Read)) return r;
  const int64_t size = file.Size();
  // Assigns the Mp3Analysis part alone, so the path and status set above stay.
  static_cast<Mp3Analysis&>(r) =
      AnalyseMp3(file, size, tags ? Mp3Parts::TagsAndAudio : Mp3Parts::Audio);
  if (tags) {
    for (const PictureInfo& p : ListPictures(file, size)) {
      r.pictures.push_back({p.Type, p.Mime, p.Description, p.Bytes});
    }
  }
  // A failed close clears all three load flags, so Loaded is false in every mode.
  if (!file.Close()) {
    r.id3v1_loaded = r.id3v2_loaded = r.mpeg_loaded = false;
    r.pictures.clear();
  }
  if (tags && r.mpeg.FirstFrame.Found) {
    // The report shows the tags from id3v1 and id3v2.
    r.id3v1 = r.mpeg.ID3v1;
    r.id3v2 = r.mpeg.ID3v2;
  }
  // Runs after the handle is closed, because CountFrames takes the path.
  if (exact && mode != OutputMode::Length) {
    r.exact_run = true;
    r.exact = CountFrames(path, r.mpeg);
  }
  return r;
}

bool Loaded(const FileResult& result, OutputMode mode) {
  if (!result.mpeg_loaded) return false;
  if (mode == OutputMode::Length) return true;
  return result.id3v1_loaded && result.id3v2_loaded;
}

std::string FailureReason(const FileResult& result) {
  if (result.status.kind != PathKind::File) return result.status.reason;
  std::string reason;
  if (!ProbeOpen(result.path, reason)) return reason;
  int64_t size = result.status.size;
  // Every load reads the last 128 bytes (the ID3v1 block).
  if (size < kTagBlockSize) {
    return "too short: " + std::to_string(size) + " bytes (at least " +
           std::to_string(kTagBlockSize) + " are needed)";
  }
  return "read error";
}

}  // namespace lirobox
