// ID3v2 headers as bytes: the tag header, the extended header, the frame
// headers of major versions 2, 3 and 4 under the reader's (Loose) and the
// writer's (Strict) rules side by side, the flags and the slot tables.
#include "metadata/id3v2_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/bytes.h"

namespace lirobox {
namespace {

using testing::Bytes;

// Builds an expected header field by field, so a wrong ParseTagHeader cannot hide behind its own
// output. The size is given as the four raw bytes, not as a number, and `magic` must hold at least
// three characters because three are copied without a length check.
TagHeader Header(std::string_view magic, uint8_t major, uint8_t revision, uint8_t flags,
                 std::array<uint8_t, 4> size) {
  TagHeader h;
  std::copy_n(magic.begin(), 3, h.Magic.begin());
  h.MajorVersion = major;
  h.Revision = revision;
  h.Flags = flags;
  h.SizeBytes = size;
  return h;
}

// The raw size bytes are compared apart from the number BodySize makes of them. Each byte weighs
// 128 times the next, so 00 00 0F 76 is 15 * 128 + 118 = 2038.
TEST(Id3v2TagHeader, ParseAndRender) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<TagHeader> header;  // nothing: too short
    // The AllFF row adds its four terms because bytes above 0x7F overlap their neighbour's bits:
    // the sum is 538984575, while joining the shifted bytes with OR would give 536870911.
    std::optional<uint32_t> loose;    // BodySize
    // Empty when Strict refuses the size bytes. In rows without a header neither this nor `loose`
    // is looked at.
    std::optional<uint32_t> strict;
  } cases[] = {
      {"V23", Bytes().ascii("ID3").u8({3, 0, 0}).u8({0, 0, 0x0F, 0x76}).str(),
       Header("ID3", 3, 0, 0, {0, 0, 0x0F, 0x76}), 2038, 2038},
      {"V22", Bytes().ascii("ID3").u8({2, 0, 0}).u8({0, 0, 2, 1}).str(),
       Header("ID3", 2, 0, 0, {0, 0, 2, 1}), 257, 257},
      {"V24WithFooter", Bytes().ascii("ID3").u8({4, 0, kTagFooter}).u8({0, 0, 0, 20}).str(),
       Header("ID3", 4, 0, 0x10, {0, 0, 0, 20}), 20, 20},
      // Version and revision are not judged here.
      {"V25", Bytes().ascii("ID3").u8({5, 1, 0}).u8({0, 0, 0, 1}).str(),
       Header("ID3", 5, 1, 0, {0, 0, 0, 1}), 1, 1},
      {"AllFlags", Bytes().ascii("ID3").u8({3, 0, 0xF0}).u8({0, 0, 0, 0}).str(),
       Header("ID3", 3, 0, 0xF0, {0, 0, 0, 0}), 0, 0},
      {"Largest", Bytes().ascii("ID3").u8({3, 0, 0}).u8({0x7F, 0x7F, 0x7F, 0x7F}).str(),
       Header("ID3", 3, 0, 0, {0x7F, 0x7F, 0x7F, 0x7F}), (1u << 28) - 1, (1u << 28) - 1},
      // A size byte with its top bit set: Loose uses it whole, Strict refuses.
      {"TopBitSet", Bytes().ascii("ID3").u8({3, 0, 0}).u8({0, 0, 0, 0x80}).str(),
       Header("ID3", 3, 0, 0, {0, 0, 0, 0x80}), 128, std::nullopt},
      {"AllFF", Bytes().ascii("ID3").u8({4, 0, 0}).u8({0xFF, 0xFF, 0xFF, 0xFF}).str(),
       Header("ID3", 4, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}),
       255u * (1u << 21) + 255u * (1u << 14) + 255u * (1u << 7) + 255u, std::nullopt},
      {"NotId3", Bytes().ascii("TAG").u8({3, 0, 0}).u8({0, 0, 0, 1}).str(),
       Header("TAG", 3, 0, 0, {0, 0, 0, 1}), 1, 1},
      {"NineBytes", Bytes().ascii("ID3").u8({3, 0, 0}).u8({0, 0, 0}).str(), std::nullopt, {}, {}},
      {"Empty", "", std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TagHeader> h = ParseTagHeader(c.bytes);
    // Has to be an ASSERT: past this point both optionals are dereferenced. It ends the whole
    // test, so the rows after a mismatch do not run.
    ASSERT_EQ(h.has_value(), c.header.has_value());
    if (!h) continue;
    EXPECT_EQ(*h, *c.header);
    // The parser accepts any three leading bytes, as the "TAG" row shows; a caller learns from
    // IsId3 alone whether this is an ID3v2 tag.
    EXPECT_EQ(h->IsId3(), c.bytes.substr(0, 3) == "ID3");
    EXPECT_EQ(h->BodySize(HeaderRules::Loose), c.loose);
    EXPECT_EQ(h->BodySize(HeaderRules::Strict), c.strict);
    // Holds for the rows Strict refuses too, since the header keeps the size bytes as read instead
    // of encoding a decoded number again.
    EXPECT_EQ(RenderTagHeader(*h), c.bytes);
    // Bytes after the header are not part of it.
    EXPECT_EQ(ParseTagHeader(c.bytes + "TIT2"), h);
  }
}

