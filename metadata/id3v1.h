#pragma once
// The ID3v1 tag: a 128-byte block at the very end of an MP3 file.
//
//   offset  size  content
//        0     3  "TAG"
//        3    30  title
//       33    30  artist
//       63    30  album
//       93     4  year
//       97    30  comment (ID3v1.0) | 28 comment, 0, track (ID3v1.1)
//      127     1  genre index into GenreNames
//
// Texts are single-byte ANSI text stored byte for byte; they may hold zero bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lirobox {

class File;

inline constexpr int kGenreCount = 148;
extern const std::array<const char*, kGenreCount> GenreNames;

// The block's size: it takes the last 128 bytes of a file that has a tag.
inline constexpr int64_t kTagBlockSize = 128;
using TagBlock = std::array<unsigned char, kTagBlockSize>;

class TID3v1 {
 public:
  TID3v1() { Reset(); }

  void Reset();
  // True when the last 128 bytes could be read, tag or not (see Present).
  bool Load(const std::string& path);
  // The same on a file already open for reading whose size (File::Size) is
  // `size`: one read of the last 128 bytes.
  bool Load(File& file, int64_t size);
  // Writes the fields as the file's tag; a tag already there is overwritten
  // in place, otherwise the block is appended.
  bool Save(const std::string& path) const;
  // True when the file has no tag afterwards.
  bool Remove(const std::string& path) const;

  // Setters: right-trim (bytes <= 0x20), then cut to the field's capacity.
  void SetTitle(std::string_view v);
  void SetArtist(std::string_view v);
  void SetAlbum(std::string_view v);
  void SetYear(std::string_view v);
  void SetComment(std::string_view v);
  void SetTrack(uint8_t v) { Track = v; }
  void SetGenreIndex(uint8_t v) { GenreIndex = v; }

  // The 128-byte block that Save writes for the current fields: "TAG", the
  // texts (each cut to its capacity), zero bytes elsewhere; a Track above 0
  // puts 0 and Track into bytes 125 and 126; GenreIndex into byte 127.
  TagBlock MakeBlock() const;

  bool Present;
  uint8_t Version;  // 1 = ID3v1.0 layout, 2 = ID3v1.1 layout
  std::string Title, Artist, Album, Year, Comment;
  uint8_t Track;
  uint8_t GenreIndex;  // 255 = no genre
};

// Index of the GenreNames entry equal to `name`, ASCII letters compared
// without case; -1 when there is none.
int FindGenre(std::string_view name);

// A UTF-8 text as an ID3v1 field takes it: through the code page (one '?'
// per character it lacks), cut to 255 bytes before a setter trims and cuts
// it, so a short text followed by a long run of blanks still trims to the
// short text.
std::string ID3v1Text(std::string_view utf8);

// Module routines, exposed for tests.
bool ReadTagBlock(const std::string& path, TagBlock& block);
bool ReadTagBlock(File& file, int64_t size, TagBlock& block);
bool CutTagBlock(const std::string& path);
bool AppendTagBlock(const std::string& path, const TagBlock& block);
// Writes the block over the file's last 128 bytes (attributes reset first).
bool OverwriteTagBlock(const std::string& path, const TagBlock& block);
uint8_t DetectVersion(const TagBlock& block);
// Removes trailing bytes of value 0x20 or below.
std::string RightTrim(std::string_view text);

}  // namespace lirobox
