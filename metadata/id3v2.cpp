// The ID3v2 tag, reading side: the tag header, the size rule, the
// frame loops of major versions 2, 3 and 4, and the text decoding. Save and
// Remove live in id3v2_writer.cpp.
#include "metadata/id3v2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "metadata/codepage.h"
#include "metadata/file_io.h"
#include "metadata/whole_number.h"

namespace lirobox {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool ReadTagHeader(const std::string& path, TagInfo& info) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  return ReadTagHeader(f, f.Size(), info);
}

bool ReadTagHeader(File& file, int64_t size, TagInfo& info) {
  char header[kTagHeaderSize] = {};
  int64_t got = file.ReadAt(0, header, sizeof header);
  if (got < 0) return false;
  // The bytes that were read go into the header fields, as many as there are
  // (the rest stay zero).
  static_cast<TagHeader&>(info) = *ParseTagHeader(std::string_view(header, sizeof header));
  if (size < 0) return false;
  info.FileSize = size;
  return got == static_cast<int64_t>(sizeof header);
}

int64_t TotalTagSize(const TagInfo& info) {
  // Looser than the writer: size bytes with a top bit set are used as they
  // are, and the footer flag counts in every major version.
  int64_t size = int64_t{*info.BodySize(HeaderRules::Loose)} + kTagHeaderSize;
  if (info.Flags & kTagFooter) size += kTagFooterSize;
  if (size > info.FileSize) return 0;
  return size;
}

void StoreFrame(std::string_view id, const std::string& content, TagInfo& info) {
  if (content.empty()) return;
  unsigned char encoding = static_cast<unsigned char>(content[0]);
  if (encoding > 1) return;
  if (const std::optional<Slot> slot = FindSlot(id, info.MajorVersion)) info.Text(*slot) = content;
}

namespace {

// Bytes of the tag body read at once; a frame header with up to 500 bytes of
// content always fits.
constexpr int64_t kTagBufferSize = 4096;

// Reads byte ranges of the file through one buffer. A range that the buffer
// does not hold is read anew: from its first byte up to the end of the tag,
// at most kTagBufferSize bytes but never fewer than the range itself. A range
// succeeds only when all its bytes are in the file, as File::ReadExact.
class TagBytes {
 public:
  TagBytes(File& file, int64_t tag_end) : file_(file), tag_end_(tag_end) {}

  bool Read(int64_t position, void* out, int64_t n) {
    if (!Holds(position, n)) {
      const int64_t want = std::max(n, std::min(kTagBufferSize, tag_end_ - position));
      buffer_.resize(static_cast<size_t>(std::max<int64_t>(want, 0)));
      start_ = position;
      length_ = 0;
      const int64_t got = file_.ReadAt(position, buffer_.data(), want);
      if (got < 0) return false;
      length_ = got;
      if (!Holds(position, n)) return false;  // the file ends inside the range
    }
    std::memcpy(out, buffer_.data() + (position - start_), static_cast<size_t>(n));
    return true;
  }

 private:
  bool Holds(int64_t position, int64_t n) const {
    return position >= start_ && position - start_ + n <= length_;
  }

  File& file_;
  const int64_t tag_end_;
  std::vector<unsigned char> buffer_;
  int64_t start_ = 0;
  int64_t length_ = 0;
};

// The frame loop (the layout follows info.MajorVersion) on a file open for
// reading whose size is `file_size`. Headers and contents come through
// TagBytes, so a tag of short text frames takes one or two reads; what is
// stored is the same as reading each header and content on its own.
//
// Looser than the writer: the header flags are not looked at (no extended
// header is skipped, no unsynchronisation undone), a frame id need only begin
// with a capital letter, and ID3v2.4 frame sizes are taken with their top bits.
void ReadFrames(File& file, int64_t file_size, TagInfo& info) {
  const int64_t tag_size = TotalTagSize(info);
  const uint8_t major = info.MajorVersion;
  const int header_size = FrameHeaderSize(major);

  if (file_size < 0) return;
  TagBytes bytes(file, tag_size);
  int64_t position = kTagHeaderSize;

  while (position < tag_size && position < file_size) {
    std::string content(kFrameContentLimit, '\0');
    char header_bytes[10] = {};
    if (!bytes.Read(position, header_bytes, header_size)) break;
    const std::optional<FrameHeader> header =
        ParseFrameHeader(std::string_view(header_bytes, header_size), major, HeaderRules::Loose);
    if (!header) break;  // padding, or not a frame
    const int64_t content_start = position + header_size;
    const int64_t to_read = std::min<int64_t>(header->Size, kFrameContentLimit);
    if (to_read > 0 && !bytes.Read(content_start, content.data(), to_read)) break;
    // Bit 7 of the format flags (compression in ID3v2.3, undefined in
    // ID3v2.4): the frame is not stored.
    if ((header->FormatFlags & kFrameV3Compression) == 0) StoreFrame(header->Id(), content, info);
    position = content_start + header->Size;  // 64-bit: a huge size just ends the loop
    if (position >= tag_size || position >= file_size) break;
  }
}

// The path-taking loops measure the file themselves.
void ReadFramesAt(const std::string& path, TagInfo& info) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return;
  ReadFrames(f, f.Size(), info);
}

}  // namespace

void ReadFramesV3(const std::string& path, TagInfo& info) { ReadFramesAt(path, info); }
void ReadFramesV2(const std::string& path, TagInfo& info) { ReadFramesAt(path, info); }

