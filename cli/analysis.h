#pragma once
// What liroinfo learns about one file: the loads it runs and, when one of
// them fails, why.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/os.h"
#include "metadata/exact_length.h"
#include "metadata/file_analysis.h"

namespace lirobox {

// One picture of the ID3v2 tag as the report and JSON show it: a
// PictureInfo (metadata/id3v2_pictures.h) without where it is.
struct ShownPicture {
  uint8_t type = 0;
  std::string mime;
  std::string description;  // UTF-8
  int64_t bytes = 0;
  bool operator==(const ShownPicture&) const = default;
};

// Each reader's Load and the readers (Mp3Analysis, through one open), with
// the tags in id3v1 and id3v2 whether TMPEGaudio read them (a file with
// frames) or they were read beside it.
struct FileResult : Mp3Analysis {
  std::string path;
  PathStatus status;  // what the path names; nothing is loaded unless a File
  // With --exact (report and JSON): the frames counted to the end of the audio.
  bool exact_run = false;
  ExactLength exact;
  // The report and JSON: the ID3v2 tag's pictures in file order, listed
  // through the same open (their heads only, not their bytes).
  std::vector<ShownPicture> pictures;
};

// Runs the loads that `mode` shows: TMPEGaudio alone for --length, the two
// tag readers as well for the report and JSON. A path that is not a regular
// file is not opened at all (a pipe or a device could block the read).
// With `exact` the report and JSON count the frames as well.
FileResult AnalyseFile(const std::string& path, OutputMode mode, bool exact = false);

// True when every load that `mode` runs returned true.
bool Loaded(const FileResult& result, OutputMode mode);

// For a file that did not load: the reason, as the message on standard error
// gives it ("no such file", "is a directory", "too short: ...").
std::string FailureReason(const FileResult& result);

}  // namespace lirobox
