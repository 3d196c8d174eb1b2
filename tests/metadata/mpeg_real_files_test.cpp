// MPEG audio analysis of files made by real encoders (lame, twolame, ffmpeg)
// at test time, compared with what ffprobe and mutagen say about them.
// Native only: the encoders and the oracles are Linux programs. A test whose
// tools are missing is skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "metadata/mpeg_audio.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

#ifndef _WIN32

using testing::Bytes;
using testing::TempDir;
using testing::WriteAll;

// Standard output of a shell command; false when it does not exit with 0.
bool RunCommand(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  const int status = ::pclose(pipe);
  if (out) *out = text;
  return status == 0;
}

bool HaveTool(const std::string& name) { return RunCommand("command -v '" + name + "' >/dev/null 2>&1"); }

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// A Python interpreter with mutagen, or empty. Distributions put mutagen
// into the system interpreter, which may not be the first on PATH.
std::string MutagenPython() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (RunCommand(std::string(python) + " -c 'import mutagen.mp3' >/dev/null 2>&1")) return python;
  }
  return {};
}

// "key=value" lines into a map.
std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return out;
}

// A 16-bit PCM WAV file with a sine tone in each channel.
std::string Wav(int channels, int rate, double seconds) {
  const int frames = static_cast<int>(rate * seconds);
  const uint32_t data_size = static_cast<uint32_t>(frames * channels * 2);
  Bytes b;
  b.ascii("RIFF").le32(36 + data_size).ascii("WAVE");
  b.ascii("fmt ").le32(16).le16(1).le16(static_cast<uint32_t>(channels)).le32(static_cast<uint32_t>(rate));
  b.le32(static_cast<uint32_t>(rate * channels * 2)).le16(static_cast<uint32_t>(channels * 2)).le16(16);
  b.ascii("data").le32(data_size);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double f = 440.0 * (c + 1);
      const auto v = static_cast<int16_t>(8000 * std::sin(2 * 3.141592653589793 * f * i / rate));
      b.le16(static_cast<uint16_t>(v));
    }
  }
  return b.str();
}

struct Oracle {
  std::map<std::string, std::string> ffprobe;  // codec_name, sample_rate, channels, duration, nb_read_packets
  std::map<std::string, std::string> mutagen;  // version, layer, mode, sample_rate, length, bitrate
};

Oracle Ask(const std::string& path, const std::string& python) {
  Oracle o;
  std::string text;
  EXPECT_TRUE(RunCommand("ffprobe -v error -count_packets -select_streams a:0 -show_entries "
                  "stream=codec_name,sample_rate,channels,duration,nb_read_packets -of default=nw=1 " +
                      Quote(path),
                  &text));
  o.ffprobe = KeyValues(text);
  const std::string script =
      "import sys, mutagen.mp3 as m\n"
      "i = m.MP3(sys.argv[1]).info\n"
      "print('version=%s' % i.version)\n"
      "print('layer=%d' % i.layer)\n"
      "print('mode=%d' % i.mode)\n"
      "print('sample_rate=%d' % i.sample_rate)\n"
      "print('length=%.6f' % i.length)\n"
      "print('bitrate=%d' % i.bitrate)\n";
  EXPECT_TRUE(RunCommand(python + " -c \"" + script + "\" " + Quote(path), &text));
  o.mutagen = KeyValues(text);
  return o;
}

struct RealCase {
  const char* name;
  // Shell command; {in} and {out} are replaced by the quoted paths.
  std::string command;
  int channels;
  int rate;  // of the WAV input
  bool xing;
  int cbr_kbps;          // nominal bit rate of a constant-bit-rate file, else 0
  const char* encoder;   // expected Encoder() text, or nullptr to leave it
};

std::string Fill(std::string command, const std::string& in, const std::string& out) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{in}", Quote(in)}, {"{out}", Quote(out)}}) {
    for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
  }
  return command;
}

