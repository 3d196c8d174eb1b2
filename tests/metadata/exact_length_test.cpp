// The exact length: frames counted by walking the frame headers, on byte
// fixtures (every rule of the walk) and on VBR files without a VBR header
// made by lame, compared with ffprobe's packet count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "metadata/exact_length.h"
#include "metadata/mpeg_audio.h"
#include "tests/support/bytes.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WriteAll;

// Frame headers: MPEG 1 Layer III 44,100 Hz stereo at 128 kbit/s (417 bytes),
// the same with the padding bit (418), and at 320 kbit/s (1,044).
constexpr unsigned kL3_128[4] = {0xFF, 0xFB, 0x90, 0x00};
constexpr unsigned kL3_128Pad[4] = {0xFF, 0xFB, 0x92, 0x00};
constexpr unsigned kL3_320[4] = {0xFF, 0xFB, 0xE0, 0x00};

// One whole frame: the header, then `body` bytes of 0x11 to its frame size
// (or only `keep` bytes of it when keep >= 0: a cut-off frame).
Bytes Frame(const unsigned (&h)[4], int keep = -1) {
  const uint8_t header[4] = {static_cast<uint8_t>(h[0]), static_cast<uint8_t>(h[1]),
                             static_cast<uint8_t>(h[2]), static_cast<uint8_t>(h[3])};
  FrameData frame;
  DecodeHeader(header, frame);
  const int size = FrameSize(frame);
  Bytes b;
  b.u8({h[0], h[1], h[2], h[3]}).fill((keep >= 0 ? keep : size) - 4, 0x11);
  return b;
}

Bytes Frames(const unsigned (&h)[4], int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.append(Frame(h));
  return b;
}

// A first frame with a VBR header of the given id: "Xing" and "Info" 36
// bytes in (after MPEG 1 stereo side information), "VBRI" 36 bytes in.
Bytes VbrHeaderFrame(const char* id) {
  Bytes b;
  b.u8({kL3_128[0], kL3_128[1], kL3_128[2], kL3_128[3]}).zeros(32).ascii(id).be32(0x0F);
  b.be32(20).be32(20 * 417);
  return b.padTo(417, 0);
}

Bytes Id3v1Block(const Bytes& title) {
  Bytes b;
  b.ascii("TAG").append(title).padTo(128, 0x20);
  return b;
}

ExactLength CountFile(const std::string& path, TMPEGaudio& mpeg) {
  mpeg.Load(path);
  return CountFrames(path, mpeg);
}

struct WalkCase {
  const char* name;
  Bytes file;
  int64_t frames;
  int samples_per_frame;
  int sample_rate;
};

TEST(ExactLength, WalksTheFrameHeaders) {
  const Bytes cbr = Frames(kL3_128, 20);
  const std::vector<WalkCase> cases = {
      {"Cbr", cbr, 20, 1152, 44100},
      {"AfterAnId3v2Tag", Bytes().id3v2Header(3, 0, 0, 100).zeros(100).append(cbr), 20, 1152,
       44100},
      {"XingFrameNotCounted", Bytes().append(VbrHeaderFrame("Xing")).append(cbr), 20, 1152, 44100},
      {"InfoFrameNotCounted", Bytes().append(VbrHeaderFrame("Info")).append(cbr), 20, 1152, 44100},
      {"VbriFrameNotCounted", Bytes().append(VbrHeaderFrame("VBRI")).append(cbr), 20, 1152, 44100},
      // Every other frame one byte longer.
      {"PaddingBit",
       Bytes().append(Frames(kL3_128, 2)).append(Frame(kL3_128Pad)).append(Frame(kL3_128))
           .append(Frame(kL3_128Pad)).append(Frames(kL3_128, 15)),
       20, 1152, 44100},
      // Frames of different bit rates, as in a VBR file without a VBR header.
      {"BitRatesChange",
       Bytes().append(Frames(kL3_128, 10)).append(Frames(kL3_320, 5)).append(Frames(kL3_128, 5)),
       20, 1152, 44100},
      {"GarbageEndsTheAudio", Bytes().append(cbr).fill(3000, 0x55).append(Frames(kL3_128, 3)), 20,
       1152, 44100},
      {"FreeFormatFrameEndsTheAudio",
       Bytes().append(cbr).u8({0xFF, 0xFB, 0x00, 0x00}).fill(413, 0x11).append(Frames(kL3_128, 3)),
       20, 1152, 44100},
      // A frame of another sampling rate (48,000 Hz) is not the same stream.
      {"OtherSampleRateEndsTheAudio",
       Bytes().append(cbr).u8({0xFF, 0xFB, 0x94, 0x00}).fill(380, 0x11).append(Frames(kL3_128, 3)),
       20, 1152, 44100},
      {"ApeTagEndsTheAudio",
       Bytes().append(cbr).ascii("APETAGEX").le32(2000).le32(32).le32(0).le32(0).zeros(8)
           .append(Frames(kL3_128, 3)),
       20, 1152, 44100},
      {"Id3v1NotAudio", Bytes().append(cbr).append(Id3v1Block(Bytes("Title"))), 20, 1152, 44100},
      // The last frame is three bytes short, so the next header would begin
      // in the ID3v1 title, where there is one: it is not audio.
      {"FrameHeaderInsideId3v1",
       Bytes().append(Frames(kL3_128, 19)).append(Frame(kL3_128, 414))
           .append(Id3v1Block(Bytes().u8({0xFF, 0xFB, 0x90, 0x00}))),
       20, 1152, 44100},
      // A last frame cut off after its header is counted, as ffprobe counts it.
      {"CutOffLastFrameCounted", Bytes().append(cbr).append(Frame(kL3_128, 100)), 21, 1152, 44100},
      {"HeaderCutOffNotCounted", Bytes().append(cbr).u8({0xFF, 0xFB, 0x90}), 20, 1152, 44100},
      // MPEG 2 Layer III, 22,050 Hz, 64 kbit/s: 208 bytes, 576 samples.
      {"Mpeg2Layer3", Frames({0xFF, 0xF3, 0x80, 0x00}, 30), 30, 576, 22050},
      // MPEG 2.5 Layer III, 11,025 Hz, 64 kbit/s: 417 bytes, 576 samples.
      {"Mpeg25Layer3", Frames({0xFF, 0xE3, 0x80, 0x00}, 20), 20, 576, 11025},
      // MPEG 1 Layer II, 44,100 Hz, 160 kbit/s: 522 bytes, 1,152 samples.
      {"Mpeg1Layer2", Frames({0xFF, 0xFD, 0x90, 0x00}, 20), 20, 1152, 44100},
      // MPEG 1 Layer I, 44,100 Hz, 288 kbit/s: 313 bytes, 384 samples.
      {"Mpeg1Layer1", Frames({0xFF, 0xFF, 0x90, 0x00}, 30), 30, 384, 44100},
      // MPEG 2 Layer I, 24,000 Hz, 144 kbit/s: 288 bytes, 384 samples.
      {"Mpeg2Layer1", Frames({0xFF, 0xF7, 0x94, 0x00}, 30), 30, 384, 24000},
  };
  TempDir dir;
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".mp3");
    WriteAll(path, c.file);
    TMPEGaudio mpeg;
    const ExactLength exact = CountFile(path, mpeg);
    ASSERT_TRUE(exact.Counted);
    EXPECT_EQ(exact.Frames, c.frames);
    EXPECT_DOUBLE_EQ(exact.Seconds, static_cast<double>(c.frames) * c.samples_per_frame / c.sample_rate);
  }
}

