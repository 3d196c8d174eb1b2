#pragma once
// The pictures of an ID3v2 tag: "APIC" frames (ID3v2.3 and ID3v2.4) and
// "PIC" frames (ID3v2.2). Listing them reads each frame's head (encoding,
// MIME type or image format, picture type, description), not the picture:
// a 50 MB cover costs a listing one small read. The data is read when it
// is asked for. Setting, replacing and removing a picture are edits of the
// tag's frames that the writer applies with the rest of a save; every
// other frame stays as it was.
//
//   APIC: encoding, MIME type and its 00, picture type, description and its
//         terminator (00, or 00 00 for UTF-16), the picture's bytes.
//   PIC:  encoding, image format (3 bytes: "JPG", "PNG"), picture type,
//         description and its terminator, the picture's bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/id3v2_frames.h"
#include "metadata/picture_edit.h"

namespace lirobox {

class File;

// The name of a picture type ("Front cover"); "Other" for numbers past 20.
const char* PictureTypeName(uint8_t type);

// One picture of a tag, as a listing finds it.
struct PictureInfo {
  uint8_t Type = 0;
  // The MIME type as the frame has it ("image/jpeg"); for a "PIC" frame the
  // MIME type of its image format ("JPG" gives "image/jpeg", an unknown
  // format "image/" and the format in lower case).
  std::string Mime;
  std::string Description;  // UTF-8
  int64_t Bytes = 0;        // the picture's size
  // Where the picture is: its number among the tag's picture frames in
  // file order, and the file offset of its first byte when the bytes stand
  // in the file as they are (-1 when they are read through the frame's
  // format flags or the tag's unsynchronisation).
  int Index = 0;
  int64_t DataStart = -1;
  bool operator==(const PictureInfo&) const = default;
};

// The pictures of the file's ID3v2 tag in file order; empty when there are
// none, no tag, or the file cannot be read. A picture frame that runs past
// the end of the tag, has no picture bytes or no terminated description,
// or is compressed or encrypted is not listed (the writer keeps it as it
// is).
std::vector<PictureInfo> ListPictures(File& file, int64_t size);
std::vector<PictureInfo> ListPictures(const std::string& path);

// The bytes of a picture listed from the same file; nothing when the file
// no longer holds it.
std::optional<std::string> ReadPictureData(File& file, int64_t size, const PictureInfo& picture);
std::optional<std::string> ReadPictureData(const std::string& path, const PictureInfo& picture);

// The picture a user means by "the cover": the first front cover, else the
// first picture; -1 for none.
int CoverIndex(const std::vector<PictureInfo>& pictures);

// The content of an "APIC" frame for a tag of major version 3 or 4. The
// description is ISO-8859-1 when it is ASCII, else UTF-16 with a byte-order
// mark (3) or UTF-8 (4).
std::string PictureFrameContent(const NewPicture& picture, uint8_t major);

// Applies the edits in order to the frames of a tag of major version 3 or 4
// ("APIC" frames; a replaced frame keeps its status flags and place).
void ApplyPictureEdits(const std::vector<PictureEdit>& edits, uint8_t major,
                       std::vector<TagFrame>& frames);

}  // namespace lirobox
