#include "cli/analysis.h"

namespace lirobox {
FileResult AnalyseFile(const std::string& path, OutputMode mode, bool exact) {
  FileResult r;
  r.path = path;
  r.status = ExaminePath(path);
  if (r.status.kind != PathKind::File) return r;
  const bool tags = mode != OutputMode::Length;
  static_cast<Mp3Analysis&>(r) =
      AnalyseMp3(path, tags ? Mp3Parts::TagsAndAudio : Mp3Parts::Audio);
  if (tags && r.mpeg.FirstFrame.Found) {
    // The report shows the tags from id3v1 and id3v2.
    r.id3v1 = r.mpeg.ID3v1;
    r.id3v2 = r.mpeg.ID3v2;
  }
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
  const TMPEGaudio& m = result.mpeg;
  if (!result.mpeg_loaded && m.FirstFrame.Found && !m.VBR.Found) {
    // A file without a VBR header is searched for an encoder signature in
    // the last window (before an ID3v1 tag); that window lies in the file
    // only from this size on.
    int64_t needed = kWindowSize + (m.ID3v1.Present ? kTagBlockSize : 0);
    if (size < needed) {
      return "too short for the end-of-file window: " + std::to_string(size) +
             " bytes (a file without a VBR header needs " + std::to_string(needed) + ")";
    }
  }
  return "read error";
}

}  // namespace lirobox