TEST(Id3v2TagHeader, V23HeaderForABodySize) {
  struct Case {
    uint32_t body;
    // Seven bits to a byte, highest first: 4086 = 31 * 128 + 118, hence 00 00 1F 76.
    std::array<uint8_t, 4> size_bytes;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {127, {0, 0, 0, 0x7F}},
      {128, {0, 0, 1, 0}},
      {4086, {0, 0, 0x1F, 0x76}},
      {(1u << 28) - 1, {0x7F, 0x7F, 0x7F, 0x7F}},
      {1u << 28, {0, 0, 0, 0}},  // only 28 bits fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const TagHeader h = V23TagHeader(c.body);
    // Checks the encoder by itself, so that a failure in the rendered bytes below can be told from
    // a failure in the encoding.
    EXPECT_EQ(EncodeSyncSafe(c.body), c.size_bytes);
    const std::string bytes = RenderTagHeader(h);
    EXPECT_EQ(bytes, Bytes().ascii("ID3").u8({3, 0, 0}).u8({c.size_bytes[0], c.size_bytes[1],
                                                             c.size_bytes[2], c.size_bytes[3]})
                         .str());
    EXPECT_EQ(ParseTagHeader(bytes), h);
    // The row 1 << 28 has lost its only set bit in the encoding and reads back as 0, so the way
    // back to the body size is checked only below that limit.
    if (c.body < (1u << 28)) {
      EXPECT_EQ(h.BodySize(HeaderRules::Strict), c.body);
    }
  }
}

// The size here is the decoded number, not the bytes: the same 00 00 01 48 is expected as 328 for
// major 3 and as 200 for major 4, where it is 1 * 128 + 72.
FrameHeader Frame(std::string_view id, uint32_t size, uint8_t status = 0, uint8_t format = 0) {
  return MakeFrameHeader(id, size, status, format);
}

