// The ID3v1 tag: reading, writing and removing the 128-byte block
// at the end of a file, and the table of genre names.
#include "metadata/id3v1.h"

#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "base/file_io.h"
#include "base/path_parts.h"
#include "metadata/tag_file_write.h"

namespace lirobox {

const std::array<const char*, kGenreCount> GenreNames = {
    // 0-9
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal",
    // 10-19
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    // 20-29
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient",
    "Trip-Hop", "Vocal", "Jazz+Funk",
    // 30-39
    "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise",
    // 40-49
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic",
    // 50-59
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta",
    // 60-69
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes",
    // 70-79
    "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock",
    // 80-89
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass",
    // 90-99
    "Avantgarde", "Gothic Rock", "Progessive Rock", "Psychedelic Rock", "Symphonic Rock",
    "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
    // 100-109
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass",
    "Primus", "Porn Groove",
    // 110-119
    "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad",
    "Rhythmic Soul", "Freestyle",
    // 120-129
    "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa",
    "Drum & Bass", "Club-House", "Hardcore",
    // 130-139
    "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap",
    "Heavy Metal", "Black Metal", "Crossover",
    // 140-147
    "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime", "JPop",
    "Synthpop",
};

namespace {

constexpr size_t kTextCapacity = 30;
constexpr size_t kYearCapacity = 4;

bool IsTag(const TagBlock& block) {
  return block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

// A text field ends at its first zero byte; the bytes after it (left over
// from an older, longer text) are not part of it.
std::string Field(const TagBlock& block, size_t offset, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(block.data()) + offset, size);
  return RightTrim(text.substr(0, text.find('\0')));
}

std::string TrimAndCut(std::string_view v, size_t capacity) {
  std::string t = RightTrim(v);
  if (t.size() > capacity) t.resize(capacity);
  return t;
}

void Put(TagBlock& block, size_t offset, const std::string& text, size_t capacity) {
  std::memcpy(block.data() + offset, text.data(), std::min(text.size(), capacity));
}

// Writes the block at the file's end (over its last 128 bytes, or after
// them), after lifting the file's attributes, through the rollback journal;
// true when all of it is in the file and on the disk.
bool WriteBlockAt(const std::string& path, const TagBlock& block, bool at_end_minus_block) {
  AttributesForWrite attributes;  // put back unless the block is written
  attributes.Clear(path);         // outcome ignored
  FileStamp stamp;
  if (!FileStampOf(path, stamp) || stamp.size < 0) return false;
  const int64_t size = stamp.size;
  int64_t position = size;
  if (at_end_minus_block) {
    if (size < kTagBlockSize) return false;
    position = size - kTagBlockSize;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(block.data()), kTagBlockSize);
  if (!WriteInPlaceJournaled(path, position, bytes, position + kTagBlockSize, size)) return false;
  attributes.Keep();
  return true;
}

}  // namespace

int FindGenre(std::string_view name) {
  for (int i = 0; i < kGenreCount; ++i) {
    if (EqualNoCase(name, GenreNames[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

std::string ID3v1Text(std::string_view utf8) { return Utf8ToAnsi(utf8).substr(0, 255); }

std::string RightTrim(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 0x20) --n;
  return std::string(text.substr(0, n));
}

bool ReadTagBlock(const std::string& path, TagBlock& block) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  return ReadTagBlock(f, f.Size(), block);
}

bool ReadTagBlock(File& file, int64_t size, TagBlock& block) {
  if (size < kTagBlockSize) return false;  // also -1 on error
  return file.ReadAt(size - kTagBlockSize, block.data(), kTagBlockSize) == kTagBlockSize;
}

bool CutTagBlock(const std::string& path) {
  AttributesForWrite attributes;  // put back unless the block is cut
  attributes.Clear(path);         // outcome ignored
  FileStamp stamp;
  if (!FileStampOf(path, stamp)) return false;
  const int64_t size = stamp.size;
  if (size < kTagBlockSize) return false;
  // The cut bytes are kept in the journal until the shorter file is on the disk.
  if (!WriteInPlaceJournaled(path, size - kTagBlockSize, {}, size - kTagBlockSize, size)) {
    return false;
  }
  attributes.Keep();
  return true;
}

bool AppendTagBlock(const std::string& path, const TagBlock& block) {
  return WriteBlockAt(path, block, false);
}

bool OverwriteTagBlock(const std::string& path, const TagBlock& block) {
  return WriteBlockAt(path, block, true);
}

uint8_t DetectVersion(const TagBlock& block) {
  if (block[125] == 0 && block[126] != 0) return 2;
  if (block[125] == 32 && block[126] != 32) return 2;
  return 1;
}

TagBlock TID3v1::MakeBlock() const {
  TagBlock block{};
  block[0] = 'T';
  block[1] = 'A';
  block[2] = 'G';
  Put(block, 3, Title, kTextCapacity);
  Put(block, 33, Artist, kTextCapacity);
  Put(block, 63, Album, kTextCapacity);
  Put(block, 93, Year, kYearCapacity);
  Put(block, 97, Comment, kTextCapacity);
  if (Track > 0) {
    block[125] = 0;
    block[126] = Track;
  }
  block[127] = GenreIndex;
  return block;
}

void TID3v1::Reset() {
  Present = false;
  Version = 1;
  Title.clear();
  Artist.clear();
  Album.clear();
  Year.clear();
  Comment.clear();
  Track = 0;
  GenreIndex = 255;
}

bool TID3v1::Load(const std::string& path) {
  Reset();
  // A save that a power cut interrupted is finished first.
  if (!RecoverInterruptedSave(path)) return false;
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  return Load(f, f.Size());
}

bool TID3v1::Load(File& file, int64_t size) {
  Reset();
  TagBlock block{};
  if (!ReadTagBlock(file, size, block)) return false;
  if (!IsTag(block)) return true;
  Present = true;
  Version = DetectVersion(block);
  Title = Field(block, 3, 30);
  Artist = Field(block, 33, 30);
  Album = Field(block, 63, 30);
  Year = Field(block, 93, 4);
  if (Version == 1) {
    Comment = Field(block, 97, 30);
  } else {
    Comment = Field(block, 97, 28);
    Track = block[126];
  }
  GenreIndex = block[127];
  return true;
}

bool TID3v1::Save(const std::string& path) const {
  if (!RecoverInterruptedSave(path)) return false;
  const TagBlock block = MakeBlock();
  // Find out whether the file already ends in a tag; a file that cannot be
  // read (or is shorter than a block) is left alone.
  TagBlock old{};
  if (!ReadTagBlock(path, old)) return false;
  // A tag already there is overwritten in place, so a failing write never
  // leaves the file without one; otherwise the block is appended.
  if (IsTag(old)) return OverwriteTagBlock(path, block);
  return AppendTagBlock(path, block);
}

bool TID3v1::Remove(const std::string& path) const {
  if (!RecoverInterruptedSave(path)) return false;
  TagBlock block{};
  if (!ReadTagBlock(path, block)) return false;
  if (!IsTag(block)) return true;
  return CutTagBlock(path);
}

void TID3v1::SetTitle(std::string_view v) { Title = TrimAndCut(v, kTextCapacity); }
void TID3v1::SetArtist(std::string_view v) { Artist = TrimAndCut(v, kTextCapacity); }
void TID3v1::SetAlbum(std::string_view v) { Album = TrimAndCut(v, kTextCapacity); }
void TID3v1::SetYear(std::string_view v) { Year = TrimAndCut(v, kYearCapacity); }
void TID3v1::SetComment(std::string_view v) { Comment = TrimAndCut(v, kTextCapacity); }

}  // namespace lirobox
