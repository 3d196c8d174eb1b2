#pragma once
// MPEG audio analysis: the first frame that is followed by a second valid
// frame, its decoded header, the Xing/VBRI header in it, an encoder signature
// near the end of the file, and the values derived from them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "metadata/id3v1.h"
#include "metadata/id3v2.h"

namespace lirobox {

inline constexpr int kWindowSize = 3458;     // bytes per read window
inline constexpr int kMinWindow = 1729;      // FindFrame needs at least this many

struct FrameData {
  bool Found = false;
  int32_t Position = 0;  // from the start of the window it was found in
  uint16_t Size = 0;
  bool LeadingZeros = false;  // the six bytes after the header are all zero
  std::array<uint8_t, 4> Data{};
  uint8_t VersionID = 0;   // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
  uint8_t LayerID = 0;     // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I
  bool CRCProtected = false;
  uint16_t BitRateID = 0;
  uint16_t SampleRateID = 0;
  bool PaddingBit = false;
  bool PrivateBit = false;
  uint8_t ModeID = 0;
  uint8_t ModeExtensionID = 0;
  bool CopyrightBit = false;
  bool OriginalBit = false;
  uint8_t EmphasisID = 0;
};

struct VBRData {
  bool Found = false;
  std::array<char, 4> ID{};  // "Xing", "Info", "VBRI" or four zero bytes
  int32_t Frames = 0;
  int32_t Bytes = 0;
  uint8_t Scale = 0;
  std::string VendorID;  // 8 bytes after a Xing header; empty for VBRI
};

// A header that gives a variable bit rate: "Xing" or "VBRI". "Info" gives the
// frame count and bytes of a constant bit-rate file, and is not one.
inline bool VariableBitRate(const VBRData& vbr) {
  return vbr.Found && !(vbr.ID == std::array<char, 4>{'I', 'n', 'f', 'o'});
}

extern const char* const EncoderNames[8];

// Helpers over raw bytes; none of them opens a file.
bool IsFrameHeader(const uint8_t* header4);
bool IsFrameAt(const uint8_t* window, int length, int position);
void DecodeHeader(const uint8_t* header4, FrameData& frame);
uint8_t FrameCoefficient(const FrameData& frame);
uint16_t FrameBitRate(const FrameData& frame);
uint16_t FrameSampleRate(const FrameData& frame);
uint8_t FramePadding(const FrameData& frame);
uint16_t FrameSize(const FrameData& frame);
uint8_t VBRHeaderOffset(const FrameData& frame);
// The VBR header that begins `position` bytes into the window ("Info", the
// constant bit-rate form of "Xing", counts as one); all zero when none of
// "Xing", "Info" and "VBRI" begins there. Bytes past the window read as zero.
VBRData ReadVBRHeader(const uint8_t* window, int length, int position);
// Fill a record from the header that begins at `position` (no kind check).
VBRData ReadXing(const uint8_t* window, int length, int position);
VBRData ReadVBRI(const uint8_t* window, int length, int position);
// Searches a window of `length` bytes (the read part; the rest of a 3,458-byte
// window counts as zero bytes).
// Load hands over its whole window (length 3,458, zero bytes after a short
// read). A candidate counts only when the four bytes of the next header lie
// wholly inside the `length` bytes.
void FindFrame(const uint8_t* window, int length, VBRData& vbr, FrameData& frame);
std::string FindVendorID(const uint8_t* window, int length, uint16_t limit);
// The length of an ID3v2 tag whose header begins `bytes` (`length` bytes
// read there), when it is one that lies whole in the `room` bytes from there
// to the end of the file: "ID3", major version 2 to 4, a size of four 7-bit
// bytes (a footer counted for ID3v2.4). 0 otherwise.
int64_t Id3v2TagSizeAt(const uint8_t* bytes, int length, int64_t room);

class TMPEGaudio {
 public:
  TMPEGaudio() { Reset(); }
  virtual ~TMPEGaudio() = default;

  void Reset();
  // Opens the file once: the two tag readers and the analysis read it
  // through the same handle.
  bool Load(const std::string& path);
  // The same on a file already open for reading whose size (File::Size) is
  // `size`; the file stays open, so a caller can read more of it (the tags
  // of a file without frames, which this object does not keep). `forms`
  // is the ID3v2 reader's (TID3v2::Load).
  bool Load(File& file, int64_t size, TextForms forms = TextForms::AnsiAndUtf8);

  std::string Version() const;
  std::string Layer() const;
  std::string ChannelMode() const;
  std::string Emphasis() const;
  uint16_t SampleRate() const;
  uint16_t BitRate() const;
  double Duration() const;
  uint8_t EncoderID() const;
  std::string Encoder() const;

  int64_t FileSize;
  // Where the frame search began: after the ID3v2 tag and every ID3v2 tag
  // that directly follows it (ID3v2.TagSize when there is one tag).
  int64_t AudioStart;
  std::string TailVendorID;
  VBRData VBR;
  FrameData FirstFrame;
  lirobox::TID3v1 ID3v1;
  lirobox::TID3v2 ID3v2;
};

// Encoder guesses behind TMPEGaudio::EncoderID, for a file with and without a
// VBR header in its first frame.
uint8_t VBREncoderID(const TMPEGaudio& mpeg);
uint8_t CBREncoderID(const TMPEGaudio& mpeg);

// The play time in whole seconds, as the panel's size column and liroinfo
// --length show it: a duration truncated toward zero, of which the low 32
// bits are kept. A negative duration (the frames of a crafted short file can
// lie inside its ID3v1 block), a NaN or an infinity has no play time: 0.
uint32_t WholeSeconds(double duration);

// The MPEG information lines of the tag editor, in its order:
//   Size: N bytes / Length: N seconds / MPEG 1 Layer III / Bitrate: N kbps
//   [ (VBR)] / 44100Hz Joint Stereo / CRC / Copyrighted / Original / Encoder /
//   Emphasis, then for a VBR header "VBR information:" and five lines that
//   begin with two blanks. "Length: unknown" when BitRate is 0. The encoder
//   name, the VBR header id and its vendor id are single-byte ANSI text as
//   they stand in the file.
std::vector<std::string> MpegInfoLines(const TMPEGaudio& mpeg);

}  // namespace lirobox
