// The ID3v2 reader over a file, the picture listing and its lazy reads, and
// the text helpers over the raw input.
#include "fuzz/fuzz_file.h"
#include "base/codepage.h"
#include "base/file_io.h"
#include "base/image_kind.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_header.h"
#include "metadata/id3v2_pictures.h"
#include "base/whole_number.h"

using namespace lirobox;

namespace {

bool Trimmed(const std::string& s) {
  return s.empty() || (static_cast<unsigned char>(s.front()) > 0x20 &&
                       static_cast<unsigned char>(s.back()) > 0x20);
}

// Well-formed UTF-8: decoding it and encoding it again gives the same bytes.
bool WellFormed(const std::string& s) { return WideToUtf8(Utf8ToWide(s)) == s; }

bool Trimmed(const FrameText& t) { return Trimmed(t.Ansi) && Trimmed(t.Utf8) && WellFormed(t.Utf8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::WriteScratch(data, size);
  TID3v2 tag;
  bool loaded = tag.Load(path);
  FUZZ_CHECK(loaded == (size >= 10));
  FUZZ_CHECK(tag.TagSize >= 0 && static_cast<size_t>(tag.TagSize) <= size);
  if (tag.Present) {
    FUZZ_CHECK(data[0] == 'I' && data[1] == 'D' && data[2] == '3');
    FUZZ_CHECK(tag.MajorVersion == data[3]);
  } else {
    FUZZ_CHECK(tag.TagSize == 0 && tag.MajorVersion == 0 && tag.Title.empty());
  }
  for (const std::string* s : {&tag.Title, &tag.Artist, &tag.Album, &tag.TrackText,
                               &tag.Comment, &tag.Composer, &tag.EncodedBy, &tag.Copyright,
                               &tag.Language, &tag.Url}) {
    // A frame gives at most 499 text bytes, trimmed at both ends.
    FUZZ_CHECK(s->size() <= 499 && Trimmed(*s));
  }
  // The genre loses everything up to its last ')' and the year may be the
  // first four bytes of a date: neither is trimmed again.
  FUZZ_CHECK(tag.Genre.size() <= 499 && tag.Year.size() <= 499);
  // The UTF-8 forms: well-formed, trimmed where the ANSI field is, empty
  // where it is.
  const std::pair<const std::string*, const std::string*> forms[] = {
      {&tag.Title, &tag.TitleUtf8()},         {&tag.Artist, &tag.ArtistUtf8()},
      {&tag.Album, &tag.AlbumUtf8()},         {&tag.TrackText, &tag.TrackTextUtf8()},
      {&tag.Comment, &tag.CommentUtf8()},     {&tag.Composer, &tag.ComposerUtf8()},
      {&tag.EncodedBy, &tag.EncodedByUtf8()}, {&tag.Copyright, &tag.CopyrightUtf8()},
      {&tag.Language, &tag.LanguageUtf8()},   {&tag.Url, &tag.UrlUtf8()},
      {&tag.Genre, &tag.GenreUtf8()},         {&tag.Year, &tag.YearUtf8()},
  };
  for (const auto& [ansi, utf8] : forms) {
    FUZZ_CHECK(WellFormed(*utf8) && ansi->empty() == utf8->empty());
    if (ansi != &tag.Genre && ansi != &tag.Year) FUZZ_CHECK(Trimmed(*utf8));
  }
  // A load of the UTF-8 forms alone gives the same UTF-8 texts and track,
  // and no ANSI text.
  {
    File file;
    TID3v2 utf8_only;
    FUZZ_CHECK(file.Open(path, OpenMode::Read));
    FUZZ_CHECK(utf8_only.Load(file, file.Size(), TextForms::Utf8Only) == loaded);
    FUZZ_CHECK(utf8_only.Track == tag.Track && utf8_only.TagSize == tag.TagSize);
    const std::pair<const std::string*, const std::string*> both[] = {
        {&utf8_only.TitleUtf8(), &tag.TitleUtf8()},   {&utf8_only.ArtistUtf8(), &tag.ArtistUtf8()},
        {&utf8_only.AlbumUtf8(), &tag.AlbumUtf8()},   {&utf8_only.YearUtf8(), &tag.YearUtf8()},
        {&utf8_only.GenreUtf8(), &tag.GenreUtf8()},   {&utf8_only.CommentUtf8(), &tag.CommentUtf8()},
        {&utf8_only.TrackTextUtf8(), &tag.TrackTextUtf8()}, {&utf8_only.UrlUtf8(), &tag.UrlUtf8()},
    };
    for (const auto& [got, want] : both) FUZZ_CHECK(*got == *want);
    FUZZ_CHECK(utf8_only.Title.empty() && utf8_only.Comment.empty() && utf8_only.Url.empty());
  }

  // The pictures: listed from the frames' heads, each read back whole, in
  // file order; a picture whose bytes stand in the file as they are is
  // exactly those bytes.
  {
    const std::vector<PictureInfo> by_path = ListPictures(path);
    File file;
    FUZZ_CHECK(file.Open(path, OpenMode::Read));
    const int64_t file_size = file.Size();
    const std::vector<PictureInfo> pictures = ListPictures(file, file_size);
    FUZZ_CHECK(pictures == by_path);
    if (!tag.Present) FUZZ_CHECK(pictures.empty());
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    int last_index = -1;
    for (const PictureInfo& p : pictures) {
      FUZZ_CHECK(p.Index > last_index);
      last_index = p.Index;
      FUZZ_CHECK(p.Bytes > 0 && p.Bytes <= static_cast<int64_t>(size));
      FUZZ_CHECK(PictureTypeName(p.Type) != nullptr && WellFormed(p.Description));
      FUZZ_CHECK(p.DataStart == -1 ||
                 (p.DataStart >= 10 && p.DataStart + p.Bytes <= static_cast<int64_t>(size)));
      const std::optional<std::string> bytes = ReadPictureData(file, file_size, p);
      FUZZ_CHECK(bytes && static_cast<int64_t>(bytes->size()) == p.Bytes);
      if (p.DataStart >= 0) {
        FUZZ_CHECK(*bytes == whole.substr(static_cast<size_t>(p.DataStart),
                                          static_cast<size_t>(p.Bytes)));
      }
      FUZZ_CHECK(ReadPictureData(path, p) == bytes);
      const std::string_view kind = ImageKindOf(*bytes);
      FUZZ_CHECK(kind.empty() || kind == "image/jpeg" || kind == "image/png");
      if (ImageLooksWhole(*bytes)) FUZZ_CHECK(!kind.empty());
    }
    const int cover = CoverIndex(pictures);
    FUZZ_CHECK(cover >= -1 && cover < static_cast<int>(pictures.size()));
    FUZZ_CHECK((cover == -1) == pictures.empty());
  }

  // The helpers take any content.
  std::string_view content(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(Trimmed(DecodeText(content)));
  FUZZ_CHECK(Trimmed(TextAfterDescription(content, true)));
  FUZZ_CHECK(Trimmed(TextAfterDescription(content, false)));
  ParseTrack(content);
  for (WholeNumberRules rules : {kIniNumber, kTrackTextNumber, kTrackFieldNumber}) {
    ParseWholeNumber(content, rules);
  }
  FUZZ_CHECK(WellFormed(CleanGenre(content).Utf8));
  FUZZ_CHECK(WellFormed(AnsiToUtf8(content)));
  size_t half = size / 2;
  PickText(content.substr(0, half), content.substr(half));
  FUZZ_CHECK(WellFormed(PickYear(content.substr(0, half), content.substr(half)).Utf8));
  TagInfo info;
  ReadTagHeader(path, info);
  TotalTagSize(info);

  // The header parsers on the raw input: what parses under the writer's rules
  // renders back to the same bytes, and where the reader's rules accept the
  // same header they read the same fields.
  if (const std::optional<TagHeader> h = ParseTagHeader(content)) {
    FUZZ_CHECK(RenderTagHeader(*h) == content.substr(0, kTagHeaderSize));
  }
  for (uint8_t major : {2, 3, 4}) {
    const std::string_view header = content.substr(0, FrameHeaderSize(major));
    const std::optional<FrameHeader> strict = ParseFrameHeader(content, major, HeaderRules::Strict);
    if (strict) FUZZ_CHECK(RenderFrameHeader(*strict, major) == header);
    const std::optional<FrameHeader> loose = ParseFrameHeader(content, major, HeaderRules::Loose);
    if (loose && strict) FUZZ_CHECK(*loose == *strict);
  }
  for (uint8_t major : {3, 4}) {
    const std::optional<size_t> extended = ExtendedHeaderSize(content, major);
    FUZZ_CHECK(!extended || *extended <= size);
  }
  return 0;
}
