#pragma once
// A picture to put into an ID3v2 tag and the edits of a tag's pictures, as
// TID3v2 keeps them until its Save (the frames: id3v2_pictures.h).

#include <cstdint>
#include <optional>
#include <string>

namespace lirobox {

// Picture types 0 to 20; 3 is the front cover.
inline constexpr uint8_t kPictureOther = 0;
inline constexpr uint8_t kFrontCover = 3;
inline constexpr uint8_t kBackCover = 4;
inline constexpr uint8_t kPictureArtist = 8;

// A picture to put into a tag.
struct NewPicture {
  uint8_t Type = kFrontCover;
  std::string Mime;         // "image/jpeg"
  std::string Description;  // UTF-8
  std::string Data;
  bool operator==(const NewPicture&) const = default;
};

// One edit of a tag's pictures: the picture put in place of the first
// picture of its type (or added after the last frame when the tag has
// none of that type), or, without a picture, the first picture of `Type`
// taken out.
struct PictureEdit {
  uint8_t Type = kFrontCover;
  std::optional<NewPicture> Picture;
  bool operator==(const PictureEdit&) const = default;
};

}  // namespace lirobox
