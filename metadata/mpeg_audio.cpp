// MPEG audio analysis: frame headers, frame lengths, the Xing and VBRI
// headers, the frame search and the encoder signature near the end of a file.
#include "metadata/mpeg_audio.h"

#include <cmath>
#include <cstring>

#include "base/file_io.h"
#include "metadata/id3v2_header.h"

namespace lirobox {
namespace {

// Bit rates in kbit/s by version, layer and bit-rate index. Layers are in the
// order of the layer bits: reserved, III, II, I. Index 0 (free format) and 15
// (forbidden) are 0, as are the reserved version and layer.
constexpr uint16_t kNoLayer[16] = {};
// ISO/IEC 11172-3, MPEG 1.
constexpr uint16_t kV1L1[16] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0};
constexpr uint16_t kV1L2[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
constexpr uint16_t kV1L3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
// ISO/IEC 13818-3 lower sampling frequencies, MPEG 2 and MPEG 2.5: one column
// for Layer I, one shared by Layers II and III.
constexpr uint16_t kV2L1[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
constexpr uint16_t kV2L23[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};

struct VersionRates {
  const uint16_t* layers[4];  // by LayerID: reserved, III, II, I
};
constexpr VersionRates BitRates[4] = {
    {{kNoLayer, kV2L23, kV2L23, kV2L1}},    // 0: MPEG 2.5
    {{kNoLayer, kNoLayer, kNoLayer, kNoLayer}},  // 1: reserved
    {{kNoLayer, kV2L23, kV2L23, kV2L1}},    // 2: MPEG 2
    {{kNoLayer, kV1L3, kV1L2, kV1L1}},      // 3: MPEG 1
};

// Sampling rates in Hz by version and sampling-frequency index.
constexpr uint16_t SampleRates[4][4] = {
    {11025, 12000, 8000, 0},   // MPEG 2.5
    {0, 0, 0, 0},              // reserved
    {22050, 24000, 16000, 0},  // MPEG 2
    {44100, 48000, 32000, 0},  // MPEG 1
};

constexpr const char* VersionNames[4] = {"MPEG 2.5", "MPEG ?", "MPEG 2", "MPEG 1"};
constexpr const char* LayerNames[4] = {"Layer ?", "Layer III", "Layer II", "Layer I"};
constexpr const char* ModeNames[5] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
constexpr const char* EmphasisNames[4] = {"None", "50/15 ms", "Unknown", "CCIT J.17"};

// Fields are public, so a getter may see an index no header can give; it
// answers with the table's "unknown" entry.
template <size_t N>
std::string NameAt(const char* const (&names)[N], unsigned index, unsigned unknown) {
  return names[index < N ? index : unknown];
}

// Byte `i` of a window of `length` bytes; zero outside it.
uint8_t ByteAt(const uint8_t* window, int length, int64_t i) {
  return (window != nullptr && i >= 0 && i < length) ? window[i] : 0;
}

// Four bytes, most significant first, as a signed 32-bit value.
int32_t BigEndian32(const uint8_t* window, int length, int64_t i) {
  uint32_t v = 0;
  for (int n = 0; n < 4; ++n) v = (v << 8) | ByteAt(window, length, i + n);
  return static_cast<int32_t>(v);
}

bool HasText(const uint8_t* window, int length, int64_t i, const char (&text)[5]) {
  if (window == nullptr || i < 0 || i > static_cast<int64_t>(length) - 4) return false;
  return std::memcmp(window + i, text, 4) == 0;
}

using Window = std::array<uint8_t, kWindowSize>;

// Reads up to one window at `offset`; after a short read the rest of the
// window is zero bytes. False on an I/O error, and for a window that would
// begin before the file.
bool ReadWindow(File& file, int64_t offset, Window& window, int64_t& got) {
  got = 0;
  if (offset < 0) return false;
  got = file.ReadAt(offset, window.data(), kWindowSize);
  if (got < 0 || got > kWindowSize) return false;
  std::memset(window.data() + got, 0, static_cast<size_t>(kWindowSize - got));
  return true;
}

}  // namespace

// Byte 1 = 111V VLLP, byte 2 = BBBB SSPp, byte 3 = MMEE COee.
bool IsFrameHeader(const uint8_t* header4) {
  if (header4[0] != 0xFF) return false;
  const uint8_t b1 = header4[1], b2 = header4[2], b3 = header4[3];
  if ((b1 & 0xE0) != 0xE0) return false;
  if ((b1 & 0x18) == 0x08) return false;  // reserved version
  if ((b1 & 0x06) == 0x00) return false;  // reserved layer
  if ((b2 & 0xF0) == 0xF0) return false;  // forbidden bit-rate index
  if ((b2 & 0xF0) == 0x00) return false;  // free format
  if ((b2 & 0x0C) == 0x0C) return false;  // reserved sampling frequency
  if ((b3 & 0x03) == 0x02) return false;  // reserved emphasis
  return true;
}

bool IsFrameAt(const uint8_t* window, int length, int position) {
  if (window == nullptr || position < 0 || position > length - 4) return false;
  return IsFrameHeader(window + position);
}

void DecodeHeader(const uint8_t* header4, FrameData& frame) {
  for (int i = 0; i < 4; ++i) frame.Data[i] = header4[i];
  const uint8_t b1 = header4[1], b2 = header4[2], b3 = header4[3];
  frame.VersionID = (b1 >> 3) & 0x03;
  frame.LayerID = (b1 >> 1) & 0x03;
  frame.CRCProtected = (b1 & 0x01) == 0;
  frame.BitRateID = (b2 >> 4) & 0x0F;
  frame.SampleRateID = (b2 >> 2) & 0x03;
  frame.PaddingBit = (b2 & 0x02) != 0;
  frame.PrivateBit = (b2 & 0x01) != 0;
  frame.ModeID = (b3 >> 6) & 0x03;
  frame.ModeExtensionID = (b3 >> 4) & 0x03;
  frame.CopyrightBit = (b3 & 0x08) != 0;
  frame.OriginalBit = (b3 & 0x04) != 0;
  frame.EmphasisID = b3 & 0x03;
}

// Samples per frame / 8: 384 (Layer I), 1152 (Layer II, MPEG 1 Layer III),
// 576 (Layer III at the lower sampling rates).
uint8_t FrameCoefficient(const FrameData& frame) {
  if (frame.LayerID == 3) return 48;
  if (frame.LayerID == 2) return 144;
  return frame.VersionID == 3 ? 144 : 72;
}

uint16_t FrameBitRate(const FrameData& frame) {
  if (frame.VersionID > 3 || frame.LayerID > 3 || frame.BitRateID > 15) return 0;
  return BitRates[frame.VersionID].layers[frame.LayerID][frame.BitRateID];
}

uint16_t FrameSampleRate(const FrameData& frame) {
  if (frame.VersionID > 3 || frame.SampleRateID > 3) return 0;
  return SampleRates[frame.VersionID][frame.SampleRateID];
}

// A Layer I slot is 4 bytes, the other layers' slot is 1 byte.
uint8_t FramePadding(const FrameData& frame) {
  if (!frame.PaddingBit) return 0;
  return frame.LayerID == 3 ? 4 : 1;
}

// Layer I counts whole 4-byte slots: (12 * bit rate / rate + padding) * 4,
// the quotient truncated before it is multiplied (420 bytes, not 421, at
// 128 kbit/s and 44.1 kHz). The other layers count bytes:
// coefficient * bit rate / rate + padding.
uint16_t FrameSize(const FrameData& frame) {
  const uint16_t rate = FrameSampleRate(frame);
  // Without a sampling rate there is no length; the quotient counts as 0
  // rather than dividing by zero.
  int bytes = 0;
  if (rate != 0) {
    const int slot = frame.LayerID == 3 ? 4 : 1;
    const int64_t product = int64_t{FrameCoefficient(frame) / slot} * FrameBitRate(frame) * 1000;
    bytes = static_cast<int>(std::trunc(static_cast<double>(product) / rate)) * slot;
  }
  return static_cast<uint16_t>(bytes + FramePadding(frame));
}

// 4 header bytes + Layer III side information (32, 17 or 9 bytes); a CRC is
// not counted.
uint8_t VBRHeaderOffset(const FrameData& frame) {
  const bool mono = frame.ModeID == 3;
  if (frame.VersionID == 3) return mono ? 21 : 36;
  return mono ? 13 : 21;
}

// "Xing", flags, frames, bytes, 100-byte TOC, quality (last byte at 119),
// then 8 bytes of encoder signature at 120.
VBRData ReadXing(const uint8_t* window, int length, int position) {
  VBRData vbr;
  vbr.Found = true;
  for (int i = 0; i < 4; ++i) vbr.ID[i] = static_cast<char>(ByteAt(window, length, int64_t{position} + i));
  vbr.Frames = BigEndian32(window, length, int64_t{position} + 8);
  vbr.Bytes = BigEndian32(window, length, int64_t{position} + 12);
  vbr.Scale = ByteAt(window, length, int64_t{position} + 119);
  vbr.VendorID.resize(8);
  for (int i = 0; i < 8; ++i) {
    vbr.VendorID[i] = static_cast<char>(ByteAt(window, length, int64_t{position} + 120 + i));
  }
  return vbr;
}

// "VBRI", version, delay, quality (low byte at 9), bytes at 10, frames at 14.
VBRData ReadVBRI(const uint8_t* window, int length, int position) {
  VBRData vbr;
  vbr.Found = true;
  for (int i = 0; i < 4; ++i) vbr.ID[i] = static_cast<char>(ByteAt(window, length, int64_t{position} + i));
  vbr.Scale = ByteAt(window, length, int64_t{position} + 9);
  vbr.Bytes = BigEndian32(window, length, int64_t{position} + 10);
  vbr.Frames = BigEndian32(window, length, int64_t{position} + 14);
  return vbr;
}

// "Info" is the Xing header of a constant bit-rate file (LAME writes it):
// the same layout, read the same way, its ID kept as "Info".
VBRData ReadVBRHeader(const uint8_t* window, int length, int position) {
  VBRData vbr;
  if (HasText(window, length, position, "Xing")) vbr = ReadXing(window, length, position);
  if (HasText(window, length, position, "Info")) vbr = ReadXing(window, length, position);
  if (HasText(window, length, position, "VBRI")) vbr = ReadVBRI(window, length, position);
  return vbr;
}

void FindFrame(const uint8_t* window, int length, VBRData& vbr, FrameData& frame) {
  frame = FrameData{};
  if (window == nullptr || length < kMinWindow) return;
  // One pass over positions 0 .. length - kMinWindow. Only a 0xFF byte can
  // start a header, so memchr skips to the next candidate.
  const uint8_t* const end = window + (length - kMinWindow) + 1;
  for (const uint8_t* p = window; p < end; ++p) {
    p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)));
    if (p == nullptr) return;
    if (!IsFrameHeader(p)) continue;
    const int k = static_cast<int>(p - window);
    DecodeHeader(p, frame);
    const uint16_t size = FrameSize(frame);
    if (!IsFrameAt(window, length, k + size)) continue;
    frame.Found = true;
    frame.Position = k;
    frame.Size = size;
    // k <= length - 1729, so bytes k + 4 .. k + 9 are inside the window.
    frame.LeadingZeros = true;
    for (int i = 4; i < 10; ++i) frame.LeadingZeros = frame.LeadingZeros && p[i] == 0;
    vbr = ReadVBRHeader(window, length, k + VBRHeaderOffset(frame));
    return;
  }
}