// One row per header; the reader's (Loose) and the writer's (Strict) result
// side by side. `renders` says whether rendering the parsed header gives the
// bytes back.
TEST(Id3v2FrameHeader, ParseAndRender) {
  const std::optional<FrameHeader> none;
  struct Case {
    const char* name;
    uint8_t major;
    std::string bytes;
    // Neither rule set contains the other: Loose takes "TT2" with a zero byte and Strict does not,
    // while Strict takes "1ABC" and Loose does not.
    std::optional<FrameHeader> loose;
    std::optional<FrameHeader> strict;
    // False where no header is parsed, and for ID3v2.4 sizes with a top bit set: 00 00 00 80 is
    // read as 128, but 128 is written as 00 00 01 00, so the bytes would not come back.
    bool renders;
  } cases[] = {
      // The size bytes 00 00 01 48: 24-bit in major 2, 328 in 3, 200 in 4.
      {"V22", 2, Bytes().ascii("TT2").u8({0, 1, 0x48}).str(), Frame("TT2", 0x148),
       Frame("TT2", 0x148), true},
      {"V23", 3, Bytes().ascii("TIT2").u8({0, 0, 1, 0x48, 0, 0}).str(), Frame("TIT2", 328),
       Frame("TIT2", 328), true},
      {"V24", 4, Bytes().ascii("TIT2").u8({0, 0, 1, 0x48, 0, 0}).str(), Frame("TIT2", 200),
       Frame("TIT2", 200), true},
      {"V23Flags", 3, Bytes().ascii("APIC").u8({0, 0, 0, 9, 0xE0, 0xE0}).str(),
       Frame("APIC", 9, 0xE0, 0xE0), Frame("APIC", 9, 0xE0, 0xE0), true},
      {"V24Flags", 4, Bytes().ascii("TXXX").u8({0, 0, 0, 9, 0x70, 0x4F}).str(),
       Frame("TXXX", 9, 0x70, 0x4F), Frame("TXXX", 9, 0x70, 0x4F), true},
      {"V23HugeSize", 3, Bytes().ascii("PRIV").u8({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}).str(),
       Frame("PRIV", 0xFFFFFFFF), Frame("PRIV", 0xFFFFFFFF), true},
      {"V22LargestSize", 2, Bytes().ascii("PIC").u8({0xFF, 0xFF, 0xFF}).str(),
       Frame("PIC", 0xFFFFFF), Frame("PIC", 0xFFFFFF), true},
      {"V24LargestSize", 4, Bytes().ascii("PRIV").u8({0x7F, 0x7F, 0x7F, 0x7F, 0, 0}).str(),
       Frame("PRIV", (1u << 28) - 1), Frame("PRIV", (1u << 28) - 1), true},
      // An ID3v2.4 size byte with its top bit set: the reader takes it whole.
      {"V24SizeTopBit", 4, Bytes().ascii("TIT2").u8({0, 0, 0, 0x80, 0, 0}).str(),
       Frame("TIT2", 128), none, false},
      {"V24SizeAllFF", 4, Bytes().ascii("TIT2").u8({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}).str(),
       Frame("TIT2", 255u * (1u << 21) + 255u * (1u << 14) + 255u * (1u << 7) + 255u), none,
       false},
      {"DigitsInId", 3, Bytes().ascii("TPE2").u8({0, 0, 0, 1, 0, 0}).str(), Frame("TPE2", 1),
       Frame("TPE2", 1), true},
      // The reader looks only at the first id byte.
      {"IdWithZeroByte", 3, Bytes().ascii("TT2").u8({0, 0, 0, 0, 1, 0, 0}).str(),
       Frame(std::string_view("TT2\0", 4), 1), none, true},
      {"IdWithBlank", 2, Bytes().ascii("TT ").u8({0, 0, 1}).str(), Frame("TT ", 1), none, true},
      {"IdBeginningWithDigit", 3, Bytes().ascii("1ABC").u8({0, 0, 0, 1, 0, 0}).str(), none,
       Frame("1ABC", 1), true},
      {"LowerCaseId", 3, Bytes().ascii("tit2").u8({0, 0, 0, 1, 0, 0}).str(), none, none, false},
      // Zero padding ends the frames.
      {"PaddingV22", 2, std::string(6, '\0'), none, none, false},
      {"PaddingV23", 3, std::string(10, '\0'), none, none, false},
      {"PaddingV24", 4, std::string(10, '\0'), none, none, false},
      // Fewer bytes than a frame header.
      {"TruncatedV22", 2, Bytes().ascii("TT2").u8({0, 1}).str(), none, none, false},
      {"TruncatedV23", 3, Bytes().ascii("TIT2").u8({0, 0, 0, 1, 0}).str(), none, none, false},
      {"Empty", 3, "", none, none, false},
      // Any major version but 2 has the ID3v2.3 layout.
      {"V25", 5, Bytes().ascii("TIT2").u8({0, 0, 1, 0x48, 0, 0}).str(), Frame("TIT2", 328),
       Frame("TIT2", 328), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<FrameHeader> loose = ParseFrameHeader(c.bytes, c.major, HeaderRules::Loose);
    const std::optional<FrameHeader> strict =
        ParseFrameHeader(c.bytes, c.major, HeaderRules::Strict);
    EXPECT_EQ(loose, c.loose);
    EXPECT_EQ(strict, c.strict);
    if (loose) {
      EXPECT_EQ(static_cast<int>(loose->Id().size()), FrameIdSize(c.major));
      // FrameSize gets a pointer to the size field, which starts right behind the id: offset 3 in
      // major 2, 4 otherwise. It must agree with the Loose parse, also for size bytes with the top
      // bit set.
      EXPECT_EQ(loose->Size, FrameSize(c.major, reinterpret_cast<const unsigned char*>(
                                                   c.bytes.data() + FrameIdSize(c.major))));
    }
    // Falls back to the strict result for "1ABC", the row that only Strict accepts. Where both are
    // set the table expects them to be equal, so it does not matter which one is rendered.
    const std::optional<FrameHeader>& parsed = loose ? loose : strict;
    if (c.renders) {
      ASSERT_TRUE(parsed);
      EXPECT_EQ(RenderFrameHeader(*parsed, c.major), c.bytes);
    }
    // Bytes after the header are the content: not part of it.
    if (c.bytes.size() >= static_cast<size_t>(FrameHeaderSize(c.major))) {
      // Truncated rows are kept out because the extra bytes would complete them: "TT2" 00 01
      // followed by 01 would be a whole major 2 header of size 257.
      EXPECT_EQ(ParseFrameHeader(c.bytes + "\x01xyz", c.major, HeaderRules::Loose), c.loose);
      EXPECT_EQ(ParseFrameHeader(c.bytes + "\x01xyz", c.major, HeaderRules::Strict), c.strict);
    }
  }
}

// Major 2 has a 3-byte id and a 3-byte size and no flags, 6 bytes in all; the other layout is a
// 4-byte id, a 4-byte size and two flag bytes, 10 in all.
TEST(Id3v2FrameHeader, SizesOfTheLayouts) {
  EXPECT_EQ(FrameHeaderSize(2), 6);
  EXPECT_EQ(FrameIdSize(2), 3);
  // 0 and 255 are the ends of the uint8_t range: the 10-byte layout is the default, not something
  // chosen for 3 and 4 alone.
  for (uint8_t major : {0, 3, 4, 5, 255}) {
    EXPECT_EQ(FrameHeaderSize(major), 10);
    EXPECT_EQ(FrameIdSize(major), 4);
  }
}

// The three status bits sit one place lower in ID3v2.4, so 0x70 becomes 0xE0. The undefined bits
// must be masked away as well: 0x8F merely shifted would leave 0x1E in the byte instead of 0.
TEST(Id3v2FrameHeader, V24StatusFlagsAsV23HasThem) {
  struct Case {
    uint8_t v24, v23;
  } cases[] = {
      {0, 0},
      {kFrameV4TagAlterPreservation, kFrameV3TagAlterPreservation},
      {kFrameV4FileAlterPreservation, kFrameV3FileAlterPreservation},
      {kFrameV4ReadOnly, kFrameV3ReadOnly},
      {0x70, 0xE0},
      {0x8F, 0},  // bits ID3v2.4 does not define
  };
  // The cast to int makes the failure message show a number; a uint8_t would be streamed as a
  // character.
  for (const Case& c : cases) EXPECT_EQ(V23StatusFlags(c.v24), c.v23) << int{c.v24};
}

// The result is the number of bytes to skip to reach the first frame. The ID3v2.3 size field
// leaves out its own four bytes, so 6 gives 10 and 10 gives 14; the ID3v2.4 one counts the whole
// extended header, so 6 stays 6.
TEST(Id3v2ExtendedHeader, Size) {
  struct Case {
    const char* name;
    uint8_t major;
    // Starts at the extended header's size field and may run on into the frames. A header that
    // claims more than is there is refused: in V23PastTheBody 14 bytes are needed and 13 present.
    std::string body;
    std::optional<size_t> size;
  } cases[] = {
      {"V23Six", 3, Bytes().be32(6).zeros(6).ascii("TIT2").str(), 10},
      {"V23TenWithCrc", 3, Bytes().be32(10).zeros(10).str(), 14},
      {"V23OtherSize", 3, Bytes().be32(8).zeros(8).str(), std::nullopt},
      {"V23PastTheBody", 3, Bytes().be32(10).zeros(9).str(), std::nullopt},
      {"V23Short", 3, Bytes().u8({0, 0, 0}).str(), std::nullopt},
      {"V24Six", 4, Bytes().syncsafe(6).u8({1, 0}).ascii("TIT2").str(), 6},
      {"V24WithData", 4, Bytes().syncsafe(12).u8({1, 0x20, 5}).u8({1, 2, 3, 4, 5}).str(), 12},
      {"V24TwoFlagBytes", 4, Bytes().syncsafe(6).u8({2, 0}).str(), std::nullopt},
      {"V24BelowSix", 4, Bytes().syncsafe(5).u8({1, 0}).str(), std::nullopt},
      {"V24SizeTopBit", 4, Bytes().u8({0, 0, 0, 0x86}).u8({1, 0}).str(), std::nullopt},
      {"V24PastTheBody", 4, Bytes().syncsafe(7).u8({1, 0}).str(), std::nullopt},
      {"V24Short", 4, Bytes().syncsafe(6).u8(1).str(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtendedHeaderSize(c.body, c.major), c.size);
  }
}

// Every slot has one id of each length, and FindSlot finds it only in a tag of
// that major version.
TEST(Id3v2Slots, EverySlotHasAnIdOfEachVersion) {
  for (int i = 0; i < kFrameSlots; ++i) {
    const Slot slot = static_cast<Slot>(i);
    SCOPED_TRACE(FrameIdsV3[i]);
    // The slot's number is its index in both id tables, so the tables and the enum have to keep
    // the same order.
    EXPECT_EQ(SlotIndex(slot), static_cast<size_t>(i));
    EXPECT_STREQ(SlotFrameId(slot, 2), FrameIdsV2[i]);
    for (uint8_t major : {3, 4}) EXPECT_STREQ(SlotFrameId(slot, major), FrameIdsV3[i]);
    EXPECT_EQ(std::string_view(FrameIdsV2[i]).size(), 3u);
    EXPECT_EQ(std::string_view(FrameIdsV3[i]).size(), 4u);
    // Also shows that no two slots share an id within a version: FindSlot could return only one of
    // them, and the other would fail here.
    for (uint8_t major : {2, 3, 4}) EXPECT_EQ(FindSlot(SlotFrameId(slot, major), major), slot);
    EXPECT_EQ(FindSlot(FrameIdsV2[i], 3), std::nullopt);
    EXPECT_EQ(FindSlot(FrameIdsV3[i], 2), std::nullopt);
  }
  // Fixed ids for two slots, because the loop compares the tables only with themselves and would
  // still pass if ids were swapped between slots.
  EXPECT_EQ(SlotFrameId(Slot::Title, 3), std::string_view("TIT2"));
  EXPECT_EQ(SlotFrameId(Slot::OriginalAlbum, 2), std::string_view("TOT"));
  // The match is exact: case counts, a prefix is not enough, and the length counts too. The
  // explicit 5 in the last check keeps the zero byte in the view; a comparison that stopped at the
  // zero would take it for "TIT2".
  EXPECT_EQ(FindSlot("tit2", 3), std::nullopt);
  EXPECT_EQ(FindSlot("TIT", 3), std::nullopt);
  EXPECT_EQ(FindSlot(std::string_view("TIT2\0", 5), 3), std::nullopt);
}

}  // namespace
}  // namespace lirobox
