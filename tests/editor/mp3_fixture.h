#pragma once
// Small MP3 files for the editor's tests, built byte by byte: MPEG 1 Layer III
// frames at 128 kbit/s and 44100 Hz (417 bytes each, no padding), an optional
// Xing header in the first frame, and the two tags.
#include <string>
#include <string_view>

#include "tests/support/bytes.h"

namespace lirobox::testing {

inline constexpr int kFrameBytes = 417;  // 144 * 128000 / 44100, truncated

// One frame: header FF FB 90 00 (MPEG 1, Layer III, no CRC, 128 kbit/s,
// 44100 Hz, no padding, stereo, no copyright, not original, no emphasis),
// then filler that never forms a frame header.
inline Bytes CbrFrame() { return Bytes().u8({0xFF, 0xFB, 0x90, 0x00}).fill(kFrameBytes - 4, 0x55); }

inline Bytes CbrFrames(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.append(CbrFrame());
  return b;
}

// A first frame that carries a Xing header at offset 36 (after the 32 bytes
// of stereo side information): flags, frames, bytes, 100-byte table, quality
// 57, then the encoder signature "LAME3.99".
inline Bytes XingFrame(uint32_t frames, uint32_t bytes) {
  return Bytes()
      .u8({0xFF, 0xFB, 0x90, 0x00})
      .zeros(32)
      .ascii("Xing")
      .be32(0x0F)
      .be32(frames)
      .be32(bytes)
      .zeros(100)
      .be32(57)
      .ascii("LAME3.99")
      .padTo(kFrameBytes, 0x55);
}

// 100 frames of audio whose first frame holds a Xing header stating all 100.
inline Bytes XingAudio() {
  return Bytes().append(XingFrame(100, 100 * kFrameBytes)).append(CbrFrames(99));
}

// ID3v1.1 tag: the texts zero-padded, comment of 28 bytes, track, genre.
inline Bytes ID3v1Tag(std::string_view title, std::string_view artist, std::string_view album,
                      std::string_view year, std::string_view comment, unsigned track,
                      unsigned genre) {
  return Bytes()
      .ascii("TAG")
      .field(title, 30)
      .field(artist, 30)
      .field(album, 30)
      .field(year, 4)
      .field(comment, 28)
      .u8({0, track, genre});
}

// ID3v2.3 tag with Latin-1 frames; the body is the frames, then `padding`
// zero bytes.
inline Bytes ID3v2Tag(const Bytes& frames, size_t padding = 64) {
  return Bytes()
      .id3v2Header(3, 0, 0, static_cast<uint32_t>(frames.size() + padding))
      .append(frames)
      .zeros(padding);
}

inline Bytes Text(std::string_view id, std::string_view text) {
  return Bytes().frame(id, Bytes::Latin1Text(text));
}

// A comment frame: encoding 0, language "eng", empty description, text.
inline Bytes Comment(std::string_view text) {
  return Bytes().frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii(text));
}

// A user URL frame: encoding 0, empty description, URL.
inline Bytes Url(std::string_view url) {
  return Bytes().frame("WXXX", Bytes().u8(0).u8(0).ascii(url));
}

// Every field the editor shows, in both tags, around 20 frames of audio.
inline std::string TaggedFile() {
  Bytes frames;
  frames.append(Text("TIT2", "Song Two"))
      .append(Text("TPE1", "Artist Two"))
      .append(Text("TALB", "Album Two"))
      .append(Text("TRCK", "3/12"))
      .append(Text("TYER", "2004"))
      .append(Text("TCON", "(17)Rock"))
      .append(Comment("Hello"))
      .append(Text("TCOM", "Composer Two"))
      .append(Text("TENC", "Encoder Two"))
      .append(Text("TCOP", "Copyright Two"))
      .append(Text("TLAN", "Language Two"))
      .append(Url("http://example.com/"));
  return Bytes()
      .append(ID3v2Tag(frames))
      .append(CbrFrames(20))
      .append(ID3v1Tag("Song One", "Artist One", "Album One", "1999", "Comment One", 5, 17))
      .str();
}

// Audio only: neither tag.
inline std::string BareFile() { return CbrFrames(20).str(); }

}  // namespace lirobox::testing