// Backwards from the window's last 8 bytes; the signature nearest the end wins.
std::string FindVendorID(const uint8_t* window, int length, uint16_t limit) {
  if (window == nullptr) return {};
  const int last = length - 8;  // start of the last 8 bytes
  const int steps = limit > last ? last : limit;
  for (int i = 0; i <= steps; ++i) {
    const uint8_t* s = window + (last - i);
    if (std::memcmp(s, "LAME", 4) == 0) return std::string(reinterpret_cast<const char*>(s), 8);
    if (std::memcmp(s, "GOGO", 4) == 0) return "GOGO";
  }
  return {};
}

void TMPEGaudio::Reset() {
  FileSize = 0;
  AudioStart = 0;
  TailVendorID.clear();
  VBR = VBRData{};
  // These values make every text getter answer its "unknown" entry and the
  // rate getters answer 0.
  FirstFrame = FrameData{};
  FirstFrame.VersionID = 1;
  FirstFrame.SampleRateID = 3;
  FirstFrame.ModeID = 4;
  FirstFrame.ModeExtensionID = 4;
  FirstFrame.EmphasisID = 2;
  ID3v1.Reset();
  ID3v2.Reset();
}

int64_t Id3v2TagSizeAt(const uint8_t* bytes, int length, int64_t room) {
  if (bytes == nullptr || length < kTagHeaderSize) return 0;
  const std::optional<TagHeader> header =
      ParseTagHeader(std::string_view(reinterpret_cast<const char*>(bytes), kTagHeaderSize));
  if (!header || !header->IsId3() || header->MajorVersion < 2 || header->MajorVersion > 4) return 0;
  const std::optional<uint32_t> body = header->BodySize(HeaderRules::Strict);
  if (!body) return 0;
  int64_t tag = int64_t{kTagHeaderSize} + *body;
  if (header->MajorVersion == 4 && (header->Flags & kTagFooter)) tag += kTagFooterSize;
  return tag <= room ? tag : 0;
}

