// Encoder identification: from the VBR header's signature, or guessed from
// the first frame's header bits and the signature near the end of the file.
#include <gtest/gtest.h>

#include <string>

#include "metadata/mpeg_audio.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WriteAll;

// Header bytes 1 to 3 of an MPEG 1 Layer III frame at 44100 Hz:
//   byte 1 = 1111 1LLP (L layer bits, P protection bit, 0 = CRC)
//   byte 2 = BBBB 0000 (B bit-rate index)
//   byte 3 = MM00 CO00 (M mode, C copyright, O original)
struct Bits {
  // The raw layer bits, not the layer number: 1 is Layer III and 2 is Layer II.
  unsigned layer = 1;
  // True clears the protection bit, since a 0 there means a CRC follows the header.
  bool crc = false;
  unsigned bitrate = 9;  // 128 kbit/s in Layer III, 160 in Layer II
  // 0 is stereo, 1 joint stereo, 2 dual channel.
  unsigned mode = 0;
  bool copyright = false;
  bool original = false;
};

// Packs the bits into a real header and lets DecodeHeader fill the frame, so the guesses run on
// decoded fields. With the defaults the bytes are FF FB 90 00; with crc, bitrate 11, mode 1 and
// original they are FF FA B0 44.
FrameData FoundFrame(const Bits& b, bool leading_zeros = false) {
  const std::string header = Bytes()
                                 .u8({0xFF, 0xF8u | (b.layer << 1) | (b.crc ? 0u : 1u), b.bitrate << 4,
                                      (b.mode << 6) | (b.copyright ? 8u : 0u) | (b.original ? 4u : 0u)})
                                 .str();
  FrameData f;
  DecodeHeader(reinterpret_cast<const uint8_t*>(header.data()), f);
  // Set after decoding, so that both flags hold what the test asks for whatever DecodeHeader
  // writes.
  f.Found = true;
  f.LeadingZeros = leading_zeros;
  return f;
}

// Copies exactly four characters without the terminator, so the text must have at least four.
std::array<char, 4> Id(const char* text) { return {text[0], text[1], text[2], text[3]}; }

TEST(EncoderId, NamesTable) {
  const char* expected[8] = {"Unknown", "Xing", "FhG", "LAME", "Blade", "GoGo", "Shine", "QDesign"};
  // The index is the encoder id that the tests below expect, for example 3 for LAME and 5 for
  // GoGo.
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(EncoderNames[i], expected[i]) << i;
}

