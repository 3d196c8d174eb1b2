// ID3v2 tag, extended and frame headers: parsing and rendering.
#include "metadata/id3v2_header.h"

#include <algorithm>

namespace lirobox {

// Converts ID3v2 tag, extended and frame headers between bytes and structs, and maps frame ids to
// slots. The functions share no state beyond two constant id tables, which are indexed by the
// value of Slot and so must keep its order. Parsing checks that enough bytes are there and,
// depending on HeaderRules, their form; a frame size is not compared with the bytes that follow,
// which is left to the caller. Rendering does not check that a size fits its field.
const std::array<const char*, kFrameSlots> FrameIdsV3 = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
    "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL",
};
const std::array<const char*, kFrameSlots> FrameIdsV2 = {
    "TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
    "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT",
};

namespace {

// Size bytes must be read as unsigned: where char is signed, C8 would count as -56 instead of 200.
const unsigned char* Unsigned(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

uint32_t BigEndian(const unsigned char* b, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = value << 8 | b[i];
  return value;
}

// Bytes of `value` above the lowest n are dropped without notice. 300 in three bytes is 00 01 2C.
void AppendBigEndian(std::string& out, uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
}

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsCapitalOrDigit(char c) { return IsCapital(c) || (c >= '0' && c <= '9'); }

}  // namespace

// Loose yields a value for any four bytes, and callers dereference its result on that ground.
std::optional<uint32_t> DecodeSyncSafe(const unsigned char* b, HeaderRules rules) {
  if (rules == HeaderRules::Strict && ((b[0] | b[1] | b[2] | b[3]) & 0x80) != 0) {
    return std::nullopt;
  }
  // The parts are added, not joined by OR, because a set top bit overlaps the next part: 00 00 01
  // 80 gives 128 + 128 = 256, where OR would give 128. The largest sum, 538984575, fits 32 bits.
  return uint32_t{b[0]} * (1u << 21) + uint32_t{b[1]} * (1u << 14) + uint32_t{b[2]} * (1u << 7) +
         uint32_t{b[3]};
}

// 300 is 2 * 128 + 44 and becomes 00 00 02 2C. Bits from 28 up are lost.
std::array<uint8_t, 4> EncodeSyncSafe(uint32_t value) {
  return {static_cast<uint8_t>((value >> 21) & 0x7F), static_cast<uint8_t>((value >> 14) & 0x7F),
          static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

std::optional<uint32_t> TagHeader::BodySize(HeaderRules rules) const {
  return DecodeSyncSafe(SizeBytes.data(), rules);
}

std::optional<TagHeader> ParseTagHeader(std::string_view bytes) {
  if (bytes.size() < kTagHeaderSize) return std::nullopt;
  const unsigned char* b = Unsigned(bytes);
  TagHeader h;
  std::copy_n(bytes.data(), 3, h.Magic.begin());
  h.MajorVersion = b[3];
  h.Revision = b[4];
  h.Flags = b[5];
  // The size is kept as raw bytes, so RenderTagHeader gives back the same ten bytes even when a
  // top bit is set. Decoding waits for BodySize, where the caller picks the rules.
  std::copy_n(b + 6, 4, h.SizeBytes.begin());
  return h;
}

std::string RenderTagHeader(const TagHeader& h) {
  std::string out(h.Magic.data(), h.Magic.size());
  out.push_back(static_cast<char>(h.MajorVersion));
  out.push_back(static_cast<char>(h.Revision));
  out.push_back(static_cast<char>(h.Flags));
  out.append(reinterpret_cast<const char*>(h.SizeBytes.data()), h.SizeBytes.size());
  return out;
}

TagHeader V23TagHeader(uint32_t body_size) {
  TagHeader h;
  h.Magic = {'I', 'D', '3'};
  h.MajorVersion = 3;
  h.SizeBytes = EncodeSyncSafe(body_size);
  return h;
}

std::optional<size_t> ExtendedHeaderSize(std::string_view body, uint8_t major) {
  size_t size = 0;
  if (major == 3) {
    if (body.size() < 4) return std::nullopt;
    const uint32_t rest = BigEndian(Unsigned(body), 4);
    // Only the two valid lengths pass, giving 10 or 14 bytes with the size field itself.
    if (rest != 6 && rest != 10) return std::nullopt;
    size = 4 + rest;
  } else {
    // Six bytes are needed so that the flag byte count at index 4 can be read. Every major version
    // but 3 takes this branch.
    if (body.size() < 6) return std::nullopt;
    const std::optional<uint32_t> whole = DecodeSyncSafe(Unsigned(body), HeaderRules::Strict);
    if (!whole || *whole < 6 || body[4] != 1) return std::nullopt;
    size = *whole;
  }
  if (size > body.size()) return std::nullopt;
  return size;
}

int FrameHeaderSize(uint8_t major) { return major == 2 ? 6 : 10; }
int FrameIdSize(uint8_t major) { return major == 2 ? 3 : 4; }

uint32_t FrameSize(uint8_t major_version, const unsigned char* b) {
  if (major_version == 2) return BigEndian(b, 3);
  if (major_version == 4) return *DecodeSyncSafe(b, HeaderRules::Loose);
  return BigEndian(b, 4);
}

std::optional<FrameHeader> ParseFrameHeader(std::string_view bytes, uint8_t major,
                                            HeaderRules rules) {
  const int id_size = FrameIdSize(major);
  if (bytes.size() < static_cast<size_t>(FrameHeaderSize(major))) return std::nullopt;
  const std::string_view id = bytes.substr(0, id_size);
  if (rules == HeaderRules::Loose) {
    // Zero padding, or whatever is not a frame, ends the frames.
    if (!IsCapital(id[0])) return std::nullopt;
  } else if (!std::all_of(id.begin(), id.end(), IsCapitalOrDigit)) {
    return std::nullopt;
  }
  const unsigned char* b = Unsigned(bytes);
  FrameHeader h;
  std::copy(id.begin(), id.end(), h.IdBytes.begin());
  h.IdSize = static_cast<uint8_t>(id_size);
  // Only this case can reject a size. Elsewhere FrameSize accepts whatever the bytes say.
  if (major == 4 && rules == HeaderRules::Strict) {
    const std::optional<uint32_t> size = DecodeSyncSafe(b + id_size, HeaderRules::Strict);
    if (!size) return std::nullopt;
    h.Size = *size;
  } else {
    h.Size = FrameSize(major, b + id_size);
  }
  if (major != 2) {
    h.StatusFlags = b[8];
    h.FormatFlags = b[9];
  }
  return h;
}

std::string RenderFrameHeader(const FrameHeader& h, uint8_t major) {
  // The id is written at its own length, so a 3-byte id under major 3 or 4 would shift every later
  // field by one byte.
  std::string out(h.Id());
  if (major == 2) {
    AppendBigEndian(out, h.Size, 3);
    return out;
  }
  if (major == 4) {
    const std::array<uint8_t, 4> size = EncodeSyncSafe(h.Size);
    out.append(reinterpret_cast<const char*>(size.data()), size.size());
  } else {
    AppendBigEndian(out, h.Size, 4);
  }
  out.push_back(static_cast<char>(h.StatusFlags));
  out.push_back(static_cast<char>(h.FormatFlags));
  return out;
}

FrameHeader MakeFrameHeader(std::string_view id, uint32_t size, uint8_t status, uint8_t format) {
  FrameHeader h;
  // An id longer than four bytes is cut to four; a shorter one leaves the remaining bytes zero and
  // outside Id().
  h.IdSize = static_cast<uint8_t>(std::min<size_t>(id.size(), h.IdBytes.size()));
  std::copy_n(id.begin(), h.IdSize, h.IdBytes.begin());
  h.Size = size;
  h.StatusFlags = status;
  h.FormatFlags = format;
  return h;
}

// Each of the three bits moves up by one place, so 0x50 becomes 0xA0; all other bits are dropped.
// Format flags are not covered.
uint8_t V23StatusFlags(uint8_t v24_status) {
  uint8_t out = 0;
  if (v24_status & kFrameV4TagAlterPreservation) out |= kFrameV3TagAlterPreservation;
  if (v24_status & kFrameV4FileAlterPreservation) out |= kFrameV3FileAlterPreservation;
  if (v24_status & kFrameV4ReadOnly) out |= kFrameV3ReadOnly;
  return out;
}

const char* SlotFrameId(Slot slot, uint8_t major) {
  return (major > 2 ? FrameIdsV3 : FrameIdsV2)[SlotIndex(slot)];
}

std::optional<Slot> FindSlot(std::string_view id, uint8_t major) {
  const auto& ids = major > 2 ? FrameIdsV3 : FrameIdsV2;
  for (size_t i = 0; i < ids.size(); ++i) {
    // The index found is the slot itself, as both tables follow the order of Slot.
    if (id == ids[i]) return static_cast<Slot>(i);
  }
  return std::nullopt;
}

}  // namespace lirobox
