// The ID3v1 block: load from a file, then write the tag back and read it
// again; every text stays within its capacity and survives the round trip.
#include <cstring>

#include "fuzz/fuzz_file.h"
#include "metadata/id3v1.h"

using namespace lirobox;

namespace {

bool EndsTrimmed(const std::string& s) {
  return s.empty() || static_cast<unsigned char>(s.back()) > 0x20;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::WriteScratch(data, size);
  TID3v1 tag;
  bool loaded = tag.Load(path);
  FUZZ_CHECK(loaded == (size >= 128));
  FUZZ_CHECK(tag.Title.size() <= 30 && tag.Artist.size() <= 30 && tag.Album.size() <= 30);
  FUZZ_CHECK(tag.Year.size() <= 4 && tag.Comment.size() <= 30);
  FUZZ_CHECK(EndsTrimmed(tag.Title) && EndsTrimmed(tag.Comment) && EndsTrimmed(tag.Year));
  FUZZ_CHECK(tag.Version == 1 || tag.Version == 2);
  if (!tag.Present) {
    FUZZ_CHECK(tag.Title.empty() && tag.Track == 0 && tag.GenreIndex == 255 && tag.Version == 1);
  }

  if (size >= 128) {
    TagBlock block;
    std::memcpy(block.data(), data + size - 128, 128);
    uint8_t v = DetectVersion(block);
    FUZZ_CHECK(v == 1 || v == 2);
    if (tag.Present) FUZZ_CHECK(v == tag.Version);
  }

  // The setters: right-trim, then cut to the capacity.
  TID3v1 edited = tag;
  std::string_view text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  edited.SetTitle(text);
  edited.SetYear(text);
  FUZZ_CHECK(edited.Title.size() <= 30 && edited.Year.size() <= 4);
  FUZZ_CHECK(edited.Title == RightTrim(text).substr(0, 30));
  TagBlock made = edited.MakeBlock();
  FUZZ_CHECK(made[0] == 'T' && made[1] == 'A' && made[2] == 'G');

  if (tag.Present) {
    // Writing a loaded tag back keeps the file size and the texts.
    FUZZ_CHECK(tag.Save(path));
    TID3v1 back;
    FUZZ_CHECK(back.Load(path) && back.Present);
    FUZZ_CHECK(back.Title == tag.Title && back.Artist == tag.Artist && back.Album == tag.Album);
    FUZZ_CHECK(back.Year == tag.Year && back.GenreIndex == tag.GenreIndex);
    if (tag.Track > 0) FUZZ_CHECK(back.Track == tag.Track);
    File f;
    FUZZ_CHECK(f.Open(path, OpenMode::Read) && f.Size() == static_cast<int64_t>(size));
    f.Close();
    FUZZ_CHECK(tag.Remove(path));
    TID3v1 gone;
    FUZZ_CHECK(!gone.Load(path) || !gone.Present || size >= 256);
  }
  return 0;
}
