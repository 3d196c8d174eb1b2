#pragma once
// One MP3 file's tags and MPEG audio data, read through one open: the one
// analysis of a file that liroinfo and the column engine both run.

#include <cstdint>
#include <string>

#include "base/file_io.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/mpeg_audio.h"

namespace lirobox {

// What a read gives: each reader's Load result and the readers.
struct Mp3Analysis {
  bool id3v1_loaded = false;
  bool id3v2_loaded = false;
  bool mpeg_loaded = false;
  TID3v1 id3v1;
  TID3v2 id3v2;
  TMPEGaudio mpeg;

  // The file's tags: TMPEGaudio's own when it found a frame (both tag
  // readers then ran to the end), else those read beside it (TMPEGaudio
  // keeps no tags of a file without frames).
  const TID3v1& Id3v1() const { return mpeg.FirstFrame.Found ? mpeg.ID3v1 : id3v1; }
  const TID3v2& Id3v2() const { return mpeg.FirstFrame.Found ? mpeg.ID3v2 : id3v2; }
};

// Which readers a read runs.
enum class Mp3Parts {
  Audio,         // TMPEGaudio alone (its tag readers run inside it)
  TagsAndAudio,  // and the two tags, whether or not a frame is found
};

// Reads the open `file` of `size` bytes (File::Size): TMPEGaudio and, for
// TagsAndAudio, the two tags. A file without frames has its tags read
// after TMPEGaudio (ID3v2, then ID3v1), on the same handle; with frames,
// id3v1 and id3v2 stay empty and their loaded flags are true (TMPEGaudio's
// readers ran and succeeded). `forms` is the ID3v2 reader's.
Mp3Analysis AnalyseMp3(File& file, int64_t size, Mp3Parts parts,
                       TextForms forms = TextForms::AnsiAndUtf8);

// The same through one open of `path`; every loaded flag is false when the
// file does not open, and each needs the file to close cleanly.
Mp3Analysis AnalyseMp3(const std::string& path, Mp3Parts parts,
                       TextForms forms = TextForms::AnsiAndUtf8);

}  // namespace lirobox
