// The MPEG analysis: the frame search with the VBR headers over the input as
// a window (as it is, and as Load hands it over: 3,458 bytes, zero after the
// read part), and the whole analysis over a file.
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "metadata/mpeg_audio.h"

using namespace lirobox;

namespace {

void Search(const uint8_t* window, int length) {
  VBRData vbr;
  FrameData frame;
  FindFrame(window, length, vbr, frame);
  if (!frame.Found) return;
  FUZZ_CHECK(frame.Position >= 0 && frame.Position + 4 <= length);
  FUZZ_CHECK(IsFrameHeader(window + frame.Position));
  FUZZ_CHECK(frame.Size == FrameSize(frame) && frame.Size > 0);
  FUZZ_CHECK(IsFrameAt(window, length, frame.Position + frame.Size));
  FUZZ_CHECK(frame.Position + frame.Size + 4 <= length);
  if (vbr.Found) {
    FUZZ_CHECK(std::memcmp(vbr.ID.data(), "Xing", 4) == 0 ||
               std::memcmp(vbr.ID.data(), "Info", 4) == 0 ||
               std::memcmp(vbr.ID.data(), "VBRI", 4) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const int length = static_cast<int>(size);
  Search(data, length);
  if (size <= static_cast<size_t>(kWindowSize)) {
    std::vector<uint8_t> window(kWindowSize, 0);
    if (size) std::memcpy(window.data(), data, size);
    Search(window.data(), kWindowSize);
  }

  // A VBR header at any position, also past the end of the window.
  if (size >= 2) {
    int position = (data[0] | data[1] << 8) % (length + 64);
    std::vector<uint8_t> window(data + 2, data + size);
    VBRData v = ReadVBRHeader(window.data(), length - 2, position);
    if (v.Found) FUZZ_CHECK(v.VendorID.size() == 8 || v.VendorID.empty());
    ReadXing(window.data(), length - 2, position);
    ReadVBRI(window.data(), length - 2, position);
  }

  // The values derived from one valid header.
  if (size >= 4 && IsFrameHeader(data)) {
    FrameData f;
    DecodeHeader(data, f);
    FUZZ_CHECK(FrameSampleRate(f) > 0 && FrameBitRate(f) > 0);
    FUZZ_CHECK(FrameSize(f) > 0);
    uint8_t offset = VBRHeaderOffset(f);
    FUZZ_CHECK(offset == 13 || offset == 21 || offset == 36);
  }

  const std::string& path = fuzz::WriteScratch(data, size);
  TMPEGaudio m;
  bool loaded = m.Load(path);
  double duration = m.Duration();
  FUZZ_CHECK(std::isfinite(duration));
  if (!m.FirstFrame.Found) {
    FUZZ_CHECK(m.FileSize == 0 && duration == 0 && m.BitRate() == 0 && m.SampleRate() == 0);
    FUZZ_CHECK(m.EncoderID() == 0 && m.Encoder() == "Unknown");
  } else {
    FUZZ_CHECK(m.FileSize == static_cast<int64_t>(size));
    FUZZ_CHECK(m.SampleRate() > 0);
  }
  if (size < 128) FUZZ_CHECK(!loaded);
  m.Version();
  m.Layer();
  m.ChannelMode();
  m.Emphasis();
  m.BitRate();
  FUZZ_CHECK(m.EncoderID() < 8);
  m.Encoder();
  return 0;
}
