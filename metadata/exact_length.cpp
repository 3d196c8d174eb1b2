// Frame counting for the exact play time (see exact_length.h).
#include "metadata/exact_length.h"

#include <cstring>
#include <vector>

namespace lirobox {
namespace {

constexpr int64_t kBlockSize = 64 * 1024;

// A read-ahead block over the file: Bytes(position, n) makes n bytes at
// `position` available, reading a new block only when they are not already
// in the current one.
class BlockReader {
 public:
  BlockReader(File& file, const std::atomic<bool>* stop)
      : file_(file), stop_(stop), block_(kBlockSize) {}

  // Null when the n bytes (n <= kBlockSize) are not all in the file or the
  // read fails or the walk was stopped (failed() and stopped() tell which).
  const uint8_t* Bytes(int64_t position, int64_t n) {
    if (position < start_ || position + n > start_ + length_) {
      if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) {
        stopped_ = true;
        return nullptr;
      }
      const int64_t got = file_.ReadAt(position, block_.data(), kBlockSize);
      if (got < 0) {
        failed_ = true;
        return nullptr;
      }
      start_ = position;
      length_ = got;
      if (position + n > start_ + length_) return nullptr;
    }
    return block_.data() + (position - start_);
  }
  bool failed() const { return failed_ || stopped_; }
  bool stopped() const { return stopped_; }

 private:
  File& file_;
  const std::atomic<bool>* stop_;
  std::vector<uint8_t> block_;
  int64_t start_ = 0;
  int64_t length_ = 0;
  bool failed_ = false;
  bool stopped_ = false;
};

bool SameStream(const FrameData& a, const FrameData& b) {
  return a.VersionID == b.VersionID && a.LayerID == b.LayerID && a.SampleRateID == b.SampleRateID;
}

// Where the first frame begins in the file. FirstFrame.Position counts from
// the window it was found in: the one after the ID3v2 tag, or failing that
// the one in the middle of the file (see TMPEGaudio::Load).
int64_t FirstFramePosition(BlockReader& reader, int64_t size, const WalkStart& start) {
  const int64_t after_tag = start.id3v2_size + start.first.Position;
  const uint8_t* p = reader.Bytes(after_tag, 4);
  if (p != nullptr && std::memcmp(p, start.first.Data.data(), 4) == 0) return after_tag;
  return (size - start.id3v2_size) / 2 + start.first.Position;
}

// A Xing or Info header after the side information (a CRC may come first),
// or a VBRI header 32 bytes after the frame header.
bool HasVbrHeader(BlockReader& reader, int64_t frame, const WalkStart& start) {
  if (start.vbr_header) return true;
  const int64_t offset = VBRHeaderOffset(start.first);
  for (int64_t at : {frame + offset, frame + offset + 2}) {
    const uint8_t* p = reader.Bytes(at, 4);
    if (p != nullptr && (std::memcmp(p, "Xing", 4) == 0 || std::memcmp(p, "Info", 4) == 0)) {
      return true;
    }
  }
  const uint8_t* p = reader.Bytes(frame + 36, 4);
  return p != nullptr && std::memcmp(p, "VBRI", 4) == 0;
}

}  // namespace

WalkStart WalkStartOf(const TMPEGaudio& mpeg) {
  WalkStart start;
  start.first = mpeg.FirstFrame;
  start.id3v2_size = mpeg.AudioStart;
  start.id3v1 = mpeg.ID3v1.Present;
  start.vbr_header = mpeg.VBR.Found;
  return start;
}

ExactLength CountFrames(File& file, int64_t size, const TMPEGaudio& mpeg,
                        const std::atomic<bool>* stop) {
  return CountFrames(file, size, WalkStartOf(mpeg), stop);
}

ExactLength CountFrames(const std::string& path, const TMPEGaudio& mpeg,
                        const std::atomic<bool>* stop) {
  return CountFrames(path, WalkStartOf(mpeg), stop);
}

ExactLength CountFrames(File& file, int64_t size, const WalkStart& start,
                        const std::atomic<bool>* stop) {
  ExactLength result;
  const FrameData& first = start.first;
  const uint16_t sample_rate = FrameSampleRate(first);
  if (!first.Found || sample_rate == 0 || size < 0) return result;
  const int64_t audio_end = size - (start.id3v1 ? kTagBlockSize : 0);

  BlockReader reader(file, stop);
  int64_t position = FirstFramePosition(reader, size, start);
  result.Stopped = reader.stopped();
  if (reader.failed()) return result;
  int64_t frames = 0;
  const int64_t max_steps = size / 8 + 1;
  for (int64_t step = 0; step < max_steps && position + 4 <= audio_end; ++step) {
    const uint8_t* header = reader.Bytes(position, 4);
    if (header == nullptr || !IsFrameHeader(header)) break;
    FrameData frame;
    DecodeHeader(header, frame);
    if (!SameStream(frame, first)) break;
    const uint16_t frame_size = FrameSize(frame);
    if (frame_size < 4) break;
    if (step > 0 || !HasVbrHeader(reader, position, start)) ++frames;
    position += frame_size;
  }
  result.Stopped = reader.stopped();
  if (reader.failed()) return result;
  result.Counted = true;
  result.Frames = frames;
  result.Seconds = static_cast<double>(frames) * FrameCoefficient(first) * 8 / sample_rate;
  return result;
}

ExactLength CountFrames(const std::string& path, const WalkStart& start,
                        const std::atomic<bool>* stop) {
  File file;
  if (!start.first.Found || !file.Open(path, OpenMode::Read)) return {};
  const int64_t size = file.Size();
  ExactLength result = CountFrames(file, size, start, stop);
  file.Close();
  return result;
}

}  // namespace lirobox