void CheckFile(const RealCase& c, const std::string& python) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  const std::string wav = dir.File("in.wav"), mp3 = dir.File("out.mp3");
  WriteAll(wav, Wav(c.channels, c.rate, 3.0));
  ASSERT_TRUE(RunCommand(Fill(c.command, wav, mp3) + " >/dev/null 2>&1")) << Fill(c.command, wav, mp3);
  const Oracle o = Ask(mp3, python);
  ASSERT_FALSE(o.ffprobe.empty());
  ASSERT_FALSE(o.mutagen.empty());

  TMPEGaudio m;
  ASSERT_TRUE(m.Load(mp3));
  ASSERT_TRUE(m.FirstFrame.Found);

  const std::map<std::string, std::string> versions = {{"1", "MPEG 1"}, {"2", "MPEG 2"}, {"2.5", "MPEG 2.5"}};
  const char* layers[] = {"Layer ?", "Layer I", "Layer II", "Layer III"};
  const char* modes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
  EXPECT_EQ(m.Version(), versions.at(o.mutagen.at("version")));
  EXPECT_EQ(m.Layer(), layers[std::stoi(o.mutagen.at("layer"))]);
  EXPECT_EQ(m.ChannelMode(), modes[std::stoi(o.mutagen.at("mode"))]);
  EXPECT_EQ(m.ChannelMode() == "Mono", o.ffprobe.at("channels") == "1");
  EXPECT_EQ(m.Layer() == "Layer II", o.ffprobe.at("codec_name") == "mp2");
  EXPECT_EQ(m.SampleRate(), std::stoi(o.ffprobe.at("sample_rate")));
  EXPECT_EQ(m.SampleRate(), std::stoi(o.mutagen.at("sample_rate")));

  // One frame's play time: the tolerance for encoder delay and padding.
  const double frame_seconds = FrameCoefficient(m.FirstFrame) * 8.0 / m.SampleRate();
  const double ffprobe_duration = std::stod(o.ffprobe.at("duration"));
  const double mutagen_length = std::stod(o.mutagen.at("length"));
  EXPECT_EQ(VariableBitRate(m.VBR), c.xing);
  if (m.VBR.Found) {
    // ffprobe counts the audio frames; the Xing header (or the Info header
    // lame writes into a constant-rate file) states the same number, and
    // both compute the play time from it.
    EXPECT_EQ(std::string(m.VBR.ID.data(), 4), c.xing ? "Xing" : "Info");
    EXPECT_EQ(m.VBR.Frames, std::stoi(o.ffprobe.at("nb_read_packets")));
    EXPECT_NEAR(m.Duration(), ffprobe_duration, 0.001);
    EXPECT_NEAR(m.Duration(), mutagen_length, 3 * frame_seconds);
    if (c.xing) {
      EXPECT_NEAR(m.BitRate(), std::stoi(o.mutagen.at("bitrate")) / 1000.0,
                  0.05 * std::stoi(o.mutagen.at("bitrate")) / 1000.0);
      EXPECT_TRUE(m.TailVendorID.empty());
    }
  } else {
    EXPECT_NEAR(m.Duration(), ffprobe_duration, 3 * frame_seconds);
    EXPECT_NEAR(m.Duration(), mutagen_length, 3 * frame_seconds);
  }
  if (c.cbr_kbps) {
    EXPECT_EQ(m.BitRate(), c.cbr_kbps);
    // mutagen takes the rate of a file with an "Info" header from its byte
    // count (127,999 bit/s for 128 kbit/s frames).
    EXPECT_EQ(m.BitRate(), std::lround(std::stoi(o.mutagen.at("bitrate")) / 1000.0));
  }
  if (c.encoder) {
    EXPECT_EQ(m.Encoder(), c.encoder);
  }
}

struct Tools {
  std::string python;
  bool ok = true;
  std::string missing;
};

Tools Need(std::initializer_list<const char*> tools) {
  Tools t;
  for (const char* tool : tools) {
    if (!HaveTool(tool)) {
      t.ok = false;
      t.missing += std::string(tool) + " ";
    }
  }
  t.python = MutagenPython();
  if (t.python.empty()) {
    t.ok = false;
    t.missing += "python3 with mutagen";
  }
  return t;
}

TEST(MpegRealFiles, Lame) {
  const Tools t = Need({"lame", "ffprobe"});
  if (!t.ok) GTEST_SKIP() << "missing: " << t.missing;
  // lame writes "LAME" and its version into the Xing frame and also into
  // the ancillary data of its frames, so files without Xing header carry
  // the signature near their end.
  const RealCase cases[] = {
      // A constant-bit-rate file carries an "Info" header, which is not
      // taken as a VBR header: the numbers come from the frame header.
      {"Cbr128Stereo", "lame --quiet -b 128 {in} {out}", 2, 44100, false, 128, nullptr},
      {"Vbr", "lame --quiet -V2 {in} {out}", 2, 44100, true, 0, nullptr},
      {"NoXingHeader", "lame --quiet -t -b 128 {in} {out}", 2, 44100, false, 128, nullptr},
      {"Mpeg2At22050", "lame --quiet -V2 --resample 22.05 {in} {out}", 2, 44100, true, 0, nullptr},
      {"Mpeg2NoXingHeader", "lame --quiet -t -b 64 --resample 22.05 {in} {out}", 2, 44100, false, 64, nullptr},
      {"Mpeg25At11025", "lame --quiet -V2 --resample 11.025 {in} {out}", 2, 44100, true, 0, nullptr},
      {"Mpeg25At8000Mono", "lame --quiet -b 16 -m m --resample 8 {in} {out}", 1, 44100, false, 16, nullptr},
      {"Mpeg1MonoVbr", "lame --quiet -V2 -m m {in} {out}", 1, 44100, true, 0, nullptr},
      {"Mpeg2MonoVbr", "lame --quiet -V5 -m m --resample 24 {in} {out}", 1, 44100, true, 0, nullptr},
      {"ForcedStereo", "lame --quiet -b 192 -m s {in} {out}", 2, 44100, false, 192, nullptr},
      {"Crc", "lame --quiet -p -t -b 160 {in} {out}", 2, 48000, false, 160, nullptr},
      // Tags written by lame: an ID3v2 tag before the audio, an ID3v1 tag
      // after it.
      {"WithId3v2Tag", "lame --quiet -V4 --id3v2-only --tt Title --ta Artist {in} {out}", 2, 44100, true, 0,
       nullptr},
      {"WithId3v1Tag", "lame --quiet -t -b 128 --id3v1-only --tt Title {in} {out}", 2, 44100, false, 128, nullptr},
  };
  for (const auto& c : cases) CheckFile(c, t.python);
}

