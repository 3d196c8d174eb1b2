#pragma once
// The ID3v2 tag at the start of an MP3 file: reading (major versions 2, 3
// and 4) into a fixed set of text fields, and writing an ID3v2.3 tag.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lirobox {

inline constexpr int kFrameSlots = 16;
// Slot order is also the order in which frames are written.
extern const std::array<const char*, kFrameSlots> FrameIdsV3;  // "TIT2", ...
extern const std::array<const char*, kFrameSlots> FrameIdsV2;  // "TT2", ...

// Working record of one read or write.
struct TagInfo {
  std::array<char, 3> Magic{};
  uint8_t MajorVersion = 0;
  uint8_t Revision = 0;
  uint8_t Flags = 0;
  std::array<uint8_t, 4> SizeBytes{};
  int64_t FileSize = 0;
  std::array<std::string, kFrameSlots> FrameTexts;
  bool RewriteNeeded = false;
  int32_t PaddingSize = 0;
};

// The 10-byte tag header and the file size; false when fewer than 10 bytes
// could be read.
bool ReadTagHeader(const std::string& path, TagInfo& info);
// Header + body + footer, counted from the first byte of the file; 0 when the
// tag would reach past the end of the file.
int64_t TotalTagSize(const TagInfo& info);
// Frame content (encoding byte first) to single-byte ANSI text, trimmed.
std::string DecodeText(std::string_view content);

class TID3v2 {
 public:
  TID3v2() { Reset(); }

  void Reset();
  // True when the first 10 bytes could be read, tag or not (see Present).
  bool Load(const std::string& path);
  // Writes the fields as an ID3v2.3 tag; true when the new tag is in the file.
  bool Save(const std::string& path) const;
  // Takes the tag off the start of the file.
  bool Remove(const std::string& path) const;

  // Setters trim leading and trailing bytes of 0x20 or below.
  void SetTitle(std::string_view v);
  void SetArtist(std::string_view v);
  void SetAlbum(std::string_view v);
  void SetYear(std::string_view v);
  void SetGenre(std::string_view v);
  void SetComment(std::string_view v);
  void SetComposer(std::string_view v);
  void SetEncodedBy(std::string_view v);
  void SetCopyright(std::string_view v);
  void SetLanguage(std::string_view v);
  void SetUrl(std::string_view v);
  void SetTrack(uint16_t v) { Track = v; }

  bool Present;
  uint8_t MajorVersion;
  int32_t TagSize;
  std::string Title, Artist, Album;
  uint16_t Track;
  std::string TrackText, Year, Genre, Comment, Composer, EncodedBy, Copyright, Language, Url;
};

}  // namespace lirobox