TEST(ExactLength, NothingToCount) {
  TempDir dir;
  const std::string no_frames = dir.File("noise.mp3");
  WriteAll(no_frames, Bytes().fill(9000, 0x55));
  TMPEGaudio mpeg;
  EXPECT_FALSE(CountFile(no_frames, mpeg).Counted);
  // A first frame but a file that is gone by the time it is counted.
  const std::string gone = dir.File("gone.mp3");
  WriteAll(gone, Frames(kL3_128, 20));
  ASSERT_TRUE(mpeg.Load(gone));
  std::remove(gone.c_str());
  EXPECT_FALSE(CountFrames(gone, mpeg).Counted);
}

#ifndef _WIN32

using testing::HaveTool;
using testing::RunCapture;
using testing::RunShell;
using testing::ShellQuote;

// VBR and ABR files without a Xing/Info frame (lame -t), at MPEG 1, 2 and 2.5
// sampling rates: ffprobe counts their frames; TMPEGaudio's duration, which
// takes the first frame's bit rate for all of them, is far off.
TEST(ExactLengthInterop, MatchesFfprobeOnVbrFilesWithoutVbrHeader) {
  if (!HaveTool("lame") || !HaveTool("ffmpeg") || !HaveTool("ffprobe")) {
    GTEST_SKIP() << "lame, ffmpeg or ffprobe not available";
  }
  TempDir dir;
  const std::string wav = dir.File("tone.wav");
  // A tone over noise whose loudness swells and fades: the bit rate varies.
  ASSERT_EQ(RunShell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=40 -f lavfi -i "
                     "anoisesrc=d=40:a=0.3 -filter_complex "
                     "'[0][1]amix=inputs=2,aeval=val(0)*(1+sin(t/2)):c=same' -ac 2 -ar 44100 " +
                     ShellQuote(wav)),
            0);
  struct Encoding {
    const char* name;
    const char* options;
  };
  const Encoding encodings[] = {
      {"V2", "-V 2 -t"},
      {"V6", "-V 6 -t"},
      {"Abr128", "--abr 128 -t"},
      {"Mpeg2V4", "-V 4 -t --resample 22.05"},
      {"Mpeg2Abr", "--abr 48 -t --resample 16"},
      {"Mpeg25V5", "-V 5 -t --resample 11.025"},
  };
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.name);
    const std::string mp3 = dir.File(std::string(e.name) + ".mp3");
    ASSERT_EQ(RunShell(std::string("lame --quiet ") + e.options + " " + ShellQuote(wav) + " " +
                       ShellQuote(mp3)),
              0);
    std::string out;
    ASSERT_TRUE(RunCapture("ffprobe -v error -count_packets -select_streams a:0 -show_entries "
                           "stream=nb_read_packets -of csv=p=0 " + ShellQuote(mp3), out));
    const long long packets = std::atoll(out.c_str());
    ASSERT_GT(packets, 0);

    TMPEGaudio mpeg;
    const ExactLength exact = CountFile(mp3, mpeg);
    ASSERT_TRUE(exact.Counted);
    ASSERT_FALSE(mpeg.VBR.Found);
    EXPECT_LE(std::llabs(exact.Frames - packets), 1);
    EXPECT_NEAR(exact.Seconds, 40.0, 0.2);  // with the encoder's delay and padding
    // What the exact length is for: the first frame's bit rate is not the
    // file's.
    EXPECT_GT(std::fabs(mpeg.Duration() - exact.Seconds), 1.0) << mpeg.Duration();
  }
}

#endif

}  // namespace
}  // namespace lirobox
