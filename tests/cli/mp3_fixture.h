#pragma once
// Small MP3 files built byte by byte for the liroinfo tests.
#include <string>
#include <string_view>

#include "tests/support/bytes.h"

namespace lirobox::testing {

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz, joint stereo, original bit set, no
// CRC, no padding: frames of 144 * 128000 / 44100 = 417 bytes.
inline constexpr int kFrameBytes = 417;
inline Bytes FrameHeader() { return Bytes().u8({0xFF, 0xFB, 0x90, 0x44}); }

// A first frame that carries a Xing header at offset 36 (4 header bytes and 32
// bytes of side information): all flags, `frames`, `bytes`, a table of
// contents, quality `scale` and the encoder signature `vendor` (8 bytes).
inline Bytes XingFrame(uint32_t frames, uint32_t bytes, unsigned scale,
                       std::string_view vendor = "LAME3.99") {
  Bytes f = FrameHeader();
  f.zeros(32).ascii("Xing").be32(0x0F).be32(frames).be32(bytes);
  for (int i = 0; i < 100; ++i) f.u8(i * 2);
  f.be32(scale).field(vendor, 8);
  return f.padTo(kFrameBytes, 0x55);
}

// `count` plain frames (audio bytes 0x55, so the bytes after a header are not
// zero).
inline Bytes PlainFrames(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.append(FrameHeader().padTo(kFrameBytes, 0x55));
  return b;
}

// A VBR file: the Xing frame and eight more, 3,753 bytes of audio.
inline Bytes VbrAudio(uint32_t frames, std::string_view vendor = "LAME3.99") {
  return XingFrame(frames, frames * 300, 57, vendor).append(PlainFrames(8));
}

// A 128-byte ID3v1.1 block.
inline Bytes Id3v1Block(std::string_view title, std::string_view artist, std::string_view album,
                        std::string_view year, std::string_view comment, unsigned track,
                        unsigned genre) {
  return Bytes()
      .ascii("TAG")
      .field(title, 30)
      .field(artist, 30)
      .field(album, 30)
      .field(year, 4)
      .field(comment, 28)
      .u8(0)
      .u8(track)
      .u8(genre);
}

// An ID3v2.3 tag that holds `frames` and 16 bytes of padding.
inline Bytes Id3v23Tag(const Bytes& frames) {
  return Bytes().id3v2Header(3, 0, 0, static_cast<uint32_t>(frames.size() + 16)).append(frames).zeros(16);
}

}  // namespace lirobox::testing