namespace {

// The analysis after the tag readers, on the same open file of `size`
// bytes: three windows at most. False on any I/O error; what was found up to
// then stays in the object.
bool AnalyseFile(File& file, int64_t size, TMPEGaudio& mpeg) {
  mpeg.FileSize = size;

  // The search begins after the ID3v2 tag and after every further ID3v2
  // tag right behind it (a tagger that put a new tag before the old one
  // left them back to back). Each round moves on by at least 10 bytes.
  Window window;
  int64_t got = 0;
  mpeg.AudioStart = mpeg.ID3v2.TagSize;
  if (!ReadWindow(file, mpeg.AudioStart, window, got)) return false;
  while (const int64_t next =
             Id3v2TagSizeAt(window.data(), static_cast<int>(got), size - mpeg.AudioStart)) {
    mpeg.AudioStart += next;
    if (!ReadWindow(file, mpeg.AudioStart, window, got)) return false;
  }
  const int64_t tag_size = mpeg.AudioStart;
  FindFrame(window.data(), kWindowSize, mpeg.VBR, mpeg.FirstFrame);

  // The middle window is counted from the start of the file, not from the
  // end of the ID3v2 tag.
  if (!mpeg.FirstFrame.Found && got == kWindowSize) {
    if (!ReadWindow(file, (mpeg.FileSize - tag_size) / 2, window, got)) return false;
    FindFrame(window.data(), kWindowSize, mpeg.VBR, mpeg.FirstFrame);
  }

  // The tail window ends at the end of the audio: before an ID3v1 tag. In a
  // file shorter than a window it is the bytes from the start of the file
  // to there. A file with an Info header is searched like one without a
  // header: its encoder is guessed the same way.
  if (mpeg.FirstFrame.Found && !VariableBitRate(mpeg.VBR)) {
    const int64_t end = mpeg.FileSize - (mpeg.ID3v1.Present ? kTagBlockSize : 0);
    const int64_t at = end - kWindowSize;
    if (at >= 0) {
      if (!ReadWindow(file, at, window, got)) return false;
      mpeg.TailVendorID = FindVendorID(window.data(), kWindowSize,
                                       static_cast<uint16_t>(5 * mpeg.FirstFrame.Size));
    } else if (end >= 8) {
      if (!ReadWindow(file, 0, window, got)) return false;
      mpeg.TailVendorID = FindVendorID(window.data(), static_cast<int>(end),
                                       static_cast<uint16_t>(5 * mpeg.FirstFrame.Size));
    }
  }
  return true;
}

}  // namespace

