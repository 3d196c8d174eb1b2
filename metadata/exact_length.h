#pragma once
// The exact play time of an MPEG audio file: its frames counted by walking
// the frame headers from the first frame TMPEGaudio found to the end of the
// audio. Nothing is decoded; only the four header bytes of each frame are
// read. TMPEGaudio::Duration assumes that every frame of a file without a VBR
// header has the first frame's bit rate; this count does not.

#include <atomic>
#include <cstdint>
#include <string>

#include "base/file_io.h"
#include "metadata/mpeg_audio.h"

namespace lirobox {

struct ExactLength {
  bool Counted = false;  // false: no first frame, the file could not be read, or stopped
  bool Stopped = false;  // the walk saw `stop` set before it ended
  int64_t Frames = 0;    // audio frames; a VBR header frame is not one
  double Seconds = 0;    // Frames * samples per frame / sampling rate
};

// What the walk needs of a loaded TMPEGaudio, small enough to keep.
struct WalkStart {
  FrameData first;          // FirstFrame
  int64_t id3v2_size = 0;   // AudioStart: after the ID3v2 tag(s)
  bool id3v1 = false;       // ID3v1.Present
  bool vbr_header = false;  // VBR.Found
};
WalkStart WalkStartOf(const TMPEGaudio& mpeg);

// The walk, on `file` of `size` bytes, for which `mpeg` was loaded:
// - It starts at the first frame. A first frame that holds a Xing, Info or
//   VBRI header carries no audio and is not counted.
// - Each next frame must begin where the last one ends, with a valid header
//   of the first frame's version, layer and sampling rate (a frame's own bit
//   rate and padding bit give its size). There is no resync: the first
//   position without such a header (an APE or Lyrics tag, garbage, a free
//   format frame) ends the audio. The ID3v1 block is never read as audio.
// - A last frame whose header lies wholly in the audio but whose body is cut
//   off by the end is counted, as decoders and ffprobe count it.
// - At most size / 8 + 1 steps (no valid frame is shorter than 8 bytes), so
//   a crafted file cannot make the walk run longer than its size allows.
// Reads go through `file` in blocks of 64 KiB. When `stop` is given, the walk
// looks at it before each block it reads and gives up (Stopped) once it is set.
ExactLength CountFrames(File& file, int64_t size, const TMPEGaudio& mpeg,
                        const std::atomic<bool>* stop = nullptr);
// The same on one open of `path`.
ExactLength CountFrames(const std::string& path, const TMPEGaudio& mpeg,
                        const std::atomic<bool>* stop = nullptr);
// The same from what was kept of the TMPEGaudio.
ExactLength CountFrames(File& file, int64_t size, const WalkStart& start,
                        const std::atomic<bool>* stop = nullptr);
ExactLength CountFrames(const std::string& path, const WalkStart& start,
                        const std::atomic<bool>* stop = nullptr);

}  // namespace lirobox