// A version is shown only when a digit, a dot and two digits follow "LAME": "LAME3.90" gives "LAME
// 3.90", while "LAME3.9a", "LAME3,90" and the short "LAME3.9" give plain "LAME". The signature is
// matched with its case, so "lame3.90" under a Xing header stays Xing.
TEST(EncoderId, FromTheVbrHeader) {
  struct Case {
    const char* name;
    const char* id;
    // A std::string rather than a char pointer, so that a signature can hold zero bytes.
    std::string vendor;
    int encoder_id;
    const char* text;
  } cases[] = {
      {"XingLameWithVersion", "Xing", "LAME3.90", 3, "LAME 3.90"},
      {"XingLameWithLetter", "Xing", "LAME3.9a", 3, "LAME"},
      {"XingLameWithZeroBytes", "Xing", std::string("LAME\0\0\0\0", 8), 3, "LAME"},
      {"XingLameComma", "Xing", "LAME3,90", 3, "LAME"},
      {"XingLameLetterFirst", "Xing", "LAMEv.90", 3, "LAME"},
      {"XingLameShortSignature", "Xing", "LAME3.9", 3, "LAME"},
      {"XingLameOnly", "Xing", "LAME", 3, "LAME"},
      {"XingLame3100", "Xing", "LAME3.10", 3, "LAME 3.10"},
      {"XingGogo", "Xing", "GOGO1.23", 5, "GoGo"},
      {"XingMpge", "Xing", "MPGE1.00", 5, "GoGo"},
      {"XingZeroBytes", "Xing", std::string(8, '\0'), 1, "Xing"},
      {"XingLowerCaseLame", "Xing", "lame3.90", 1, "Xing"},
      {"XingOtherSignature", "Xing", "Lavc58.1", 1, "Xing"},
      {"XingNoSignature", "Xing", "", 1, "Xing"},
      {"Vbri", "VBRI", "", 2, "FhG"},
      // The header kind VBRI decides over any signature.
      {"VbriWithLameSignature", "VBRI", "LAME3.90", 2, "FhG"},
      // A kind that is neither (only reachable by setting the fields).
      {"OtherKindWithLame", "Abcd", "LAME3.99", 3, "LAME 3.99"},
      {"OtherKindWithMpge", "Abcd", "MPGE", 5, "GoGo"},
      {"OtherKindAlone", "Abcd", "", 0, "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMPEGaudio m;
    // A found frame is needed, or the id would be 0 whatever the VBR fields say.
    m.FirstFrame = FoundFrame(Bits{});
    m.VBR.Found = true;
    m.VBR.ID = Id(c.id);
    m.VBR.VendorID = c.vendor;
    EXPECT_EQ(VBREncoderID(m), c.encoder_id);
    EXPECT_EQ(m.EncoderID(), c.encoder_id);
    EXPECT_EQ(m.Encoder(), c.text);
  }
}

TEST(EncoderId, InfoHeaderIsGuessedAsWithoutVbrHeader) {
  // An Info header marks a constant-rate file: its encoder is guessed from
  // the frame's bits and the signature at the end, as without a header.
  for (const char* vendor : {"LAME3.99", "Lavc59.3", ""}) {
    SCOPED_TRACE(vendor);
    TMPEGaudio m;
    m.FirstFrame = FoundFrame(Bits{});
    m.VBR.Found = true;
    m.VBR.ID = Id("Info");
    m.VBR.VendorID = vendor;
    // The tail is still empty here, so the header bits alone decide; "LAME3.99" in the VBR header
    // must not count.
    EXPECT_EQ(m.EncoderID(), CBREncoderID(m));
    m.TailVendorID = "LAME3.10";
    EXPECT_EQ(m.EncoderID(), 3);
    EXPECT_EQ(m.Encoder(), "LAME 3.10");
  }
}

TEST(EncoderId, GuessedWithoutVbrHeader) {
  struct Case {
    const char* name;
    Bits bits;
    bool leading_zeros;
    std::string tail;
    int encoder_id;
    const char* text;
  } cases[] = {
      {"Blade", Bits{}, false, "", 4, "Blade"},
      {"BladeAt160k", Bits{.bitrate = 10}, false, "", 4, "Blade"},
      {"FhGAt192kStereo", Bits{.bitrate = 11}, false, "", 2, "FhG"},
      {"BladeNeedsStereo", Bits{.mode = 1}, false, "", 2, "FhG"},
      {"LameOriginalAndCrc", Bits{.crc = true, .bitrate = 11, .mode = 1, .original = true}, false, "", 3, "LAME"},
      {"XingLeadingZeros", Bits{.bitrate = 11, .mode = 1, .original = true}, true, "", 1, "Xing"},
      {"LeadingZerosNeedOriginal", Bits{.bitrate = 11, .mode = 1}, true, "", 2, "FhG"},
      {"XingCopyrightAndOriginal", Bits{.bitrate = 11, .mode = 1, .copyright = true, .original = true}, false, "",
       1, "Xing"},
      {"CopyrightAndOriginalWithCrc", Bits{.crc = true, .bitrate = 11, .mode = 1, .copyright = true,
                                           .original = true},
       false, "", 3, "LAME"},
      {"XingOverBlade", Bits{.copyright = true, .original = true}, false, "", 1, "Xing"},
      {"FhG", Bits{.bitrate = 11, .mode = 1}, false, "", 2, "FhG"},
      {"QDesignLayer2", Bits{.layer = 2, .bitrate = 10}, false, "", 7, "QDesign"},
      {"QDesignOverLame", Bits{.layer = 2, .crc = true, .original = true}, false, "", 7, "QDesign"},
      {"ShineDualChannelCrc", Bits{.crc = true, .mode = 2}, false, "", 6, "Shine"},
      {"ShineOverQDesign", Bits{.layer = 2, .crc = true, .mode = 2}, false, "", 6, "Shine"},
      {"DualChannelNeedsCrc", Bits{.mode = 2}, false, "", 2, "FhG"},
      {"TailLameWithVersion", Bits{.layer = 2, .crc = true, .mode = 2}, false, "LAME3.93", 3, "LAME 3.93"},
      {"TailLameWithoutVersion", Bits{}, false, "LAME    ", 3, "LAME"},
      {"TailGogo", Bits{.crc = true, .bitrate = 11, .mode = 1, .original = true}, false, "GOGO", 5, "GoGo"},
      {"TailLowerCase", Bits{}, false, "lame3.93", 4, "Blade"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMPEGaudio m;
    m.FirstFrame = FoundFrame(c.bits, c.leading_zeros);
    m.TailVendorID = c.tail;
    EXPECT_EQ(CBREncoderID(m), c.encoder_id);
    // The VBR header is left unset, so the member must arrive at the same guess as the free
    // function.
    EXPECT_EQ(m.EncoderID(), c.encoder_id);
    EXPECT_EQ(m.Encoder(), c.text);
  }
}

// Both signatures are filled in and would name an encoder, yet without a found first frame neither
// is used.
TEST(EncoderId, NoFrameIsUnknown) {
  TMPEGaudio m;
  m.VBR.Found = true;
  m.VBR.ID = Id("Xing");
  m.VBR.VendorID = "LAME3.90";
  m.TailVendorID = "GOGO";
  EXPECT_EQ(m.EncoderID(), 0);
  EXPECT_EQ(m.Encoder(), "Unknown");
}

TEST(EncoderId, TailSignatureWinsForTheVersionText) {
  // Load never fills both, but when both are set the tail one is shown.
  TMPEGaudio m;
  m.FirstFrame = FoundFrame(Bits{});
  m.VBR.Found = true;
  m.VBR.ID = Id("Xing");
  m.VBR.VendorID = "LAME3.90";
  m.TailVendorID = "LAME3.99";
  EXPECT_EQ(m.Encoder(), "LAME 3.99");
  m.TailVendorID = "GOGO";
  // The id still comes from the VBR header and stays LAME, but the version is looked for in the
  // tail text, so 3.90 is not shown either.
  EXPECT_EQ(m.Encoder(), "LAME") << "the tail text has no version";
}

TEST(EncoderId, FromLoadedFiles) {
  // MPEG 1 Layer III, 128 kbit/s, 44100 Hz, stereo: 417-byte frames.
  const std::string header("\xFF\xFB\x90\x00", 4);
  // 144 * 128000 / 44100 rounds down to 417 bytes. The filler 0x33 holds no 0xFF, so no false
  // frame header can turn up inside a frame.
  auto frames = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += Bytes(header).padTo(417, 0x33).str();
    return out;
  };
  // Four header bytes and 32 of side information put the id at offset 36. The flags 0xF announce
  // all four fields: 30 frames, 12510 bytes (30 * 417), the 100-byte table and the quality. The
  // signature follows at offset 156, in a field of 8 bytes.
  auto xing_frame = [&](const std::string& id, const std::string& vendor) {
    return Bytes(header).zeros(32).ascii(id).be32(0xF).be32(30).be32(12510).zeros(100).be32(80)
        .field(vendor, 8).padTo(417).str();
  };
  // The id is at offset 36 here too, but the byte count comes before the frame count, the reverse
  // of the Xing layout.
  auto vbri_frame = [&]() {
    return Bytes(header).zeros(32).ascii("VBRI").be16(1).be16(0).be16(80).be32(12510).be32(30).padTo(417).str();
  };
  // Overwrites in place, so the file keeps its size as long as the text fits in 50 bytes. For 30
  // frames the text starts at 12510 - 50 = 12460, inside the last frame. The content is taken by
  // value, so the caller's string is not changed.
  auto with_tail = [&](std::string content, const std::string& text) {
    content.replace(content.size() - 50, text.size(), text);
    return content;
  };
  struct Case {
    const char* name;
    std::string content;
    const char* text;
  } cases[] = {
      {"XingLame", xing_frame("Xing", "LAME3.90") + frames(29), "LAME 3.90"},
      {"XingGogo", xing_frame("Xing", "GOGO") + frames(29), "GoGo"},
      {"XingPlain", xing_frame("Xing", "") + frames(29), "Xing"},
      {"Vbri", vbri_frame() + frames(29), "FhG"},
      {"CbrBlade", frames(30), "Blade"},
      {"CbrTailLame", with_tail(frames(30), "LAME3.93"), "LAME 3.93"},
      {"CbrTailGogo", with_tail(frames(30), "GOGO"), "GoGo"},
      {"NoFrame", std::string(5000, '\0'), "Unknown"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".mp3");
    WriteAll(path, c.content);
    TMPEGaudio m;
    // Load returns true for the 5000 zero bytes as well; that no frame was found shows only in the
    // text "Unknown".
    ASSERT_TRUE(m.Load(path));
    EXPECT_EQ(m.Encoder(), c.text);
  }
}

}  // namespace
}  // namespace lirobox
