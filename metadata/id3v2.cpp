// The ID3v2 tag, reading side: the tag header, the size rule, the
// frame loops of major versions 2, 3 and 4, and the text decoding. Save and
// Remove live in id3v2_writer.cpp.
#include "metadata/id3v2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "metadata/codepage.h"
#include "metadata/file_io.h"

namespace lirobox {

const std::array<const char*, kFrameSlots> FrameIdsV3 = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
    "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL",
};
const std::array<const char*, kFrameSlots> FrameIdsV2 = {
    "TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
    "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT",
};

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Frame header layout of one major version.
struct FrameLayout {
  int header_size;  // 10 or 6
  int id_size;      // 4 or 3
};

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
  unsigned char header[10] = {};
  int64_t got = file.ReadAt(0, header, sizeof header);
  if (got < 0) return false;
  // The bytes that were read go into the header fields, as many as there are.
  std::memcpy(info.Magic.data(), header, 3);
  info.MajorVersion = header[3];
  info.Revision = header[4];
  info.Flags = header[5];
  std::memcpy(info.SizeBytes.data(), header + 6, 4);
  if (size < 0) return false;
  info.FileSize = size;
  return got == static_cast<int64_t>(sizeof header);
}

int64_t TotalTagSize(const TagInfo& info) {
  // The size bytes are used as they are: their top bits are not masked off.
  int64_t size = static_cast<int64_t>(info.SizeBytes[0]) * (1 << 21) +
                 static_cast<int64_t>(info.SizeBytes[1]) * (1 << 14) +
                 static_cast<int64_t>(info.SizeBytes[2]) * (1 << 7) +
                 static_cast<int64_t>(info.SizeBytes[3]) + 10;
  if (info.Flags & 0x10) size += 10;  // footer
  if (size > info.FileSize) return 0;
  return size;
}

uint32_t FrameSize(uint8_t major_version, const unsigned char* b) {
  if (major_version == 2) {
    return (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | uint32_t{b[2]};
  }
  if (major_version == 4) {
    // The tag header's rule without its added 10, top bits not masked.
    return uint32_t{b[0]} * (1u << 21) + uint32_t{b[1]} * (1u << 14) + uint32_t{b[2]} * (1u << 7) +
           uint32_t{b[3]};
  }
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

void StoreFrame(std::string_view id, const std::string& content, TagInfo& info) {
  if (content.empty()) return;
  unsigned char encoding = static_cast<unsigned char>(content[0]);
  if (encoding > 1) return;
  const auto& ids = info.MajorVersion > 2 ? FrameIdsV3 : FrameIdsV2;
  for (int slot = 0; slot < kFrameSlots; ++slot) {
    if (id == ids[slot]) info.FrameTexts[slot] = content;
  }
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
void ReadFrames(File& file, int64_t file_size, TagInfo& info) {
  const int64_t tag_size = TotalTagSize(info);
  const bool v2 = info.MajorVersion == 2;
  const FrameLayout layout = v2 ? FrameLayout{6, 3} : FrameLayout{10, 4};

  if (file_size < 0) return;
  TagBytes bytes(file, tag_size);
  int64_t position = 10;

  while (position < tag_size && position < file_size) {
    std::string content(kFrameContentLimit, '\0');
    unsigned char header[10] = {};
    if (!bytes.Read(position, header, layout.header_size)) break;
    if (header[0] < 'A' || header[0] > 'Z') break;  // padding, or not a frame
    const int64_t content_start = position + layout.header_size;
    const uint32_t size = FrameSize(info.MajorVersion, header + layout.id_size);
    const int64_t to_read = std::min<int64_t>(size, kFrameContentLimit);
    if (to_read > 0 && !bytes.Read(content_start, content.data(), to_read)) break;
    // Bit 7 of the second flags byte (compression in ID3v2.3): not stored.
    const bool skipped = !v2 && (header[9] & 0x80) != 0;
    if (!skipped) {
      StoreFrame(std::string_view(reinterpret_cast<const char*>(header), layout.id_size), content,
                 info);
    }
    position = content_start + size;  // 64-bit: a huge size just ends the loop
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

bool ParseInt32(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;  // no digits
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  int64_t result;
  if (hex) {
    // Hexadecimal digits give the 32-bit pattern, so $FFFFFFFF is -1.
    result = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    if (negative) result = -result;
    if (result > INT32_MAX) return false;
  } else {
    result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (result > INT32_MAX || result < INT32_MIN) return false;
  }
  value = static_cast<int32_t>(result);
  return true;
}

uint16_t ParseTrack(std::string_view slot) {
  std::string t = DecodeText(slot);
  const size_t slash = t.find('/');
  if (slash != std::string::npos) t.resize(slash);
  int32_t value = 0;
  if (!ParseInt32(t, value)) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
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
  if (std::memcmp(info.Magic.data(), "ID3", 3) != 0) return true;
  Present = true;
  MajorVersion = info.MajorVersion;
  TagSize = static_cast<int32_t>(TotalTagSize(info));
  if (MajorVersion < 2 || MajorVersion > 4 || TagSize == 0) return true;

  ReadFrames(file, info.FileSize, info);

  const auto& s = info.FrameTexts;  // slot n (1-based) is s[n - 1]
  Title = PickText(s[0], s[14]);
  Artist = PickText(s[1], s[13]);
  Album = PickText(s[2], s[15]);
  Track = ParseTrack(s[3]);
  TrackText = DecodeText(s[3]);
  Year = PickYear(s[4], s[12]);
  Genre = CleanGenre(s[5]);
  Comment = TextAfterDescription(s[6], true);
  Composer = DecodeText(s[7]);
  EncodedBy = DecodeText(s[8]);
  Copyright = DecodeText(s[9]);
  Language = DecodeText(s[10]);
  Url = TextAfterDescription(s[11], false);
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
