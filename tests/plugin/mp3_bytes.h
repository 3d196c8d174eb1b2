#pragma once
// Small MPEG audio files built byte by byte, with a known play time.
//
// Every frame is MPEG 1 Layer III, 128 kbit/s, 44100 Hz, stereo, no CRC:
// header FF FB 90 00, 417 bytes per frame (144 * 128000 / 44100), 1152
// samples per frame.
#include <cstdint>
#include <string>

#include "tests/support/bytes.h"

namespace lirobox::testing {

inline constexpr uint32_t kFrameBytes = 417;

inline Bytes FrameHeader() { return Bytes().u8({0xFF, 0xFB, 0x90, 0x00}); }

// Two frames and zero bytes up to totalBytes: a constant bit rate file of
// totalBytes / 16000 seconds (128 kbit/s is 16,000 bytes a second).
inline std::string CbrMp3(uint32_t totalBytes) {
  Bytes b = FrameHeader();
  b.zeros(kFrameBytes - 4).append(FrameHeader());
  if (totalBytes > b.str().size()) b.zeros(totalBytes - b.str().size());
  return b.str();
}

// Two frames, the first holding a Xing header with a frame count: the play
// time is frames * 1152 / 44100 seconds, whatever the file's size.
inline std::string XingMp3(uint32_t frames) {
  Bytes b = FrameHeader();
  b.zeros(32)                          // side information of a stereo MPEG 1 frame
      .ascii("Xing").be32(0x1).be32(frames)  // flags: frame count only
      .zeros(kFrameBytes - 4 - 32 - 12)
      .append(FrameHeader())
      .zeros(kFrameBytes - 4);
  return b.str();
}

}  // namespace lirobox::testing
