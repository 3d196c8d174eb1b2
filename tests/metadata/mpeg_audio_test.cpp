// MPEG audio analysis over byte-level fixtures: headers, frame lengths, VBR
// headers, the frame search, the end-of-file signature and Load; the play time
// in whole seconds and the information lines made from an analysis.
#include "metadata/mpeg_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WriteAll;

// ---------------------------------------------------------------------------
// Fixture builders. They use their own copy of the standard tables, so a
// wrong entry in the library's tables shows up as a wrong frame length.

// Bit-rate columns as printed in ISO/IEC 11172-3 and 13818-3 (kbit/s,
// indices 1 to 14).
constexpr int kIsoMpeg1[3][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // Layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // Layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // Layer III
};
constexpr int kIsoLsf[2][14] = {
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // Layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // Layers II and III
};

// kbit/s for version bits v, layer bits l, index i; 0 where none is defined.
int IsoBitRate(unsigned v, unsigned l, unsigned i) {
  if (v == 1 || l == 0 || i == 0 || i == 15) return 0;
  const int layer_number = 4 - static_cast<int>(l);  // bits 3, 2, 1 = Layer I, II, III
  if (v == 3) return kIsoMpeg1[layer_number - 1][i - 1];
  return kIsoLsf[layer_number == 1 ? 0 : 1][i - 1];
}

int IsoSampleRate(unsigned v, unsigned s) {
  static constexpr int kBase[3] = {44100, 48000, 32000};
  if (v == 1 || s == 3) return 0;
  return kBase[s] / (v == 3 ? 1 : v == 2 ? 2 : 4);
}

// The fields of a frame header, with defaults for MPEG 1 Layer III,
// 128 kbit/s, 44100 Hz, stereo, no CRC.
struct Hdr {
  unsigned version = 3;
  unsigned layer = 1;
  bool crc = false;
  unsigned bitrate = 9;
  unsigned rate = 0;
  bool padding = false;
  bool priv = false;
  unsigned mode = 0;
  unsigned mode_ext = 0;
  bool copyright = false;
  bool original = false;
  unsigned emphasis = 0;

  std::string Str() const {
    return Bytes()
        .u8({0xFF, 0xE0u | (version << 3) | (layer << 1) | (crc ? 0u : 1u),
             (bitrate << 4) | (rate << 2) | (padding ? 2u : 0u) | (priv ? 1u : 0u),
             (mode << 6) | (mode_ext << 4) | (copyright ? 8u : 0u) | (original ? 4u : 0u) | emphasis})
        .str();
  }
  // Frame length by the textbook formula: samples / 8 * bit rate / rate.
  int Length() const {
    const int samples = layer == 3 ? 384 : (layer == 2 || version == 3) ? 1152 : 576;
    const int pad = padding ? (layer == 3 ? 4 : 1) : 0;
    // Layer I: whole 4-byte slots, (12 * bit rate / rate + padding) * 4.
    if (layer == 3) return (12 * IsoBitRate(version, layer, bitrate) * 1000 / IsoSampleRate(version, rate)) * 4 + pad;
    return samples / 8 * IsoBitRate(version, layer, bitrate) * 1000 / IsoSampleRate(version, rate) + pad;
  }
};

const Hdr kCbr128;  // 417-byte frames

// One frame: the header, then `fill` bytes up to its length.
std::string Frame(const Hdr& h, unsigned fill = 0) {
  return Bytes().ascii(h.Str()).padTo(static_cast<size_t>(h.Length()), fill).str();
}

std::string Frames(const Hdr& h, int count, unsigned fill = 0) {
  std::string out;
  for (int i = 0; i < count; ++i) out += Frame(h, fill);
  return out;
}

// A Xing header: "Xing", flags, frames, bytes, 100-byte TOC, quality, and an
// 8-byte encoder signature.
std::string XingBlock(uint32_t frames, uint32_t bytes, unsigned scale, const std::string& vendor,
                      const std::string& id = "Xing") {
  return Bytes()
      .ascii(id)
      .be32(0x0F)
      .be32(frames)
      .be32(bytes)
      .fill(100, 0x11)
      .u8({0, 0, 0, scale})
      .field(vendor, 8)
      .str();
}

// A VBRI header: "VBRI", version, delay, quality, bytes, frames, then a TOC
// description that nobody reads here.
std::string VbriBlock(uint32_t frames, uint32_t bytes, unsigned quality, const std::string& id = "VBRI") {
  return Bytes().ascii(id).be16(1).be16(0x0400).be16(quality).be32(bytes).be32(frames).fill(8, 0x22).str();
}

// A frame of `h` that carries `block` at `offset` from its first byte.
std::string FrameWith(const Hdr& h, int offset, const std::string& block) {
  std::string f = Frame(h);
  f.replace(static_cast<size_t>(offset), block.size(), block);
  return f.substr(0, static_cast<size_t>(h.Length()));
}

// Pads a window to the full window size with zero bytes.
std::string Window(const std::string& content) { return Bytes(content).padTo(kWindowSize).str(); }

const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A heap copy of exactly the bytes given, so that a read past the end is
// caught by the address sanitizer.
std::vector<uint8_t> Exact(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

FrameData Decoded(const Hdr& h) {
  FrameData f;
  DecodeHeader(U8(h.Str()), f);
  return f;
}

// ---------------------------------------------------------------------------
// Header check and decoding.

TEST(MpegHeader, AcceptsAndRejectsHeaders) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"Mpeg1Layer3", kCbr128.Str(), true},
      {"Mpeg2Layer1", Hdr{.version = 2, .layer = 3}.Str(), true},
      {"Mpeg25Layer2", Hdr{.version = 0, .layer = 2, .rate = 2}.Str(), true},
      {"WithCrcPaddingPrivateAndCcittEmphasis",
       Hdr{.crc = true, .padding = true, .priv = true, .mode = 3, .emphasis = 3}.Str(), true},
      {"Emphasis5015", Hdr{.emphasis = 1}.Str(), true},
      {"BitRateIndex14", Hdr{.bitrate = 14}.Str(), true},
      {"BitRateIndex1", Hdr{.bitrate = 1}.Str(), true},
      {"FirstByteNotFF", std::string("\xFE\xFB\x90\x00", 4), false},
      {"SyncBitsIncomplete", std::string("\xFF\xDB\x90\x00", 4), false},  // byte 1 = 110x xxxx
      {"ReservedVersion", Hdr{.version = 1}.Str(), false},
      {"ReservedLayer", Hdr{.layer = 0}.Str(), false},
      {"BitRateIndex15", Hdr{.bitrate = 15}.Str(), false},
      {"FreeFormat", Hdr{.bitrate = 0}.Str(), false},
      {"ReservedSampleRate", Hdr{.rate = 3}.Str(), false},
      {"ReservedEmphasis", Hdr{.emphasis = 2}.Str(), false},
      {"AllOnes", "\xFF\xFF\xFF\xFF", false},
      {"Zeros", std::string(4, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.bytes.size(), 4u);
    EXPECT_EQ(IsFrameHeader(U8(c.bytes)), c.valid);
    // IsFrameAt applies the same test at a position of a window.
    const std::string window = "ab" + c.bytes + "cd";
    EXPECT_EQ(IsFrameAt(U8(window), static_cast<int>(window.size()), 2), c.valid);
  }
}

TEST(MpegHeader, IsFrameAtNeedsAllFourBytesInsideTheWindow) {
  const auto w = Exact("xx" + kCbr128.Str());  // header at 2, window of 6 bytes
  struct Case {
    const char* name;
    int length;
    int position;
    bool expected;
  } cases[] = {
      {"Inside", 6, 2, true},
      {"LastByteOutside", 5, 2, false},
      {"StartsAtEnd", 6, 6, false},
      {"FarBeyond", 6, 60000, false},
      {"Negative", 6, -1, false},
      {"EmptyWindow", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsFrameAt(w.data(), c.length, c.position), c.expected);
  }
}

TEST(MpegHeader, DecodesEveryField) {
  // 1111 1111 | 111 10 11 0 | 1010 01 1 1 | 01 10 1 0 1 1
  const std::string bytes = "\xFF\xF6\xA7\x6B";
  FrameData f;
  f.Found = true;
  f.Position = 77;
  f.Size = 99;
  f.LeadingZeros = true;
  DecodeHeader(U8(bytes), f);
  EXPECT_EQ(f.Data, (std::array<uint8_t, 4>{0xFF, 0xF6, 0xA7, 0x6B}));
  EXPECT_EQ(f.VersionID, 2);
  EXPECT_EQ(f.LayerID, 3);
  EXPECT_TRUE(f.CRCProtected);
  EXPECT_EQ(f.BitRateID, 10);
  EXPECT_EQ(f.SampleRateID, 1);
  EXPECT_TRUE(f.PaddingBit);
  EXPECT_TRUE(f.PrivateBit);
  EXPECT_EQ(f.ModeID, 1);
  EXPECT_EQ(f.ModeExtensionID, 2);
  EXPECT_TRUE(f.CopyrightBit);
  EXPECT_FALSE(f.OriginalBit);
  EXPECT_EQ(f.EmphasisID, 3);
  // The search's own fields are left as they were.
  EXPECT_TRUE(f.Found);
  EXPECT_EQ(f.Position, 77);
  EXPECT_EQ(f.Size, 99);
  EXPECT_TRUE(f.LeadingZeros);

  // The complementary bits.
  DecodeHeader(U8(std::string("\xFF\xE3\x58\x94", 4)), f);
  EXPECT_EQ(f.VersionID, 0);
  EXPECT_EQ(f.LayerID, 1);
  EXPECT_FALSE(f.CRCProtected);
  EXPECT_EQ(f.BitRateID, 5);
  EXPECT_EQ(f.SampleRateID, 2);
  EXPECT_FALSE(f.PaddingBit);
  EXPECT_FALSE(f.PrivateBit);
  EXPECT_EQ(f.ModeID, 2);
  EXPECT_EQ(f.ModeExtensionID, 1);
  EXPECT_FALSE(f.CopyrightBit);
  EXPECT_TRUE(f.OriginalBit);
  EXPECT_EQ(f.EmphasisID, 0);
}

