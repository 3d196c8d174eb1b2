#pragma once
// MP3 files with pictures for the editor's tests: APIC frames among text,
// comment, user text and private frames.
#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/picture_edit.h"
#include "tests/editor/mp3_fixture.h"
#include "tests/support/test_images.h"

namespace lirobox::testing {

// An ID3v2.3 APIC frame: encoding 0, MIME type, picture type, description.
inline Bytes Apic(std::string_view mime, uint8_t type, std::string_view description,
                  std::string_view data) {
  return Bytes().frame(
      "APIC", Bytes().u8(0).ascii(mime).u8(0).u8(type).ascii(description).u8(0).raw(data));
}

inline const std::string kBackPng = PlainPng(10, 20, 0xFF0000FF);
inline const std::string kArtistPng = PlainPng(7, 7, 0xFF00FF00);
// 40 x 30: the left half green, the right half yellow.
inline const std::string kNewPng =
    MakePng(40, 30, [](int x, int) { return x < 20 ? 0xFF00FF00u : 0xFFFFFF00u; });

// Frames of text, comment, user text and private data around the pictures.
inline Bytes OtherFramesBefore() {
  return Bytes()
      .append(testing::Text("TIT2", "Song"))
      .append(testing::Comment("A comment"))
      .append(Bytes().frame("TXXX", Bytes().u8(0).ascii("MOOD").u8(0).ascii("calm")));
}
inline Bytes OtherFramesAfter() {
  return Bytes().frame("PRIV", Bytes().ascii("owner.example").u8(0).u8({1, 2, 3, 0, 255}));
}

// A file whose tag holds the pictures given between other frames.
inline std::string FileWith(const Bytes& pictures) {
  Bytes frames;
  frames.append(OtherFramesBefore()).append(pictures).append(OtherFramesAfter());
  return Bytes()
      .append(ID3v2Tag(frames))
      .append(CbrFrames(20))
      .append(ID3v1Tag("One", "", "", "2000", "", 1, 17))
      .str();
}

// Back cover, front cover (JPEG, described), artist.
inline std::string ThreePictures() {
  return FileWith(Bytes()
                      .append(Apic("image/png", kBackCover, "back", kBackPng))
                      .append(Apic("image/jpeg", kFrontCover, "the front", SmallJpeg()))
                      .append(Apic("image/png", kPictureArtist, "", kArtistPng)));
}

}  // namespace lirobox::testing