std::string DecodeText(std::string_view content) {
  if (!content.empty() && static_cast<unsigned char>(content[0]) == 1) {
    std::string out;
    const size_t units = (content.size() - 1) / 2;
    for (size_t i = 0; i < units; ++i) {
      const unsigned lo = static_cast<unsigned char>(content[1 + 2 * i]);
      const unsigned hi = static_cast<unsigned char>(content[2 + 2 * i]);
      const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
      if (unit == 0) break;
      if (lo == 0xFF) continue;  // the mark FF FE, and every unit xxFF
      out += WideUnitToAnsi(unit);
    }
    return TrimText(out);
  }
  return TrimText(content);
}

std::string PickText(std::string_view first, std::string_view second) {
  std::string t = DecodeText(first);
  if (t.empty()) t = DecodeText(second);
  return t;
}

uint16_t ParseTrack(std::string_view slot) {
  std::string t = DecodeText(slot);
  const size_t slash = t.find('/');
  if (slash != std::string::npos) t.resize(slash);
  const std::optional<int32_t> value = ParseWholeNumber(t, kTrackTextNumber);
  if (!value) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(*value) & 0xFFFF);
}

std::string PickYear(std::string_view first, std::string_view second) {
  std::string t = DecodeText(first);
  if (t.empty()) {
    t = DecodeText(second);
    if (t.size() > 4) t.resize(4);
  }
  return t;
}

std::string CleanGenre(std::string_view slot) {
  std::string t = DecodeText(slot);
  const size_t close = t.rfind(')');
  if (close != std::string::npos) t.erase(0, close + 1);
  return t;
}

std::string TextAfterDescription(std::string_view content, bool with_language) {
  if (content.empty()) return {};
  const char encoding = content[0];
  std::string_view rest = content.substr(std::min<size_t>(with_language ? 4 : 1, content.size()));
  if (static_cast<unsigned char>(encoding) == 1) {
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
      if (rest[i] == 0 && rest[i + 1] == 0) {
        rest.remove_prefix(i + 2);
        break;
      }
    }
  } else {
    const size_t zero = rest.find('\0');
    if (zero != std::string_view::npos) rest.remove_prefix(zero + 1);
  }
  std::string text(1, encoding);
  text.append(rest.data(), rest.size());
  return DecodeText(text);
}

void TID3v2::Reset() {
  Present = false;
  MajorVersion = 0;
  TagSize = 0;
  Title.clear();
  Artist.clear();
  Album.clear();
  Track = 0;
  TrackText.clear();
  Year.clear();
  Genre.clear();
  Comment.clear();
  Composer.clear();
  EncodedBy.clear();
  Copyright.clear();
  Language.clear();
  Url.clear();
}

bool TID3v2::Load(const std::string& path) {
  Reset();
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  return Load(f, f.Size());
}

bool TID3v2::Load(File& file, int64_t size) {
  Reset();
  TagInfo info;
  if (!ReadTagHeader(file, size, info)) return false;
  if (!info.IsId3()) return true;
  Present = true;
  MajorVersion = info.MajorVersion;
  TagSize = static_cast<int32_t>(TotalTagSize(info));
  if (MajorVersion < 2 || MajorVersion > 4 || TagSize == 0) return true;

  ReadFrames(file, info.FileSize, info);

  const TagInfo& s = info;
  Title = PickText(s.Text(Slot::Title), s.Text(Slot::ContentGroup));
  Artist = PickText(s.Text(Slot::Artist), s.Text(Slot::OriginalArtist));
  Album = PickText(s.Text(Slot::Album), s.Text(Slot::OriginalAlbum));
  Track = ParseTrack(s.Text(Slot::Track));
  TrackText = DecodeText(s.Text(Slot::Track));
  Year = PickYear(s.Text(Slot::Year), s.Text(Slot::RecordingTime));
  Genre = CleanGenre(s.Text(Slot::Genre));
  Comment = TextAfterDescription(s.Text(Slot::Comment), true);
  Composer = DecodeText(s.Text(Slot::Composer));
  EncodedBy = DecodeText(s.Text(Slot::EncodedBy));
  Copyright = DecodeText(s.Text(Slot::Copyright));
  Language = DecodeText(s.Text(Slot::Language));
  Url = TextAfterDescription(s.Text(Slot::Url), false);
  return true;
}

void TID3v2::SetTitle(std::string_view v) { Title = TrimText(v); }
void TID3v2::SetArtist(std::string_view v) { Artist = TrimText(v); }
void TID3v2::SetAlbum(std::string_view v) { Album = TrimText(v); }
void TID3v2::SetYear(std::string_view v) { Year = TrimText(v); }
void TID3v2::SetGenre(std::string_view v) { Genre = TrimText(v); }
void TID3v2::SetComment(std::string_view v) { Comment = TrimText(v); }
void TID3v2::SetComposer(std::string_view v) { Composer = TrimText(v); }
void TID3v2::SetEncodedBy(std::string_view v) { EncodedBy = TrimText(v); }
void TID3v2::SetCopyright(std::string_view v) { Copyright = TrimText(v); }
void TID3v2::SetLanguage(std::string_view v) { Language = TrimText(v); }
void TID3v2::SetUrl(std::string_view v) { Url = TrimText(v); }

}  // namespace lirobox