// ---------------------------------------------------------------------------
// Tables and frame lengths.

TEST(MpegTables, BitRatesFollowTheStandardForEveryIndex) {
  for (unsigned v = 0; v < 4; ++v) {
    for (unsigned l = 0; l < 4; ++l) {
      for (unsigned i = 0; i < 16; ++i) {
        SCOPED_TRACE("version " + std::to_string(v) + " layer " + std::to_string(l) + " index " +
                     std::to_string(i));
        FrameData f;
        f.VersionID = static_cast<uint8_t>(v);
        f.LayerID = static_cast<uint8_t>(l);
        f.BitRateID = static_cast<uint16_t>(i);
        EXPECT_EQ(FrameBitRate(f), IsoBitRate(v, l, i));
      }
    }
  }
  // The examples everybody knows.
  EXPECT_EQ(FrameBitRate(Decoded(Hdr{.bitrate = 9})), 128);
  EXPECT_EQ(FrameBitRate(Decoded(Hdr{.version = 2, .bitrate = 9})), 80);
  EXPECT_EQ(FrameBitRate(Decoded(Hdr{.layer = 3, .bitrate = 14})), 448);
}

TEST(MpegTables, SampleRatesByVersionAndIndex) {
  const int expected[4][4] = {
      {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};
  for (unsigned v = 0; v < 4; ++v) {
    for (unsigned s = 0; s < 4; ++s) {
      SCOPED_TRACE("version " + std::to_string(v) + " index " + std::to_string(s));
      FrameData f;
      f.VersionID = static_cast<uint8_t>(v);
      f.SampleRateID = static_cast<uint16_t>(s);
      EXPECT_EQ(FrameSampleRate(f), expected[v][s]);
    }
  }
}

TEST(MpegTables, OutOfRangeIndicesGiveZero) {
  FrameData f = Decoded(kCbr128);
  f.BitRateID = 16;
  EXPECT_EQ(FrameBitRate(f), 0);
  f = Decoded(kCbr128);
  f.VersionID = 4;
  EXPECT_EQ(FrameBitRate(f), 0);
  EXPECT_EQ(FrameSampleRate(f), 0);
  f = Decoded(kCbr128);
  f.SampleRateID = 7;
  EXPECT_EQ(FrameSampleRate(f), 0);
}

TEST(MpegFrameLength, CoefficientPaddingAndSize) {
  struct Case {
    const char* name;
    Hdr h;
    int coefficient;
    int padding;
    int size;
  } cases[] = {
      {"Mpeg1Layer3At128k", Hdr{}, 144, 0, 417},
      {"Mpeg1Layer3At128kPadded", Hdr{.padding = true}, 144, 1, 418},
      {"Mpeg1Layer3At320kAt48k", Hdr{.bitrate = 14, .rate = 1}, 144, 0, 960},
      {"Mpeg1Layer2At384kAt32k", Hdr{.layer = 2, .bitrate = 14, .rate = 2}, 144, 0, 1728},
      // Layer I truncates a count of 4-byte slots, not the byte count.
      {"Mpeg1Layer1At32k", Hdr{.layer = 3, .bitrate = 1}, 48, 0, 32},
      {"Mpeg1Layer1At32kPadded", Hdr{.layer = 3, .bitrate = 1, .padding = true}, 48, 4, 36},
      {"Mpeg1Layer1At128k", Hdr{.layer = 3, .bitrate = 4}, 48, 0, 136},  // 34.83 slots: 136, not 139 bytes
      {"Mpeg1Layer1At384k", Hdr{.layer = 3, .bitrate = 12}, 48, 0, 416},  // 104.49 slots: 416, not 417
      {"Mpeg1Layer1At384kPadded", Hdr{.layer = 3, .bitrate = 12, .padding = true}, 48, 4, 420},  // not 421
      {"Mpeg1Layer1At48k", Hdr{.layer = 3, .bitrate = 4, .rate = 1}, 48, 0, 128 * 12 / 48 * 4},
      {"Mpeg2Layer1Padded", Hdr{.version = 2, .layer = 3, .bitrate = 4, .padding = true}, 48, 4, 140},
      {"Mpeg25Layer1Padded", Hdr{.version = 0, .layer = 3, .bitrate = 1, .rate = 2, .padding = true}, 48, 4,
       196},
      {"Mpeg2Layer2", Hdr{.version = 2, .layer = 2, .bitrate = 8}, 144, 0, 417},
      {"Mpeg2Layer3At22050", Hdr{.version = 2, .bitrate = 9}, 72, 0, 261},
      {"Mpeg2Layer3At24000Padded", Hdr{.version = 2, .bitrate = 8, .rate = 1, .padding = true}, 72, 1, 193},
      {"Mpeg25Layer3At8000", Hdr{.version = 0, .bitrate = 1, .rate = 2}, 72, 0, 72},
      // The longest frame of all: more than a half window.
      {"Mpeg25Layer2At8000And160k", Hdr{.version = 0, .layer = 2, .bitrate = 14, .rate = 2, .padding = true},
       144, 1, 2881},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameData f = Decoded(c.h);
    EXPECT_EQ(FrameCoefficient(f), c.coefficient);
    EXPECT_EQ(FramePadding(f), c.padding);
    EXPECT_EQ(FrameSize(f), c.size);
    EXPECT_EQ(FrameSize(f), c.h.Length()) << "textbook formula";
  }
}

TEST(MpegFrameLength, LayerZeroCountsAsLayer3AndNoRateGivesNoLength) {
  FrameData f = Decoded(Hdr{.version = 2});
  f.LayerID = 0;
  EXPECT_EQ(FrameCoefficient(f), 72);
  f.VersionID = 3;
  EXPECT_EQ(FrameCoefficient(f), 144);
  // A record with no sampling rate (as after Reset) has no frame length
  // instead of a division by zero.
  FrameData none = Decoded(Hdr{.padding = true});
  none.SampleRateID = 3;
  EXPECT_EQ(FrameSize(none), 1);
  none.PaddingBit = false;
  EXPECT_EQ(FrameSize(none), 0);
}

// ---------------------------------------------------------------------------
// VBR headers.

TEST(MpegVbr, HeaderOffsetByVersionAndMode) {
  struct Case {
    const char* name;
    Hdr h;
    int offset;
  } cases[] = {
      {"Mpeg1Stereo", Hdr{}, 36},
      {"Mpeg1JointStereo", Hdr{.mode = 1}, 36},
      {"Mpeg1DualChannel", Hdr{.mode = 2}, 36},
      {"Mpeg1Mono", Hdr{.mode = 3}, 21},
      {"Mpeg1StereoWithCrc", Hdr{.crc = true}, 36},
      {"Mpeg1Layer1Stereo", Hdr{.layer = 3}, 36},
      {"Mpeg2Stereo", Hdr{.version = 2}, 21},
      {"Mpeg2Mono", Hdr{.version = 2, .mode = 3}, 13},
      {"Mpeg25Stereo", Hdr{.version = 0}, 21},
      {"Mpeg25Mono", Hdr{.version = 0, .mode = 3}, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VBRHeaderOffset(Decoded(c.h)), c.offset);
  }
  FrameData reserved = Decoded(Hdr{});
  reserved.VersionID = 1;
  EXPECT_EQ(VBRHeaderOffset(reserved), 21);
}

TEST(MpegVbr, ReadsXingAndVbriFields) {
  const std::string xing = "pad" + XingBlock(10000, 3000000, 0x4B, "LAME3.93");
  VBRData v = ReadVBRHeader(U8(xing), static_cast<int>(xing.size()), 3);
  EXPECT_TRUE(v.Found);
  EXPECT_EQ(std::string(v.ID.data(), 4), "Xing");
  EXPECT_EQ(v.Frames, 10000);
  EXPECT_EQ(v.Bytes, 3000000);
  EXPECT_EQ(v.Scale, 0x4B);
  EXPECT_EQ(v.VendorID, "LAME3.93");

  // The signature is always 8 bytes, zero bytes included.
  const std::string zero_vendor = XingBlock(1, 2, 3, "");
  v = ReadVBRHeader(U8(zero_vendor), static_cast<int>(zero_vendor.size()), 0);
  EXPECT_EQ(v.VendorID, std::string(8, '\0'));

  const std::string vbri = VbriBlock(10000, 3000000, 0x1234);
  v = ReadVBRHeader(U8(vbri), static_cast<int>(vbri.size()), 0);
  EXPECT_TRUE(v.Found);
  EXPECT_EQ(std::string(v.ID.data(), 4), "VBRI");
  EXPECT_EQ(v.Frames, 10000);
  EXPECT_EQ(v.Bytes, 3000000);
  EXPECT_EQ(v.Scale, 0x34) << "low byte of the quality";
  EXPECT_TRUE(v.VendorID.empty());
}

TEST(MpegVbr, NumbersAreSignedBigEndian) {
  const std::string xing = XingBlock(0x80000001u, 0xFFFFFFFFu, 0, "");
  VBRData v = ReadVBRHeader(U8(xing), static_cast<int>(xing.size()), 0);
  EXPECT_EQ(v.Frames, INT32_MIN + 1);
  EXPECT_EQ(v.Bytes, -1);
  const std::string vbri = VbriBlock(0x01020304u, 0x7FFFFFFFu, 0);
  v = ReadVBRHeader(U8(vbri), static_cast<int>(vbri.size()), 0);
  EXPECT_EQ(v.Frames, 0x01020304);
  EXPECT_EQ(v.Bytes, INT32_MAX);
}

TEST(MpegVbr, OnlyExactHeaderNamesAreRecognised) {
  const char* names[] = {"xing", "XING", "XinG", "vbri", "Vbri", "info", "INFO", "Inf\0", "Xin\0"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string block = XingBlock(10, 20, 30, "LAME3.90", std::string(name, 4));
    const VBRData v = ReadVBRHeader(U8(block), static_cast<int>(block.size()), 0);
    EXPECT_FALSE(v.Found);
    EXPECT_EQ(v.ID, (std::array<char, 4>{}));
    EXPECT_EQ(v.Frames, 0);
    EXPECT_TRUE(v.VendorID.empty());
  }
}

TEST(MpegVbr, ReadsNothingOutsideTheWindow) {
  // "Xing" with its numbers at the very end of an exact-size window: what
  // lies past the end reads as zero bytes.
  const auto w = Exact(Bytes().ascii("Xing").be32(0xF).be32(7).be32(9).str());
  VBRData v = ReadVBRHeader(w.data(), static_cast<int>(w.size()), 0);
  EXPECT_TRUE(v.Found);
  EXPECT_EQ(v.Frames, 7);
  EXPECT_EQ(v.Bytes, 9);
  EXPECT_EQ(v.Scale, 0);
  EXPECT_EQ(v.VendorID, std::string(8, '\0'));
  const auto cut = Exact(Bytes().ascii("VBRI").be16(1).be16(2).be16(0x0305).be16(0x0102).str());
  v = ReadVBRHeader(cut.data(), static_cast<int>(cut.size()), 0);
  EXPECT_TRUE(v.Found);
  EXPECT_EQ(v.Scale, 5);
  EXPECT_EQ(v.Bytes, 0x01020000);
  EXPECT_EQ(v.Frames, 0);
  // A name cut by the window's end, or a position outside it, is no header.
  EXPECT_FALSE(ReadVBRHeader(w.data(), 3, 0).Found);
  EXPECT_FALSE(ReadVBRHeader(w.data(), static_cast<int>(w.size()), -1).Found);
  EXPECT_FALSE(ReadVBRHeader(w.data(), static_cast<int>(w.size()), 1000).Found);
}

// ---------------------------------------------------------------------------
// Frame search.

TEST(MpegFindFrame, FindsTheFirstFrameFollowedByAValidHeader) {
  const Hdr padded{.padding = true};
  const Hdr long_frame{.version = 0, .layer = 2, .bitrate = 14, .rate = 2};  // 2880 bytes
  const std::string lone = kCbr128.Str();
  struct Case {
    const char* name;
    std::string window;
    bool found;
    int position;
    int size;
  } cases[] = {
      {"FramesAtStart", Frames(kCbr128, 8), true, 0, 417},
      {"PaddedFirstFrame", Frame(padded) + Frames(kCbr128, 7), true, 0, 418},
      {"GarbageBefore", Bytes().fill(100, 0x55).ascii(Frames(kCbr128, 7)).str(), true, 100, 417},
      {"LastPositionSearched", Bytes().fill(1729, 0x55).ascii(Frames(kCbr128, 3)).str(), true, 1729, 417},
      {"PositionPastTheSearch", Bytes().fill(1730, 0x55).ascii(Frames(kCbr128, 3)).str(), false, 0, 0},
      // A lone header whose successor is not a header is passed over.
      {"LoneHeaderSkipped", Bytes(lone).fill(496, 0x55).ascii(Frames(kCbr128, 5)).str(), true, 500, 417},
      // Positions inside a rejected candidate's frame are tried too.
      {"InsideRejectedCandidate", Bytes(lone).u8(0x55).ascii(Frames(kCbr128, 5)).str(), true, 5, 417},
      // The second header only has to be valid, not alike.
      {"UnlikeSecondHeader", Frame(kCbr128) + Hdr{.version = 2, .layer = 3, .mode = 3}.Str(), true, 0, 417},
      {"LongFrame", Frames(long_frame, 1) + long_frame.Str(), true, 0, 2880},
      {"NoSecondHeader", Frame(kCbr128, 0x55), false, 0, 0},
      {"SecondHeaderOneByteLate", Frame(kCbr128) + "\x55" + Frames(kCbr128, 2), true, 418, 417},
      {"ZeroBytes", "", false, 0, 0},
      // Never accepted, even when they repeat at the distance they imply.
      // Free-format frames are passed over, even where they repeat.
      {"FreeFormatFramesSkipped",
       Frames(kCbr128, 6).replace(0, 4, Hdr{.bitrate = 0}.Str()).replace(417, 4, Hdr{.bitrate = 0}.Str()), true,
       417 * 2, 417},
      {"OnlyFreeFormat", Bytes(Hdr{.bitrate = 0}.Str()).fill(60, 0x55).ascii(Hdr{.bitrate = 0}.Str()).str(), false, 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = Exact(Window(c.window));
    VBRData vbr;
    FrameData f;
    FindFrame(w.data(), static_cast<int>(w.size()), vbr, f);
    EXPECT_EQ(f.Found, c.found);
    if (c.found) {
      EXPECT_EQ(f.Position, c.position);
      EXPECT_EQ(f.Size, c.size);
      EXPECT_EQ(0, std::memcmp(f.Data.data(), w.data() + c.position, 4));
    }
  }
}

TEST(MpegFindFrame, RejectsEveryReservedOrForbiddenHeader) {
  // Each header repeats at 417 bytes and at 0 (its own length could be 0).
  const Hdr bad[] = {Hdr{.version = 1}, Hdr{.layer = 0}, Hdr{.bitrate = 15}, Hdr{.bitrate = 0},
                     Hdr{.rate = 3},    Hdr{.emphasis = 2}};
  for (const Hdr& h : bad) {
    SCOPED_TRACE(::testing::PrintToString(h.Str()));
    std::string content;
    for (int i = 0; i < 8; ++i) content += Bytes(h.Str()).padTo(417, 0x55).str();
    const auto w = Exact(Window(content));
    VBRData vbr;
    FrameData f;
    FindFrame(w.data(), static_cast<int>(w.size()), vbr, f);
    EXPECT_FALSE(f.Found);
  }
}

TEST(MpegFindFrame, SecondHeaderMustLieWhollyInsideTheWindow) {
  // 1728-byte frames (MPEG 1 Layer II, 384 kbit/s, 32000 Hz) in a window of
  // exactly L bytes: the last position searched is L - 1729.
  const Hdr h{.layer = 2, .bitrate = 14, .rate = 2};
  ASSERT_EQ(h.Length(), 1728);
  const int length = 2000;
  struct Case {
    const char* name;
    int first;   // where the first header is
    bool found;
  } cases[] = {
      {"NextHeaderEndsAtWindowEnd", length - 1732, true},
      {"NextHeaderCutAfterThreeBytes", length - 1731, false},
      {"NextHeaderCutAfterTwoBytes", length - 1730, false},
      {"NextHeaderCutAfterOneByte", length - 1729, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content(static_cast<size_t>(c.first), '\x55');
    content += Frame(h, 0x55) + h.Str();
    content.resize(static_cast<size_t>(length));
    const auto w = Exact(content);
    VBRData vbr;
    FrameData f;
    FindFrame(w.data(), length, vbr, f);
    EXPECT_EQ(f.Found, c.found);
    if (c.found) {
      EXPECT_EQ(f.Position, c.first);
    }
  }
}

TEST(MpegFindFrame, WindowShorterThanTheMinimumFindsNothing) {
  const std::string content = Frames(kCbr128, 5);
  for (int length : {0, 100, kMinWindow - 1, kMinWindow}) {
    SCOPED_TRACE(length);
    const auto w = Exact(content.substr(0, static_cast<size_t>(length)));
    VBRData vbr;
    vbr.Found = true;
    vbr.Frames = 42;
    FrameData f;
    f.Position = 99;
    FindFrame(w.data(), length, vbr, f);
    EXPECT_EQ(f.Found, length == kMinWindow);
    EXPECT_EQ(f.Position, 0);
    if (length < kMinWindow) {
      EXPECT_TRUE(vbr.Found) << "left untouched";
      EXPECT_EQ(vbr.Frames, 42);
    }
  }
}

TEST(MpegFindFrame, ClearsTheFrameAndReplacesVbrOnlyWhenFound) {
  const VBRData sentinel{true, {'V', 'B', 'R', 'I'}, 5, 6, 7, "vendor"};
  {
    SCOPED_TRACE("NotFound");
    const auto w = Exact(Window(""));
    VBRData vbr = sentinel;
    FrameData f = Decoded(kCbr128);
    f.Found = true;
    f.Size = 3;
    f.LeadingZeros = true;
    FindFrame(w.data(), kWindowSize, vbr, f);
    EXPECT_FALSE(f.Found);
    EXPECT_EQ(f.Size, 0);
    EXPECT_FALSE(f.LeadingZeros);
    EXPECT_EQ(f.VersionID, 0);
    EXPECT_EQ(f.Data, (std::array<uint8_t, 4>{}));
    EXPECT_TRUE(vbr.Found);
    EXPECT_EQ(vbr.VendorID, "vendor");
  }
  {
    SCOPED_TRACE("FoundWithoutVbrHeader");
    const auto w = Exact(Window(Frames(kCbr128, 5, 0x55)));
    VBRData vbr = sentinel;
    FrameData f;
    FindFrame(w.data(), kWindowSize, vbr, f);
    EXPECT_TRUE(f.Found);
    EXPECT_FALSE(vbr.Found);
    EXPECT_EQ(vbr.ID, (std::array<char, 4>{}));
    EXPECT_EQ(vbr.Frames, 0);
    EXPECT_EQ(vbr.Bytes, 0);
    EXPECT_EQ(vbr.Scale, 0);
    EXPECT_TRUE(vbr.VendorID.empty());
  }
}

TEST(MpegFindFrame, LeadingZerosLooksAtTheSixBytesAfterTheHeader) {
  struct Case {
    const char* name;
    int nonzero_at;  // offset in the frame of the one nonzero body byte; 0 for none
    bool expected;
  } cases[] = {
      {"AllZero", 0, true}, {"Byte4", 4, false}, {"Byte9", 9, false}, {"Byte10", 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = Frames(kCbr128, 5);
    if (c.nonzero_at) content[static_cast<size_t>(c.nonzero_at)] = 1;
    const auto w = Exact(Window(content));
    VBRData vbr;
    FrameData f;
    FindFrame(w.data(), kWindowSize, vbr, f);
    ASSERT_TRUE(f.Found);
    EXPECT_EQ(f.LeadingZeros, c.expected);
  }
}

TEST(MpegFindFrame, FindsVbrHeadersOnlyWhereTheFrameKindPutsThem) {
  const std::string xing = XingBlock(10000, 3000000, 0x4B, "LAME3.93");
  const Hdr mpeg2{.version = 2, .bitrate = 8};  // 64 kbit/s, 208 bytes
  const Hdr mpeg25{.version = 0, .bitrate = 4, .rate = 0};  // 32 kbit/s at 11025 Hz, 208 bytes
  struct Case {
    const char* name;
    Hdr h;
    int offset;
    std::string block;
    const char* id;  // nullptr: not found
  } cases[] = {
      {"Mpeg1StereoAt36", Hdr{}, 36, xing, "Xing"},
      {"Mpeg1StereoAt21", Hdr{}, 21, xing, nullptr},
      {"Mpeg1MonoAt21", Hdr{.mode = 3}, 21, xing, "Xing"},
      {"Mpeg1MonoAt36", Hdr{.mode = 3}, 36, xing, nullptr},
      {"Mpeg2StereoAt21", mpeg2, 21, xing, "Xing"},
      {"Mpeg2StereoAt36", mpeg2, 36, xing, nullptr},
      {"Mpeg2MonoAt13", Hdr{.version = 2, .bitrate = 8, .mode = 3}, 13, xing, "Xing"},
      {"Mpeg25StereoAt21", mpeg25, 21, xing, "Xing"},
      {"Mpeg25MonoAt13", Hdr{.version = 0, .bitrate = 4, .mode = 3}, 13, xing, "Xing"},
      // The CRC bytes are not counted: a header behind them is missed.
      {"Mpeg1StereoCrcAt38", Hdr{.crc = true}, 38, xing, nullptr},
      {"Mpeg1StereoCrcAt36", Hdr{.crc = true}, 36, xing, "Xing"},
      // The layer plays no part.
      {"Layer2At36", Hdr{.layer = 2}, 36, xing, "Xing"},
      {"VbriAt36", Hdr{}, 36, VbriBlock(500, 90000, 0x50), "VBRI"},
      {"VbriAt32", Hdr{}, 32, VbriBlock(500, 90000, 0x50), nullptr},
      {"LowerCaseXing", Hdr{}, 36, XingBlock(1, 2, 3, "LAME", "xing"), nullptr},
      {"UpperCaseVbri", Hdr{}, 36, VbriBlock(1, 2, 3, "VBRi"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = Exact(Window(Bytes().fill(7, 0x55).ascii(FrameWith(c.h, c.offset, c.block)).ascii(Frames(c.h, 3)).str()));
    VBRData vbr;
    FrameData f;
    FindFrame(w.data(), kWindowSize, vbr, f);
    ASSERT_TRUE(f.Found);
    EXPECT_EQ(f.Position, 7);
    EXPECT_EQ(vbr.Found, c.id != nullptr);
    if (c.id) {
      EXPECT_EQ(std::string(vbr.ID.data(), 4), c.id);
    }
  }
}

TEST(MpegFindFrame, TakesAllXingFieldsFromTheFirstFrame) {
  const auto w = Exact(Window(FrameWith(kCbr128, 36, XingBlock(10000, 3000000, 0x4B, "LAME3.93")) +
                              Frames(kCbr128, 3)));
  VBRData vbr;
  FrameData f;
  FindFrame(w.data(), kWindowSize, vbr, f);
  ASSERT_TRUE(f.Found);
  EXPECT_TRUE(vbr.Found);
  EXPECT_EQ(vbr.Frames, 10000);
  EXPECT_EQ(vbr.Bytes, 3000000);
  EXPECT_EQ(vbr.Scale, w[36 + 119]);
  EXPECT_EQ(vbr.VendorID, std::string(reinterpret_cast<const char*>(w.data()) + 36 + 120, 8));
  EXPECT_EQ(vbr.VendorID, "LAME3.93");
}

// ---------------------------------------------------------------------------
// Signature near the end of the file.

TEST(MpegVendorId, SearchesBackwardsFromTheLastEightBytes) {
  const int length = 3458;
  // Window of zero bytes with `text` put at `at` (counted from the end of
  // the window when negative).
  auto with = [&](std::vector<std::pair<int, std::string>> parts) {
    std::string w(static_cast<size_t>(length), '\0');
    for (auto& [at, text] : parts) w.replace(static_cast<size_t>(at < 0 ? length + at : at), text.size(), text);
    return w;
  };
  struct Case {
    const char* name;
    std::string window;
    int limit;
    std::string expected;
  } cases[] = {
      {"LameInLastEightBytes", with({{-8, "LAME3.93"}}), 0, "LAME3.93"},
      {"LameAtTheLimit", with({{-8 - 100, "LAME3.93"}}), 100, "LAME3.93"},
      {"LameOneBytePastTheLimit", with({{-8 - 101, "LAME3.93"}}), 100, ""},
      {"LameInLastSevenBytes", with({{-7, "LAME3.9"}}), 100, ""},
      {"LameWithZeroBytes", with({{-20, "LAME"}}), 100, std::string("LAME\0\0\0\0", 8)},
      {"Gogo", with({{-30, "GOGO1234"}}), 100, "GOGO"},
      {"NearerGogoWins", with({{-60, "LAME3.90"}, {-30, "GOGO"}}), 100, "GOGO"},
      {"NearerLameWins", with({{-60, "GOGO"}, {-30, "LAME3.90"}}), 100, "LAME3.90"},
      {"LowerCase", with({{-30, "lame3.90gogo"}}), 100, ""},
      {"LimitClippedToTheWindow", with({{0, "LAME3.80"}}), 65535, "LAME3.80"},
      {"Nothing", with({}), 65535, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = Exact(c.window);
    EXPECT_EQ(FindVendorID(w.data(), length, static_cast<uint16_t>(c.limit)), c.expected);
  }
}

TEST(MpegVendorId, ShortWindows) {
  struct Case {
    std::string window;
    std::string expected;
  } cases[] = {
      {"", ""}, {"LAME", ""}, {"LAME3.9", ""}, {"LAME3.99", "LAME3.99"}, {"xLAME3.99", "LAME3.99"},
      {"GOGOxxxx", "GOGO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    const auto w = Exact(c.window);
    EXPECT_EQ(FindVendorID(w.data(), static_cast<int>(w.size()), 65535), c.expected);
  }
}

// ---------------------------------------------------------------------------
// The object: reset state and getters.

TEST(MpegAudio, ResetStateAnswersUnknown) {
  TMPEGaudio m;
  m.FileSize = 5;
  m.TailVendorID = "LAME";
  m.VBR.Found = true;
  m.FirstFrame = Decoded(kCbr128);
  m.FirstFrame.Found = true;
  m.Reset();
  EXPECT_EQ(m.FileSize, 0);
  EXPECT_TRUE(m.TailVendorID.empty());
  EXPECT_FALSE(m.VBR.Found);
  EXPECT_FALSE(m.FirstFrame.Found);
  EXPECT_EQ(m.FirstFrame.VersionID, 1);
  EXPECT_EQ(m.FirstFrame.LayerID, 0);
  EXPECT_EQ(m.FirstFrame.SampleRateID, 3);
  EXPECT_EQ(m.FirstFrame.ModeID, 4);
  EXPECT_EQ(m.FirstFrame.ModeExtensionID, 4);
  EXPECT_EQ(m.FirstFrame.EmphasisID, 2);
  EXPECT_EQ(m.FirstFrame.BitRateID, 0);
  EXPECT_EQ(m.FirstFrame.Data, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(m.Version(), "MPEG ?");
  EXPECT_EQ(m.Layer(), "Layer ?");
  EXPECT_EQ(m.ChannelMode(), "Unknown");
  EXPECT_EQ(m.Emphasis(), "Unknown");
  EXPECT_EQ(m.SampleRate(), 0);
  EXPECT_EQ(m.BitRate(), 0);
  EXPECT_EQ(m.Duration(), 0);
  EXPECT_EQ(m.EncoderID(), 0);
  EXPECT_EQ(m.Encoder(), "Unknown");
  // A fresh object is in the same state.
  TMPEGaudio fresh;
  EXPECT_EQ(fresh.FirstFrame.VersionID, 1);
  EXPECT_EQ(fresh.Version(), "MPEG ?");
}

TEST(MpegAudio, TextGettersNameEachValue) {
  const char* versions[] = {"MPEG 2.5", "MPEG ?", "MPEG 2", "MPEG 1"};
  const char* layers[] = {"Layer ?", "Layer III", "Layer II", "Layer I"};
  const char* modes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
  const char* emphases[] = {"None", "50/15 ms", "Unknown", "CCIT J.17"};
  TMPEGaudio m;
  for (uint8_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(static_cast<int>(i));
    m.FirstFrame.VersionID = m.FirstFrame.LayerID = m.FirstFrame.ModeID = m.FirstFrame.EmphasisID = i;
    if (i < 4) {
      EXPECT_EQ(m.Version(), versions[i]);
      EXPECT_EQ(m.Layer(), layers[i]);
      EXPECT_EQ(m.Emphasis(), emphases[i]);
    }
    EXPECT_EQ(m.ChannelMode(), modes[i]);
  }
  // Values no header can give fall back to the "unknown" entries.
  m.FirstFrame.VersionID = m.FirstFrame.LayerID = m.FirstFrame.ModeID = m.FirstFrame.EmphasisID = 200;
  EXPECT_EQ(m.Version(), "MPEG ?");
  EXPECT_EQ(m.Layer(), "Layer ?");
  EXPECT_EQ(m.ChannelMode(), "Unknown");
  EXPECT_EQ(m.Emphasis(), "Unknown");
}

TEST(MpegAudio, BitRateAndDurationFromTheFields) {
  struct Case {
    const char* name;
    Hdr h;
    bool vbr;
    int32_t frames;
    int32_t bytes;
    int64_t file_size;
    int32_t position;
    int bit_rate;
    double duration;
  } cases[] = {
      {"XingAt44100", Hdr{}, true, 10000, 3000000, 0, 0, 92, 10000 * 1152.0 / 44100},
      {"XingPaddedFirstFrame", Hdr{.padding = true}, true, 10000, 3010000, 0, 0, 92, 10000 * 1152.0 / 44100},
      {"Mpeg2At22050", Hdr{.version = 2}, true, 10000, 1000000, 0, 0, 31, 10000 * 576.0 / 22050},
      {"Mpeg2Layer1", Hdr{.version = 2, .layer = 3}, true, 100, 12800, 0, 0, 59, 100 * 384.0 / 22050},
      // Halves go to the even neighbour: 92.5 and 93.5 at 48000 Hz.
      {"HalfDown", Hdr{.rate = 1}, true, 10, 2775, 0, 0, 92, 10 * 1152.0 / 48000},
      {"HalfUp", Hdr{.rate = 1}, true, 10, 2805, 0, 0, 94, 10 * 1152.0 / 48000},
      // No usable frame count: the table bit rate and the byte count.
      {"ZeroFrames", Hdr{}, true, 0, 3000000, 4000000, 0, 128, 250.0},
      {"NegativeFrames", Hdr{}, true, INT32_MIN + 1, 3000000, 4000000, 0, 128, 250.0},
      {"Cbr", Hdr{}, false, 0, 0, 4000000, 0, 128, 250.0},
      {"CbrPositionSubtracted", Hdr{}, false, 0, 0, 4000016, 16, 128, 250.0},
      {"CbrMpeg25At8k", Hdr{.version = 0, .bitrate = 1, .rate = 2}, false, 0, 0, 8000, 0, 8, 8.0},
      // A byte count no encoder writes does not wrap around.
      {"NegativeByteCount", Hdr{}, true, 10, -5000, 0, 0, 0, 10 * 1152.0 / 44100},
      {"HugeByteCount", Hdr{}, true, 1, INT32_MAX, 0, 0, 65535, 1152.0 / 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMPEGaudio m;
    DecodeHeader(U8(c.h.Str()), m.FirstFrame);
    m.FirstFrame.Found = true;
    m.FirstFrame.Position = c.position;
    m.VBR.Found = c.vbr;
    m.VBR.Frames = c.frames;
    m.VBR.Bytes = c.bytes;
    m.FileSize = c.file_size;
    EXPECT_EQ(m.BitRate(), c.bit_rate);
    EXPECT_DOUBLE_EQ(m.Duration(), c.duration);
  }
  // The examples: 10,000 frames at 44100 Hz, and 4,000,000 bytes at 128 kbit/s.
  EXPECT_NEAR(10000 * 1152.0 / 44100, 261.22, 0.005);
}

TEST(MpegAudio, DurationIsZeroWithoutAFrame) {
  TMPEGaudio m;
  DecodeHeader(U8(kCbr128.Str()), m.FirstFrame);
  m.FileSize = 4000000;
  m.VBR.Found = true;
  m.VBR.Frames = 100;
  EXPECT_EQ(m.Duration(), 0);
  EXPECT_EQ(m.SampleRate(), 44100) << "the getters still read the header";
}

// ---------------------------------------------------------------------------
// Load.

std::string Id3v2Tag(size_t total) {
  return Bytes().id3v2Header(3, 0, 0, static_cast<uint32_t>(total - 10)).zeros(total - 10).str();
}

std::string Id3v1Tag(const std::string& comment = "") {
  return Bytes().ascii("TAG").field("Title", 30).field("Artist", 30).field("Album", 30).field("2004", 4)
      .field(comment, 30).u8(12).str();
}

// `text` written over the file content at `at` bytes before its end.
std::string PutBeforeEnd(std::string content, size_t at, const std::string& text) {
  content.replace(content.size() - at, text.size(), text);
  return content;
}

struct LoadExpect {
  bool result;
  bool found;
  int position;
  int size;
  double duration;
  std::string tail;
};

void CheckLoad(const std::string& name, const std::string& content, const LoadExpect& e) {
  SCOPED_TRACE(name);
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteAll(path, content);
  TMPEGaudio m;
  EXPECT_EQ(m.Load(path), e.result);
  EXPECT_EQ(m.FirstFrame.Found, e.found);
  if (e.found) {
    EXPECT_EQ(m.FileSize, static_cast<int64_t>(content.size()));
    EXPECT_EQ(m.FirstFrame.Position, e.position);
    EXPECT_EQ(m.FirstFrame.Size, e.size);
    EXPECT_NEAR(m.Duration(), e.duration, 1e-9);
    EXPECT_EQ(m.TailVendorID, e.tail);
  } else {
    // Nothing of the file is kept.
    EXPECT_EQ(m.FileSize, 0);
    EXPECT_EQ(m.Version(), "MPEG ?");
    EXPECT_EQ(m.Layer(), "Layer ?");
    EXPECT_EQ(m.BitRate(), 0);
    EXPECT_EQ(m.SampleRate(), 0);
    EXPECT_EQ(m.Duration(), 0);
    EXPECT_FALSE(m.ID3v1.Present);
    EXPECT_FALSE(m.ID3v2.Present);
    EXPECT_EQ(m.ID3v2.TagSize, 0);
  }
}

// Seconds of `bytes` audio bytes at 128 kbit/s.
double At128k(double bytes) { return bytes / 128 / 1000 * 8; }

TEST(MpegLoad, FindsTheFirstFrameInTheFirstWindow) {
  const std::string frames = Frames(kCbr128, 30);  // 12,510 bytes
  const std::string tag = Id3v2Tag(4096);
  struct Case {
    const char* name;
    std::string content;
    LoadExpect e;
  } cases[] = {
      {"FramesAtStart", frames, {true, true, 0, 417, At128k(12510), ""}},
      {"BehindId3v2Tag", tag + frames, {true, true, 0, 417, At128k(12510), ""}},
      {"GarbageBefore", std::string(100, ' ') + frames, {true, true, 100, 417, At128k(12510), ""}},
      {"GarbageUpToTheLastPosition", tag + std::string(1729, ' ') + frames,
       {true, true, 1729, 417, At128k(12510), ""}},
      {"WithId3v1Tag", frames + Id3v1Tag(), {true, true, 0, 417, At128k(12510), ""}},
      {"WithBothTags", tag + frames + Id3v1Tag(), {true, true, 0, 417, At128k(12510), ""}},
      // "TAG" in another letter case is no tag: its 128 bytes count as audio.
      {"LowerCaseTag", frames + "tag" + Id3v1Tag().substr(3), {true, true, 0, 417, At128k(12510 + 128), ""}},
  };
  for (const auto& c : cases) CheckLoad(c.name, c.content, c.e);

  TempDir dir;
  const std::string path = dir.File("b.mp3");
  WriteAll(path, tag + frames + Id3v1Tag());
  TMPEGaudio m;
  ASSERT_TRUE(m.Load(path));
  EXPECT_EQ(m.Version(), "MPEG 1");
  EXPECT_EQ(m.Layer(), "Layer III");
  EXPECT_EQ(m.ChannelMode(), "Stereo");
  EXPECT_EQ(m.Emphasis(), "None");
  EXPECT_EQ(m.SampleRate(), 44100);
  EXPECT_EQ(m.BitRate(), 128);
  EXPECT_TRUE(m.ID3v1.Present);
  EXPECT_TRUE(m.ID3v2.Present);
  EXPECT_EQ(m.ID3v2.TagSize, 4096);
  EXPECT_EQ(m.ID3v1.Title, "Title");
}

TEST(MpegLoad, FilesWithoutFrames) {
  // Free-format frames are never taken: header byte 2 = 0000 xxxx.
  std::string free_format;
  for (int i = 0; i < 20; ++i) free_format += Bytes(Hdr{.bitrate = 0}.Str()).padTo(417).str();
  struct Case {
    const char* name;
    std::string content;
    bool result;
  } cases[] = {
      {"TenThousandZeroBytes", std::string(10000, '\0'), true},
      {"OnlyAnId3v2Tag", Id3v2Tag(4096), true},
      {"FreeFormatFrames", free_format, true},
      {"HundredBytes", Frames(kCbr128, 1).substr(0, 100), false},  // too short for the ID3v1 reader
      {"NineBytes", Bytes(kCbr128.Str()).zeros(5).str(), false},     // too short for the ID3v2 reader
      {"Empty", "", false},
  };
  for (const auto& c : cases) CheckLoad(c.name, c.content, {c.result, false, 0, 0, 0, ""});

  TMPEGaudio m;
  TempDir dir;
  EXPECT_FALSE(m.Load(dir.File("missing.mp3")));
  EXPECT_FALSE(m.FirstFrame.Found);
  EXPECT_FALSE(m.Load(dir.Path().string())) << "a folder";
}

TEST(MpegLoad, MiddleWindowWhenTheFirstHasNoFrame) {
  // Frames follow a run of zero bytes too long for the first window.
  auto case_of = [](size_t tag, size_t zeros, int frame_count) {
    std::string content = (tag ? Id3v2Tag(tag) : "") + std::string(zeros, '\0') + Frames(kCbr128, frame_count);
    // The middle window starts at (size - tag) / 2 from the start of the
    // file; the frame found is the first one at or after it.
    const int64_t middle = static_cast<int64_t>(content.size() - tag) / 2;
    const int64_t first = static_cast<int64_t>(tag + zeros);
    int64_t position = first - middle;
    if (position < 0) position = (417 - (-position) % 417) % 417;
    return std::make_pair(content, static_cast<int>(position));
  };
  auto [plain, plain_pos] = case_of(0, 10000, 30);          // 22,510 bytes, middle 11,255
  auto [tagged, tagged_pos] = case_of(4096, 6000, 40);      // middle 11,340, not 15,436
  ASSERT_EQ(plain_pos, 413);
  ASSERT_EQ(tagged_pos, 7);
  // Position counts from the middle window, and the duration subtracts it
  // all the same.
  CheckLoad("Plain", plain, {true, true, plain_pos, 417, At128k(22510.0 - plain_pos), ""});
  CheckLoad("BehindTag", tagged, {true, true, tagged_pos, 417, At128k(6000.0 + 40 * 417 - tagged_pos), ""});

  // 1,800 zero bytes, then frames: only the middle window can find them,
  // and it is read only when the first read was full.
  const std::string short_file = Bytes().zeros(1800).ascii(Frames(kCbr128, 3)).padTo(3400).str();
  CheckLoad("ShortFirstReadNoMiddleWindow", short_file, {true, false, 0, 0, 0, ""});
  const std::string full_file = Bytes().zeros(1800).ascii(Frames(kCbr128, 6)).str();  // 4,302 bytes
  CheckLoad("FullFirstReadMiddleWindow", full_file, {true, true, 66, 417, At128k(4302 - 66), ""});
}

TEST(MpegLoad, TailWindowSignature) {
  const std::string frames = Frames(kCbr128, 30);
  const std::string lame = "LAME3.93";
  // FindVendorID's limit is 5 frame lengths: 2,085 steps back from the
  // window's last 8 bytes.
  struct Case {
    const char* name;
    std::string content;
    LoadExpect e;
  } cases[] = {
      {"AtTheEnd", PutBeforeEnd(frames, 8, lame), {true, true, 0, 417, At128k(12510), lame}},
      {"AtTheLimit", PutBeforeEnd(frames, 8 + 2085, lame), {true, true, 0, 417, At128k(12510), lame}},
      {"PastTheLimit", PutBeforeEnd(frames, 8 + 2086, lame), {true, true, 0, 417, At128k(12510), ""}},
      {"GogoThenLame", PutBeforeEnd(PutBeforeEnd(frames, 300, "GOGO"), 100, lame),
       {true, true, 0, 417, At128k(12510), lame}},
      {"LameThenGogo", PutBeforeEnd(PutBeforeEnd(frames, 300, lame), 100, "GOGO"),
       {true, true, 0, 417, At128k(12510), "GOGO"}},
      // With an ID3v1 tag the window ends where the tag begins.
      {"BeforeId3v1Tag", PutBeforeEnd(frames, 8, lame) + Id3v1Tag(),
       {true, true, 0, 417, At128k(12510), lame}},
      {"InsideId3v1Tag", frames + Id3v1Tag(lame), {true, true, 0, 417, At128k(12510), ""}},
      {"AtTheLimitBeforeId3v1Tag", PutBeforeEnd(frames, 8 + 2085, lame) + Id3v1Tag(),
       {true, true, 0, 417, At128k(12510), lame}},
  };
  for (const auto& c : cases) CheckLoad(c.name, c.content, c.e);
}

TEST(MpegLoad, FileShorterThanTheTailWindowIsSearchedFromItsStart) {
  // The tail window would begin before the file: the bytes from the start of
  // the file to the end of the audio are searched instead.
  const std::string lame = "LAME3.99";
  struct Case {
    const char* name;
    std::string content;
    LoadExpect e;
  } cases[] = {
      {"ThreeThousandBytes", Bytes(Frames(kCbr128, 7)).padTo(3000).str(), {true, true, 0, 417, At128k(3000), ""}},
      {"ThreeThousandBytesWithSignature", PutBeforeEnd(Bytes(Frames(kCbr128, 7)).padTo(3000).str(), 20, lame),
       {true, true, 0, 417, At128k(3000), lame}},
      {"TwoFrames", Frames(kCbr128, 2), {true, true, 0, 417, At128k(834), ""}},
      {"JustLongEnough", Bytes(Frames(kCbr128, 8)).padTo(3458).str(), {true, true, 0, 417, At128k(3458), ""}},
      // 3,464 bytes with an ID3v1 tag: the window would begin 122 bytes
      // before the file; a signature inside the tag is not searched.
      {"ShortWithId3v1Tag", Frames(kCbr128, 8) + Id3v1Tag(), {true, true, 0, 417, At128k(3336), ""}},
      {"ShortWithSignatureBeforeId3v1Tag", PutBeforeEnd(Frames(kCbr128, 8), 8, lame) + Id3v1Tag(),
       {true, true, 0, 417, At128k(3336), lame}},
      {"ShortWithSignatureInId3v1Tag", Frames(kCbr128, 8) + Id3v1Tag(lame),
       {true, true, 0, 417, At128k(3336), ""}},
      {"LongEnoughWithId3v1Tag", Bytes(Frames(kCbr128, 8)).padTo(3458).str() + Id3v1Tag(),
       {true, true, 0, 417, At128k(3458), ""}},
  };
  for (const auto& c : cases) CheckLoad(c.name, c.content, c.e);
}

TEST(MpegLoad, Layer1At44100IsFound) {
  // 384 kbit/s at 44.1 kHz: 104 slots of 4 bytes, 416 bytes (420 padded);
  // a byte count truncated after multiplying gave 417 and 421.
  const Hdr layer1{.layer = 3, .bitrate = 12};
  const Hdr padded{.layer = 3, .bitrate = 12, .padding = true};
  ASSERT_EQ(layer1.Length(), 416);
  ASSERT_EQ(padded.Length(), 420);
  std::string frames;
  for (int i = 0; i < 30; ++i) frames += Frame(i % 3 == 0 ? padded : layer1);
  TempDir dir;
  const std::string path = dir.File("l1.mp3");
  WriteAll(path, frames);
  TMPEGaudio m;
  ASSERT_TRUE(m.Load(path));
  ASSERT_TRUE(m.FirstFrame.Found);
  EXPECT_EQ(m.Layer(), "Layer I");
  EXPECT_EQ(m.FirstFrame.Position, 0);
  EXPECT_EQ(m.FirstFrame.Size, 420);
  EXPECT_EQ(m.BitRate(), 384);
  EXPECT_NEAR(m.Duration(), static_cast<double>(frames.size()) / 384 / 1000 * 8, 1e-9);
}

TEST(MpegLoad, InfoHeaderGivesTheFrameCount) {
  // The Info frame's own header says 64 kbit/s, the audio is 128 kbit/s: the
  // play time comes from the frame count, not from the first header's rate.
  const Hdr at64{.bitrate = 5};  // 208 bytes
  const std::string audio = Frames(kCbr128, 40);
  const std::string content =
      FrameWith(at64, 36, XingBlock(40, static_cast<uint32_t>(audio.size()), 0, "LAME3.99", "Info")) + audio;
  TempDir dir;
  const std::string path = dir.File("info.mp3");
  WriteAll(path, content);
  TMPEGaudio m;
  ASSERT_TRUE(m.Load(path));
  ASSERT_TRUE(m.FirstFrame.Found);
  EXPECT_TRUE(m.VBR.Found);
  EXPECT_EQ(m.VBR.ID, (std::array<char, 4>{'I', 'n', 'f', 'o'}));
  EXPECT_FALSE(VariableBitRate(m.VBR));
  EXPECT_EQ(m.VBR.Frames, 40);
  EXPECT_NEAR(m.Duration(), 40 * 1152.0 / 44100, 1e-9);
  // The rate is the frame's own, as for a file without a header.
  EXPECT_EQ(m.BitRate(), 64);
  // The encoder is guessed as for a file without a header, after the same
  // search of the file's end.
  EXPECT_EQ(m.EncoderID(), CBREncoderID(m));
  const std::vector<std::string> lines = MpegInfoLines(m);
  EXPECT_EQ(lines[3], "Bitrate: 64 kbps");  // no "(VBR)": the rate is constant
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  VBR ID: Info"), lines.end());
  // A Xing header is still a variable rate.
  m.VBR.ID = {'X', 'i', 'n', 'g'};
  EXPECT_TRUE(VariableBitRate(m.VBR));
  EXPECT_EQ(m.BitRate(), 128);  // the header's bytes over its frames
  EXPECT_EQ(MpegInfoLines(m)[3], "Bitrate: 128 kbps (VBR)");
}

TEST(MpegLoad, InfoHeaderFileKeepsTheEndOfFileSignature) {
  const std::string audio = Frames(kCbr128, 40);
  const std::string content = PutBeforeEnd(
      FrameWith(kCbr128, 36, XingBlock(40, static_cast<uint32_t>(audio.size()), 0, "Lavc59.3", "Info")) + audio,
      8, "LAME3.10");
  TempDir dir;
  const std::string path = dir.File("info_tail.mp3");
  WriteAll(path, content);
  TMPEGaudio m;
  ASSERT_TRUE(m.Load(path));
  EXPECT_EQ(m.VBR.VendorID, "Lavc59.3");
  EXPECT_EQ(m.TailVendorID, "LAME3.10");
  EXPECT_EQ(m.Encoder(), "LAME 3.10");
}

TEST(MpegLoad, SearchBeginsAfterEveryId3v2TagInARow) {
  const std::string frames = Frames(kCbr128, 30);  // 12,510 bytes
  // Tags larger than a window: the frames lie beyond the first window after
  // the first tag.
  const std::string first = Id3v2Tag(4000);
  const std::string second = Id3v2Tag(5000);
  const std::string v4footer =
      Bytes().id3v2Header(4, 0, 0x10, 100).zeros(100).ascii("3DI").u8({4, 0, 0x10}).u8({0, 0, 0, 100}).str();
  struct Case {
    const char* name;
    std::string content;
    int64_t start;
    int position;
  } cases[] = {
      {"TwoTags", first + second + frames, 9000, 0},
      {"ThreeTags", first + second + Id3v2Tag(3000) + frames, 12000, 0},
      {"V4TagWithFooterSecond", first + v4footer + frames, 4120, 0},
      {"OneTag", first + frames, 4000, 0},
      // Not right after the first tag: no second tag, the frames are found
      // behind the garbage.
      {"GarbageBetween", first + "xx" + Id3v2Tag(100) + frames, 4000, 102},
      // A second "tag" whose size runs past the file is no tag.
      {"SecondTagTooLong", first + Bytes().id3v2Header(3, 0, 0, 100000).str() + frames, 4000, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("t.mp3");
    WriteAll(path, c.content);
    TMPEGaudio m;
    ASSERT_TRUE(m.Load(path));
    ASSERT_TRUE(m.FirstFrame.Found);
    EXPECT_EQ(m.ID3v2.TagSize, 4000);  // the tag read is the first one
    EXPECT_EQ(m.AudioStart, c.start);
    EXPECT_EQ(m.FirstFrame.Position, c.position);
    EXPECT_NEAR(m.Duration(), At128k(12510), 1e-9);
  }
}

TEST(MpegLoad, VbrHeaderSkipsTheTailWindow) {
  // The tail holds a signature, but a file with a VBR header is not searched.
  const std::string content =
      PutBeforeEnd(FrameWith(kCbr128, 36, XingBlock(29, 12093, 0x4B, "LAME3.90")) + Frames(kCbr128, 29), 8,
                   "GOGO0000");
  TempDir dir;
  const std::string path = dir.File("x.mp3");
  WriteAll(path, content);
  TMPEGaudio m;
  ASSERT_TRUE(m.Load(path));
  ASSERT_TRUE(m.FirstFrame.Found);
  EXPECT_TRUE(m.VBR.Found);
  EXPECT_EQ(m.VBR.Frames, 29);
  EXPECT_EQ(m.VBR.VendorID, "LAME3.90");
  EXPECT_TRUE(m.TailVendorID.empty());
  EXPECT_EQ(m.BitRate(), 128);  // 12093 / 29 = 417 bytes a frame
  EXPECT_DOUBLE_EQ(m.Duration(), 29 * 1152.0 / 44100);

  // A small file with a VBR header needs no tail window and reads fine.
  WriteAll(path, FrameWith(kCbr128, 36, XingBlock(3, 1251, 0, "")) + Frames(kCbr128, 2) + Id3v1Tag());
  EXPECT_TRUE(m.Load(path));
  EXPECT_TRUE(m.VBR.Found);
}

TEST(MpegLoad, ASecondLoadStartsFromTheResetState) {
  TempDir dir;
  const std::string good = dir.File("good.mp3"), zeros = dir.File("zeros.mp3"), tiny = dir.File("tiny.mp3");
  WriteAll(good, Id3v2Tag(1000) + PutBeforeEnd(Frames(kCbr128, 30), 8, "LAME3.93") + Id3v1Tag());
  WriteAll(zeros, std::string(10000, '\0'));
  WriteAll(tiny, "tiny");
  for (const std::string& other : {zeros, tiny}) {
    SCOPED_TRACE(other);
    TMPEGaudio m;
    ASSERT_TRUE(m.Load(good));
    ASSERT_TRUE(m.FirstFrame.Found);
    ASSERT_EQ(m.TailVendorID, "LAME3.93");
    m.Load(other);
    EXPECT_FALSE(m.FirstFrame.Found);
    EXPECT_EQ(m.FileSize, 0);
    EXPECT_TRUE(m.TailVendorID.empty());
    EXPECT_FALSE(m.ID3v1.Present);
    EXPECT_TRUE(m.ID3v1.Title.empty());
    EXPECT_FALSE(m.ID3v2.Present);
    EXPECT_EQ(m.FirstFrame.VersionID, 1);
    EXPECT_EQ(m.FirstFrame.ModeID, 4);
  }
}

// File operations of opening `path` once, as Load does, and of the two tag
// readers on that open file, counted by the file layer's test seam.
int TagReaderOperations(const std::string& path) {
  fault::Arm(0);
  File f;
  const int64_t size = f.Open(path, OpenMode::Read) ? f.Size() : -1;
  TID3v2 v2;
  TID3v1 v1;
  v2.Load(f, size);
  v1.Load(f, size);
  const int count = fault::Count();
  fault::Disarm();
  return count;
}

// Number of file operations that Load spends on its own, besides opening the
// file and the tag readers: one read per window.
int OwnOperations(const std::string& path) {
  const int tags = TagReaderOperations(path);
  fault::Arm(0);
  TMPEGaudio m;
  m.Load(path);
  const int all = fault::Count();
  fault::Disarm();
  return all - tags;
}

TEST(MpegLoad, ReadsAtMostThreeWindows) {
  struct Case {
    const char* name;
    std::string content;
    int operations;
  } cases[] = {
      {"XingInFirstWindow", FrameWith(kCbr128, 36, XingBlock(30, 12510, 0, "")) + Frames(kCbr128, 29), 1},
      {"FirstAndTail", Frames(kCbr128, 30), 2},
      {"FirstMiddleAndTail", std::string(10000, '\0') + Frames(kCbr128, 30), 3},
      {"FirstAndMiddleNothingFound", std::string(100000, '\0'), 2},
      {"ShortFirstRead", std::string(3000, '\0'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("a.mp3");
    WriteAll(path, c.content);
    EXPECT_EQ(OwnOperations(path), c.operations);
  }
}

TEST(MpegLoad, FailingFileOperationsKeepOnlyWhatWasFound) {
  const std::string files[] = {
      Id3v2Tag(500) + PutBeforeEnd(Frames(kCbr128, 30), 8, "LAME3.93") + Id3v1Tag(),
      std::string(10000, '\0') + Frames(kCbr128, 30),
      FrameWith(kCbr128, 36, XingBlock(30, 12510, 0, "LAME3.90")) + Frames(kCbr128, 29),
  };
  for (const std::string& content : files) {
    TempDir dir;
    const std::string path = dir.File("a.mp3");
    WriteAll(path, content);
    TMPEGaudio clean;
    ASSERT_TRUE(clean.Load(path));
    ASSERT_TRUE(clean.FirstFrame.Found);
    const int tags = TagReaderOperations(path);
    const int own = OwnOperations(path);
    ASSERT_GE(own, 1);
    for (int k = 1;; ++k) {
      SCOPED_TRACE("failing operation " + std::to_string(k));
      fault::Arm(k);
      TMPEGaudio m;
      const bool result = m.Load(path);
      const bool fired = fault::Fired();
      fault::Disarm();
      if (!fired) {
        EXPECT_TRUE(result);
        EXPECT_EQ(k, tags + own + 1);
        break;
      }
      // A tag reader may pass over a failure inside its frames; a failure
      // of Load's own reading always shows in the result.
      if (k > tags) {
        EXPECT_FALSE(result);
      }
      if (m.FirstFrame.Found) {
        EXPECT_EQ(m.FirstFrame.Position, clean.FirstFrame.Position);
        EXPECT_EQ(m.FirstFrame.Data, clean.FirstFrame.Data);
        EXPECT_EQ(m.FileSize, clean.FileSize);
        EXPECT_EQ(m.VBR.Found, clean.VBR.Found);
        if (result) {
          EXPECT_EQ(m.TailVendorID, clean.TailVendorID);
        } else {
          EXPECT_TRUE(m.TailVendorID.empty());
        }
      } else {
        EXPECT_FALSE(result);
        EXPECT_EQ(m.FileSize, 0);
        EXPECT_EQ(m.FirstFrame.VersionID, 1);
        EXPECT_FALSE(m.ID3v2.Present);
        EXPECT_FALSE(m.ID3v1.Present);
      }
    }
  }
}

// The tag readers and the analysis share one open file: one open, one size,
// and one read for each range (the ID3v2 header, the frames of a tag of
// short frames, the ID3v1 block, the first and the tail window).
TEST(MpegLoad, OpensTheFileOnce) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  Bytes frames;
  frames.frame("TIT2", Bytes().u8(0).ascii("Title"))
      .frame("TPE1", Bytes().u8(0).ascii("Artist"))
      .frame("TALB", Bytes().u8(0).ascii("Album"))
      .frame("TRCK", Bytes().u8(0).ascii("7"))
      .zeros(400);
  const std::string tag =
      Bytes().id3v2Header(3, 0, 0, static_cast<uint32_t>(frames.str().size())).append(frames).str();
  WriteAll(path, tag + PutBeforeEnd(Frames(kCbr128, 30), 8, "LAME3.93") + Id3v1Tag());
  fault::Arm(0);
  TMPEGaudio m;
  const bool result = m.Load(path);
  const int opens = fault::Opens();
  const int operations = fault::Count();
  fault::Disarm();
  ASSERT_TRUE(result);
  ASSERT_TRUE(m.FirstFrame.Found);
  EXPECT_EQ(m.ID3v2.Title, "Title");
  EXPECT_EQ(m.ID3v2.Album, "Album");
  EXPECT_EQ(m.ID3v2.Track, 7);
  EXPECT_TRUE(m.ID3v1.Present);
  EXPECT_EQ(m.TailVendorID, "LAME3.93");
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(operations, 7);

  // A file that does not open leaves everything reset.
  fault::Arm(1);
  TMPEGaudio failed;
  EXPECT_FALSE(failed.Load(path));
  EXPECT_TRUE(fault::Fired());
  EXPECT_EQ(fault::Opens(), 1);
  fault::Disarm();
  EXPECT_FALSE(failed.FirstFrame.Found);
  EXPECT_FALSE(failed.ID3v2.Present);
  EXPECT_EQ(failed.FileSize, 0);
}


// ---------------------------------------------------------------------------
// What the programs show: play time in whole seconds, the information lines.

// The duration Load finds for a file.
double LoadedDuration(const std::string& content) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteAll(path, content);
  TMPEGaudio m;
  m.Load(path);
  return m.Duration();
}

TEST(WholeSeconds, TruncatesTowardZeroAndKeepsTheLow32Bits) {
  // A 128-byte file that is all ID3v1 tag, with two frames of 24 bytes
  // (MPEG 2 Layer III, 8 kbit/s, 24000 Hz) in its title: the audio before
  // the tag is 3 bytes short of where the first frame begins.
  const Hdr tiny{.version = 2, .bitrate = 1, .rate = 1};
  std::string crafted = Id3v1Tag();
  crafted.replace(3, 4, tiny.Str());
  crafted.replace(3 + 24, 4, tiny.Str());
  const double crafted_duration = LoadedDuration(crafted);
  ASSERT_DOUBLE_EQ(crafted_duration, -3.0 / 1000);

  struct Case {
    const char* name;
    double duration;
    uint32_t seconds;
  } cases[] = {
      {"Zero", 0.0, 0},
      {"BelowOne", 0.999, 0},
      {"Fraction", 250.9, 250},
      {"JustBelowWhole", 260.99999999, 260},
      {"Whole", 261.0, 261},
      {"Above32Bits", 4294967296.0 + 7.9, 7},
      {"Above64Bits", std::ldexp(1.0, 70) + std::ldexp(3.0, 18), 3u << 18},
      // No play time at all.
      {"SmallNegative", -0.5, 0},
      {"Negative", -5.5, 0},
      {"CraftedShortFile", crafted_duration, 0},
      {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0},
      {"Infinite", std::numeric_limits<double>::infinity(), 0},
      {"MinusInfinite", -std::numeric_limits<double>::infinity(), 0},
      {"Huge", 1e30, 0},  // a multiple of 2^47
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WholeSeconds(c.duration), c.seconds);
  }
}

// A TMPEGaudio as Load leaves it for a first frame with header `h`.
TMPEGaudio WithFrame(const Hdr& h, int64_t file_size) {
  TMPEGaudio m;
  DecodeHeader(U8(h.Str()), m.FirstFrame);
  m.FirstFrame.Found = true;
  m.FirstFrame.Size = static_cast<uint16_t>(h.Length());
  m.FileSize = file_size;
  return m;
}

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz, joint stereo, original and CRC.
const Hdr kJointCrc{.crc = true, .mode = 1, .original = true};

TMPEGaudio WithXing(TMPEGaudio m, const std::string& vendor, uint8_t scale = 57) {
  m.VBR.Found = true;
  m.VBR.ID = {'X', 'i', 'n', 'g'};
  m.VBR.Frames = 10000;
  m.VBR.Bytes = 3000000;  // 300 bytes a frame at 44100 Hz: 92 kbit/s
  m.VBR.Scale = scale;
  m.VBR.VendorID = vendor;
  return m;
}

TEST(MpegInfoLines, TheEditorsLines) {
  struct Case {
    const char* name;
    TMPEGaudio mpeg;
    std::vector<std::string> lines;
  } cases[] = {
      {"NothingFound", TMPEGaudio(),
       {"Size: 0 bytes", "Length: unknown", "MPEG ? Layer ?", "Bitrate: 0 kbps", "0Hz Unknown",
        "CRC: False", "Copyrighted: False", "Original: False", "Encoder: Unknown",
        "Emphasis: Unknown"}},
      // 4,000,000 / (128 * 125) = 250
      {"ConstantBitRate", WithFrame(kJointCrc, 4000000),
       {"Size: 4000000 bytes", "Length: 250 seconds", "MPEG 1 Layer III", "Bitrate: 128 kbps",
        "44100Hz Joint Stereo", "CRC: True", "Copyrighted: False", "Original: True",
        "Encoder: LAME", "Emphasis: None"}},
      {"LengthDropsTheRemainder", WithFrame(kJointCrc, 4015999),
       {"Size: 4015999 bytes", "Length: 250 seconds", "MPEG 1 Layer III", "Bitrate: 128 kbps",
        "44100Hz Joint Stereo", "CRC: True", "Copyrighted: False", "Original: True",
        "Encoder: LAME", "Emphasis: None"}},
      // 4,000,000 / (92 * 125) = 347.8
      {"XingHeader", WithXing(WithFrame(kJointCrc, 4000000), "LAME3.90"),
       {"Size: 4000000 bytes", "Length: 347 seconds", "MPEG 1 Layer III",
        "Bitrate: 92 kbps (VBR)", "44100Hz Joint Stereo", "CRC: True", "Copyrighted: False",
        "Original: True", "Encoder: LAME 3.90", "Emphasis: None", "VBR information:",
        "  VBR ID: Xing", "  VBR number of frames: 10000", "  VBR total bytes: 3000000",
        "  VBR scale: 57", "  VBR vendor ID: LAME3.90"}},
      // 3,000,417 / (92 * 125) = 260.9
      {"XingHeaderCopyrightedWithoutCrc",
       WithXing(WithFrame(Hdr{.mode = 1, .copyright = true, .original = true}, 3000417),
                "LAME3.90", 200),
       {"Size: 3000417 bytes", "Length: 260 seconds", "MPEG 1 Layer III", "Bitrate: 92 kbps (VBR)",
        "44100Hz Joint Stereo", "CRC: False", "Copyrighted: True", "Original: True",
        "Encoder: LAME 3.90", "Emphasis: None", "VBR information:", "  VBR ID: Xing",
        "  VBR number of frames: 10000", "  VBR total bytes: 3000000", "  VBR scale: 200",
        "  VBR vendor ID: LAME3.90"}},
      // The texts of the file stand in the lines byte for byte.
      {"VendorIdWithZeroBytes",
       WithXing(WithFrame(kJointCrc, 4000000), std::string("LAME\0\0\0\0", 8)),
       {"Size: 4000000 bytes", "Length: 347 seconds", "MPEG 1 Layer III",
        "Bitrate: 92 kbps (VBR)", "44100Hz Joint Stereo", "CRC: True", "Copyrighted: False",
        "Original: True", "Encoder: LAME", "Emphasis: None", "VBR information:",
        "  VBR ID: Xing", "  VBR number of frames: 10000", "  VBR total bytes: 3000000",
        "  VBR scale: 57", std::string("  VBR vendor ID: LAME\0\0\0\0", 25)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MpegInfoLines(c.mpeg), c.lines);
  }
}

}  // namespace
}  // namespace lirobox