TEST(MpegRealFiles, LameEncoderNames) {
  const Tools t = Need({"lame", "ffprobe"});
  if (!t.ok) GTEST_SKIP() << "missing: " << t.missing;
  TempDir dir;
  const std::string wav = dir.File("in.wav"), mp3 = dir.File("out.mp3");
  WriteAll(wav, Wav(2, 44100, 2.0));
  std::string version;
  ASSERT_TRUE(RunCommand("lame --version", &version));
  for (const char* options : {"-V2", "-t -b 128"}) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(RunCommand("lame --quiet " + std::string(options) + " " + Quote(wav) + " " + Quote(mp3)));
    TMPEGaudio m;
    ASSERT_TRUE(m.Load(mp3));
    const std::string& signature = m.VBR.Found ? m.VBR.VendorID : m.TailVendorID;
    ASSERT_GE(signature.size(), 8u);
    EXPECT_EQ(signature.substr(0, 4), "LAME");
    // "LAME3.100" is cut to 8 bytes: "LAME 3.10".
    EXPECT_EQ(m.Encoder(), "LAME " + signature.substr(4, 4));
    EXPECT_NE(version.find("LAME"), std::string::npos);
    EXPECT_NE(version.find(signature.substr(4, 4)), std::string::npos) << version;
  }
}

TEST(MpegRealFiles, TwoLameLayer2) {
  const Tools t = Need({"twolame", "ffprobe"});
  if (!t.ok) GTEST_SKIP() << "missing: " << t.missing;
  const RealCase cases[] = {
      {"Stereo192k", "twolame --quiet -b 192 {in} {out}", 2, 44100, false, 192, "QDesign"},
      {"Mono64kAt48000", "twolame --quiet -m m -b 64 {in} {out}", 1, 48000, false, 64, nullptr},
      {"JointStereo128kAt32000", "twolame --quiet -m j -b 128 {in} {out}", 2, 32000, false, 128, nullptr},
      {"DualChannel", "twolame --quiet -m d -b 192 {in} {out}", 2, 44100, false, 192, nullptr},
      {"WithCrc", "twolame --quiet -p -b 160 {in} {out}", 2, 44100, false, 160, nullptr},
  };
  for (const auto& c : cases) CheckFile(c, t.python);
}

TEST(MpegRealFiles, Ffmpeg) {
  const Tools t = Need({"ffmpeg", "ffprobe"});
  if (!t.ok) GTEST_SKIP() << "missing: " << t.missing;
  // ffmpeg puts an ID3v2 tag before the audio.
  const std::string ff = "ffmpeg -nostdin -hide_banner -loglevel error -y -i {in} ";
  const RealCase cases[] = {
      {"LameWithoutXing", ff + "-c:a libmp3lame -b:a 160k -write_xing 0 -f mp3 {out}", 2, 44100, false, 160, nullptr},
      {"LameVbrWithXing", ff + "-c:a libmp3lame -q:a 2 -f mp3 {out}", 2, 44100, true, 0, nullptr},
      {"LameMpeg2Mono", ff + "-c:a libmp3lame -ac 1 -ar 16000 -b:a 32k -write_xing 0 -f mp3 {out}", 2, 44100, false,
       32, nullptr},
      {"Mp2", ff + "-c:a mp2 -b:a 224k -f mp2 {out}", 2, 48000, false, 224, nullptr},
  };
  for (const auto& c : cases) CheckFile(c, t.python);
}

#else

TEST(MpegRealFiles, NativeOnly) { GTEST_SKIP() << "the encoders and oracles run natively only"; }

#endif

}  // namespace
}  // namespace lirobox
