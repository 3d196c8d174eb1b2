#pragma once
// Writing the ID3v2.3 tag: the steps behind TID3v2::Save and TID3v2::Remove,
// declared here so that tests can reach each one.
//
// Tag written:
//   "ID3" 03 00 00 <size of frames + padding, four 7-bit bytes>
//   slot frames in slot order, then the frames carried over from the old tag,
//   then zero padding.
// Slot frame: id(4) size(4, plain big-endian) flags(2, zero) content.
//   content = 00 <text>                        plain ASCII text
//           = 01 FF FE <UTF-16LE text>         any other text
//   "COMM": 00 "eng" 00 <text>  or  01 "eng" FF FE 00 00 FF FE <UTF-16LE text>
//   "WXXX": 00 00 <url>, always ISO-8859-1 (the bytes of the ANSI field)
// Each text is written from the field's UTF-8 form, so no character is lost.

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/id3v2.h"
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

// Fills FrameTexts from the fields: slot texts as written, in UTF-8 (see
// FieldText; "TRCK" in decimal, "COMM" as "eng" 00 <comment>), "WXXX" as
// 00 <url> with the URL field's bytes; empty slots where there is nothing to
// write.
void FillFrameTexts(const TID3v2& tag, TagInfo& info);

// Content of the frame for slot `slot` (0-based) holding `text` as
// FillFrameTexts puts it: the encoding byte, then the text (ASCII and the
// URL as they are, other text as UTF-16).
std::string SlotFrameContent(int slot, std::string_view text);

// Sets RewriteNeeded, PaddingSize and the header fields for a tag whose frames
// take `frames_size` bytes (slot frames and carried-over frames).
void PrepareHeader(TagInfo& info, int64_t frames_size);

// True when `id` is a frame id that ID3v2.3 defines.
bool IsV23FrameId(std::string_view id);

// The frames that Save carries over from an old tag, turned into ID3v2.3
// frames and appended to `out`. `body` is everything after the 10-byte tag
// header up to the end of the tag body (no footer). Frames of a slot id are
// never carried over; ID3v2.3 frames are kept byte for byte; an ID3v2.4 frame
// is kept when ID3v2.3 knows its id and no format flag is set, with text in
// UTF-16BE or UTF-8 turned into UTF-16 with a byte-order mark. Nothing is kept
// from other versions or from an unsynchronised tag.
void CarryOverFrames(std::string_view body, uint8_t major, uint8_t flags, std::string& out);

// Reads the old tag of the file named by `info` (whose header was read), its
// body measured as the reader measures it (TotalTagSize: size bytes with a
// top bit set are used whole), and carries its frames over into `out`. False only when the file could not be
// read; a tag with nothing to keep gives true and no bytes.
bool ReadCarriedFrames(const std::string& path, const TagInfo& info, std::string& out);

// Builds the whole tag (header, slot frames from FrameTexts, `carried`,
// padding) and writes it over the old tag or by copying the file. False
// without touching the file when the tag would not fit the 28-bit size.
bool WriteTag(const std::string& path, TagInfo& info, std::string_view carried);

}  // namespace lirobox