bool TMPEGaudio::Load(const std::string& path) {
  Reset();
  // One open file for the two tag readers and the analysis.
  File file;
  if (!file.Open(path, OpenMode::Read)) return false;
  return Load(file, file.Size()) && file.Close();
}

bool TMPEGaudio::Load(File& file, int64_t size, TextForms forms) {
  Reset();
  const bool result = size >= 0 && ID3v2.Load(file, size, forms) && ID3v1.Load(file, size) &&
                      AnalyseFile(file, size, *this);
  // Without a frame the file is not MPEG audio: nothing of it is kept, the
  // tag readers and FileSize included.
  if (!FirstFrame.Found) Reset();
  return result;
}

std::string TMPEGaudio::Version() const { return NameAt(VersionNames, FirstFrame.VersionID, 1); }
std::string TMPEGaudio::Layer() const { return NameAt(LayerNames, FirstFrame.LayerID, 0); }
std::string TMPEGaudio::ChannelMode() const { return NameAt(ModeNames, FirstFrame.ModeID, 4); }
std::string TMPEGaudio::Emphasis() const { return NameAt(EmphasisNames, FirstFrame.EmphasisID, 2); }

uint16_t TMPEGaudio::SampleRate() const { return FrameSampleRate(FirstFrame); }

// An Info header's file has a constant rate: the frame's own.
uint16_t TMPEGaudio::BitRate() const {
  if (VariableBitRate(VBR) && VBR.Frames > 0) {
    const double rate = (static_cast<double>(VBR.Bytes) / VBR.Frames - FramePadding(FirstFrame)) *
                        FrameSampleRate(FirstFrame) / FrameCoefficient(FirstFrame) / 1000;
    // Halves go to the even neighbour (default rounding mode). A header's
    // byte count can be anything: the result is held to what a uint16 holds.
    const double rounded = std::nearbyint(rate);
    if (!(rounded > 0)) return 0;
    if (rounded > 65535) return 65535;
    return static_cast<uint16_t>(rounded);
  }
  return FrameBitRate(FirstFrame);
}

