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

// Texts outside code page 1252, each as UTF-8 and as UTF-16.
inline constexpr std::string_view kJapaneseTitle =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C";  // Japanese "song"
inline constexpr std::u16string_view kJapaneseTitle16 = u"\u65E5\u672C\u8A9E\u306E\u6B4C";
inline constexpr std::string_view kCyrillicArtist =
    "\xD0\x98\xD1\x81\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB"
    "\xD1\x8C";
inline constexpr std::u16string_view kCyrillicArtist16 =
    u"\u0418\u0441\u043F\u043E\u043B\u043D\u0438\u0442\u0435\u043B\u044C";
inline constexpr std::string_view kMixedAlbum =  // Cyrillic, a blank, CJK
    "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC \xE6\x9D\xB1\xE4\xBA\xAC";
inline constexpr std::string_view kTwoLineComment =  // Cyrillic, CR LF, CJK
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n\xE4\xB8\x96\xE7\x95\x8C";
inline constexpr std::u16string_view kTwoLineComment16 =
    u"\u041F\u0440\u0438\u0432\u0435\u0442\r\n\u4E16\u754C";

// A file whose ID3v2.3 tag holds Japanese and Cyrillic text in UTF-16 (title,
// artist, comment) and UTF-8 (album, encoding 3), and whose ID3v1 tag holds
// code page 1252 bytes ("Caf\xE9", "M\xFCller").
inline std::string UnicodeTaggedFile() {
  Bytes frames;
  frames.append(Bytes().frame("TIT2", Bytes::Utf16Text(kJapaneseTitle16)))
      .append(Bytes().frame("TPE1", Bytes::Utf16Text(kCyrillicArtist16)))
      .append(Bytes().frame("TALB", Bytes().u8(3).ascii(kMixedAlbum)))
      .append(Text("TRCK", "7"))
      .append(Bytes().frame("COMM", Bytes()
                                        .u8(1)
                                        .ascii("eng")
                                        .utf16le(u"")
                                        .u8({0, 0})
                                        .utf16le(kTwoLineComment16)));
  return Bytes()
      .append(ID3v2Tag(frames))
      .append(CbrFrames(20))
      .append(ID3v1Tag("Caf\xE9", "M\xFCller", "", "2001", "", 2, 17))
      .str();
}

// Audio only: neither tag.
inline std::string BareFile() { return CbrFrames(20).str(); }

}  // namespace lirobox::testing
