#pragma once
// ID3v2 headers as bytes: the 10-byte tag header, the extended header, the
// frame headers of major versions 2, 3 and 4, their flag bits, and the frame
// slots the tag knows. Bytes in, plain structs out; nothing here opens a file.
//
// Tag header (10 bytes):
//   "ID3" major(1) revision(1) flags(1) size(4: four 7-bit bytes, most
//   significant first; the body after the header, without a footer)
// Frame header:
//   major 2: id(3) size(3, big-endian)                          6 bytes
//   major 3: id(4) size(4, big-endian) status(1) format(1)     10 bytes
//   major 4: id(4) size(4, four 7-bit bytes) status(1) format(1)

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lirobox {

inline constexpr int kTagHeaderSize = 10;
inline constexpr int kTagFooterSize = 10;

// Tag header flags (byte 5).
inline constexpr uint8_t kTagUnsynchronisation = 0x80;
inline constexpr uint8_t kTagExtendedHeader = 0x40;
inline constexpr uint8_t kTagExperimental = 0x20;
inline constexpr uint8_t kTagFooter = 0x10;  // ID3v2.4: a 10-byte footer follows the body

// Frame status flags (frame header byte 8).
inline constexpr uint8_t kFrameV3TagAlterPreservation = 0x80;
inline constexpr uint8_t kFrameV3FileAlterPreservation = 0x40;
inline constexpr uint8_t kFrameV3ReadOnly = 0x20;
inline constexpr uint8_t kFrameV4TagAlterPreservation = 0x40;
inline constexpr uint8_t kFrameV4FileAlterPreservation = 0x20;
inline constexpr uint8_t kFrameV4ReadOnly = 0x10;
// Frame format flags (frame header byte 9).
inline constexpr uint8_t kFrameV3Compression = 0x80;
inline constexpr uint8_t kFrameV3Encryption = 0x40;
inline constexpr uint8_t kFrameV3Grouping = 0x20;
inline constexpr uint8_t kFrameV4Grouping = 0x40;
inline constexpr uint8_t kFrameV4Compression = 0x08;
inline constexpr uint8_t kFrameV4Encryption = 0x04;
inline constexpr uint8_t kFrameV4Unsynchronisation = 0x02;
inline constexpr uint8_t kFrameV4DataLengthIndicator = 0x01;

// How much a parse accepts. The reader is Loose: it takes what other taggers
// may have left (size bytes with a top bit set are used as they are, any id
// that begins with a capital letter), because a wrong guess costs at most one
// odd field. The writer is Strict: it copies frames of an old tag into the new
// one only from headers that keep to the format exactly, and it never writes
// what Loose alone would accept.
enum class HeaderRules : uint8_t { Loose, Strict };

// Four 7-bit bytes, most significant first. Strict: nothing when a top bit is
// set. Loose: each byte is used whole, b0 * 2^21 + b1 * 2^14 + b2 * 2^7 + b3.
std::optional<uint32_t> DecodeSyncSafe(const unsigned char* bytes, HeaderRules rules);
// The low 28 bits of `value` as four 7-bit bytes, most significant first.
std::array<uint8_t, 4> EncodeSyncSafe(uint32_t value);

struct TagHeader {
  std::array<char, 3> Magic{};  // "ID3"
  uint8_t MajorVersion = 0;
  uint8_t Revision = 0;
  uint8_t Flags = 0;
  std::array<uint8_t, 4> SizeBytes{};

  bool operator==(const TagHeader&) const = default;
  bool IsId3() const { return Magic == std::array<char, 3>{'I', 'D', '3'}; }
  // The body size from SizeBytes (see DecodeSyncSafe).
  std::optional<uint32_t> BodySize(HeaderRules rules) const;
};

// The header in the first 10 bytes; nothing when there are fewer. The magic
// and the version are not judged: see TagHeader::IsId3.
std::optional<TagHeader> ParseTagHeader(std::string_view bytes);
// The 10 header bytes.
std::string RenderTagHeader(const TagHeader& header);
// The header of an ID3v2.3 tag whose body (frames and padding) has
// `body_size` bytes, below 2^28: revision 0, no flags.
TagHeader V23TagHeader(uint32_t body_size);

// Bytes from the start of the tag body (right after the tag header) to the
// first frame, past the extended header of a tag with kTagExtendedHeader;
// nothing when the extended header does not parse or runs past `body`.
//   major 3: size(4, big-endian, without itself: 6 or 10) flags(2)
//            padding size(4) [CRC(4)]
//   major 4: size(4, four 7-bit bytes, with itself, at least 6)
//            number of flag bytes(1) = 1, flags(1), data
std::optional<size_t> ExtendedHeaderSize(std::string_view body, uint8_t major);

// Frame header size and id length of a major version: 6 and 3 for major 2;
// 10 and 4 for any other (the ID3v2.3 layout).
int FrameHeaderSize(uint8_t major);
int FrameIdSize(uint8_t major);

struct FrameHeader {
  std::array<char, 4> IdBytes{};  // IdSize of them are used
  uint8_t IdSize = 4;
  uint32_t Size = 0;        // content bytes after the header
  uint8_t StatusFlags = 0;  // 0 in major 2
  uint8_t FormatFlags = 0;  // 0 in major 2

  std::string_view Id() const { return {IdBytes.data(), IdSize}; }
  bool operator==(const FrameHeader&) const = default;
};

// Content size from the size bytes of a frame header (3 bytes for major 2,
// else 4) as the reader takes it: 24-bit big-endian (2), four 7-bit bytes
// with the top bits not masked (4), 32-bit big-endian (3 and any other).
uint32_t FrameSize(uint8_t major_version, const unsigned char* size_bytes);

// The frame header at the start of `bytes` in the layout of `major`. Nothing
// when `bytes` is shorter than a frame header, or when the bytes are padding
// or no frame: under Loose, a first id byte other than A to Z; under Strict,
// an id byte other than A to Z or 0 to 9, or (major 4) a size byte with its
// top bit set.
std::optional<FrameHeader> ParseFrameHeader(std::string_view bytes, uint8_t major,
                                            HeaderRules rules);
// The FrameHeaderSize(major) header bytes; the id must have FrameIdSize(major)
// bytes, and the size must fit the field (below 2^24 for major 2, 2^28 for 4).
std::string RenderFrameHeader(const FrameHeader& header, uint8_t major);
// A frame header of `id` (3 or 4 bytes) and `size`.
FrameHeader MakeFrameHeader(std::string_view id, uint32_t size, uint8_t status = 0,
                           uint8_t format = 0);
// ID3v2.4 status flags %0abc0000 as ID3v2.3 has them, %abc00000 (tag alter,
// file alter and read-only preservation).
uint8_t V23StatusFlags(uint8_t v24_status);

// The frames the tag knows, in the order in which they are written. Each has
// an id in both tables below.
enum class Slot : uint8_t {
  Title,           // TIT2 / TT2
  Artist,          // TPE1 / TP1
  Album,           // TALB / TAL
  Track,           // TRCK / TRK
  Year,            // TYER / TYE
  Genre,           // TCON / TCO
  Comment,         // COMM / COM
  Composer,        // TCOM / TCM
  EncodedBy,       // TENC / TEN
  Copyright,       // TCOP / TCR
  Language,        // TLAN / TLA
  Url,             // WXXX / WXX
  RecordingTime,   // TDRC / TOR: the year when Year is empty
  OriginalArtist,  // TOPE / TOA: the artist when Artist is empty
  ContentGroup,    // TIT1 / TT1: the title when Title is empty
  OriginalAlbum,   // TOAL / TOT: the album when Album is empty
};
inline constexpr int kFrameSlots = 16;
constexpr size_t SlotIndex(Slot slot) { return static_cast<size_t>(slot); }

// Slot order: FrameIdsV3 for major versions 3 and 4 (and for writing),
// FrameIdsV2 for major version 2.
extern const std::array<const char*, kFrameSlots> FrameIdsV3;  // "TIT2", ...
extern const std::array<const char*, kFrameSlots> FrameIdsV2;  // "TT2", ...

// The slot's id in a tag of major version `major`.
const char* SlotFrameId(Slot slot, uint8_t major);
// The slot whose id in a tag of major version `major` is `id` (exact,
// case-sensitive).
std::optional<Slot> FindSlot(std::string_view id, uint8_t major);

}  // namespace lirobox