double TMPEGaudio::Duration() const {
  if (!FirstFrame.Found) return 0;
  const uint16_t sample_rate = FrameSampleRate(FirstFrame);
  if (VBR.Found && VBR.Frames > 0) {
    if (sample_rate == 0) return 0;
    // Frames times samples per frame, over the sampling rate.
    return static_cast<double>(VBR.Frames) * FrameCoefficient(FirstFrame) * 8 / sample_rate;
  }
  const uint16_t bit_rate = FrameBitRate(FirstFrame);
  if (bit_rate == 0) return 0;
  // Position counts from the start of the window the frame was found in.
  const int64_t audio =
      FileSize - AudioStart - (ID3v1.Present ? kTagBlockSize : 0) - FirstFrame.Position;
  return static_cast<double>(audio) / bit_rate / 1000 * 8;
}

uint32_t WholeSeconds(double duration) {
  if (!(duration >= 0) || std::isinf(duration)) return 0;
  // The remainder is exact: the low 32 bits of the whole part, however large.
  return static_cast<uint32_t>(std::fmod(std::trunc(duration), 4294967296.0));
}

std::vector<std::string> MpegInfoLines(const TMPEGaudio& mpeg) {
  auto true_false = [](bool b) { return b ? "True" : "False"; };
  const FrameData& f = mpeg.FirstFrame;
  const VBRData& vbr = mpeg.VBR;
  const uint16_t bit_rate = mpeg.BitRate();
  std::vector<std::string> lines;
  lines.push_back("Size: " + std::to_string(mpeg.FileSize) + " bytes");
  // Without a frame there is no bit rate to divide by.
  if (bit_rate == 0) {
    lines.push_back("Length: unknown");
  } else {
    lines.push_back("Length: " + std::to_string(mpeg.FileSize / (int64_t{bit_rate} * 125)) +
                    " seconds");
  }
  lines.push_back(mpeg.Version() + " " + mpeg.Layer());
  lines.push_back("Bitrate: " + std::to_string(bit_rate) + " kbps" + (VariableBitRate(vbr) ? " (VBR)" : ""));
  lines.push_back(std::to_string(mpeg.SampleRate()) + "Hz " + mpeg.ChannelMode());
  lines.push_back(std::string("CRC: ") + true_false(f.CRCProtected));
  lines.push_back(std::string("Copyrighted: ") + true_false(f.CopyrightBit));
  lines.push_back(std::string("Original: ") + true_false(f.OriginalBit));
  lines.push_back("Encoder: " + mpeg.Encoder());
  lines.push_back("Emphasis: " + mpeg.Emphasis());
  if (vbr.Found) {
    lines.push_back("VBR information:");
    lines.push_back("  VBR ID: " + std::string(vbr.ID.data(), vbr.ID.size()));
    lines.push_back("  VBR number of frames: " + std::to_string(vbr.Frames));
    lines.push_back("  VBR total bytes: " + std::to_string(vbr.Bytes));
    lines.push_back("  VBR scale: " + std::to_string(vbr.Scale));
    lines.push_back("  VBR vendor ID: " + vbr.VendorID);
  }
  return lines;
}

}  // namespace lirobox
