#pragma once
// Writing the ID3v2 tag: the steps behind TID3v2::Save and TID3v2::Remove,
// declared here so that tests can reach each one.
//
// Save keeps the file's tag and changes only the frames of changed fields:
//   - every other frame stays as it is: id, flags and content, in its place;
//   - a changed field replaces the content of the frame it was read from
//     (status flags kept), or is added as a new frame at the end;
//   - an emptied field takes out the frame it was read from (for the title,
//     artist, album and year also the stand-in frame that filled it: TIT1,
//     TOPE, TOAL, TDRC), all frames of its id but for COMM and WXXX.
// The tag keeps its version (ID3v2.3 or ID3v2.4; ID3v2.2 becomes ID3v2.3,
// see V23FormOf); the extended header, the footer and the tag's
// unsynchronisation are not written again.
//   "ID3" major 00 00 <size of frames + padding, four 7-bit bytes>
//   the frames, then zero padding.
// A changed text: 00 <ASCII>, or 01 FF FE <UTF-16LE> (ID3v2.3), or 03 <UTF-8>
// (ID3v2.4). "COMM": encoding, the language and description of the frame it
// replaces ("eng" and an empty one, FF FE 00 00 in UTF-16), the comment.
// "WXXX": encoding, the old description, its terminator, the URL's bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/id3v2.h"
#include "metadata/id3v2_frames.h"
#include "metadata/tag_file_write.h"

namespace lirobox {

// The tag header's size field holds 28 bits: the part after the header must
// stay below this.
inline constexpr int64_t kTagBodyLimit = int64_t{1} << 28;
// A tag written by copying the file is padded to this length.
inline constexpr int64_t kRewriteTagSize = 4096;

// The UTF-8 text that a field is written from: its UTF-8 form, or, when the
// ANSI field no longer is that form converted (the field was assigned
// directly), the ANSI field through the code page.
std::string FieldText(const std::string& ansi, const std::string& utf8);

// Puts every field that tag.Changed names into `frames`, a tag of major
// version `major` (3 or 4), as the rules above say.
void ApplyChangedFields(const TID3v2& tag, uint8_t major, std::vector<TagFrame>& frames);

// Sets RewriteNeeded, PaddingSize and the header fields of a tag of major
// version `major` whose frames take `frames_size` bytes.
void PrepareHeader(TagInfo& info, int64_t frames_size, uint8_t major = 3);

// Builds the whole tag (header, `frames`, padding) and writes it over the
// old tag or by copying the file. False without touching the file when the
// tag would not fit the 28-bit size.
bool WriteTag(const std::string& path, TagInfo& info, const std::vector<TagFrame>& frames,
              uint8_t major);

}  // namespace lirobox
