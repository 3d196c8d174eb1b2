// The pictures of a tag: the listing in every tag version and frame form,
// the lazy read of a picture's bytes, frames that are no pictures, and the
// picture edits of a save, which keep every other frame byte for byte.
#include "metadata/id3v2_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/image_kind.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_frames.h"
#include "tests/metadata/tag_fixtures.h"
#include "tests/support/bytes.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Audio;
using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Picture bytes that begin like the image kind they claim to be and that
// differ per `seed`.
std::string Jpeg(size_t size, unsigned seed) {
  Bytes b;
  b.u8({0xFF, 0xD8, 0xFF, 0xE0});
  // The filler covers offsets 4 to size - 3, which leaves room for the two end bytes, so the
  // string is exactly `size` bytes long: 4 + 694 + 2 for 700. Sizes under 6 still give 6 bytes.
  // Tests compare these sizes with the listed ones.
  for (size_t i = 4; i + 2 < size; ++i) b.u8(static_cast<unsigned>(i * seed + i / 7));
  b.u8({0xFF, 0xD9});
  return b.str();
}
// Eight signature bytes, filler up to size - 13 and a closing twelve-byte chunk add up to `size`
// from 20 on. For 90 that is 8 + 70 + 12.
std::string Png(size_t size) {
  Bytes b;
  b.ascii("\x89PNG\r\n\x1A\n");
  for (size_t i = 8; i + 12 < size; ++i) b.u8(static_cast<unsigned>(i * 7));
  // The explicit length 12 is needed because the literal starts with zero bytes: built from the
  // bare pointer, the view would be empty and the picture would have no end chunk.
  b.ascii(std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
  return b.str();
}

// Builds the content of an APIC frame with encoding 0: encoding byte, MIME type, zero, picture
// type, description, zero, picture bytes. With "image/jpeg" and no description, 14 bytes stand
// before the picture. A zero inside `mime` or `description` would end that field early.
Bytes Apic(unsigned type, std::string_view mime, std::string_view description,
           std::string_view data) {
  return Bytes().u8(0).ascii(mime).u8(0).u8(type).ascii(description).u8(0).raw(data);
}

// The size in the header counts frames and padding but not the ten header bytes themselves, as
// ID3v2 defines it. Cases that need a size at odds with the frames build their tag by hand
// instead.
std::string Tag(unsigned major, unsigned flags, const Bytes& frames, size_t padding = 64) {
  return Bytes()
      .id3v2Header(major, 0, flags, static_cast<uint32_t>(frames.size() + padding))
      .append(frames)
      .zeros(padding)
      .str();
}

// The frames of the file's tag, whole.
std::vector<TagFrame> FramesOf(const std::string& path, uint8_t* major = nullptr) {
  const std::string file = ReadAll(path);
  TagInfo info;
  File f;
  EXPECT_TRUE(f.Open(path, OpenMode::Read));
  EXPECT_TRUE(ReadTagHeader(f, f.Size(), info));
  if (major != nullptr) *major = info.MajorVersion;
  const int64_t total = TotalTagSize(info);
  // The view starts after the ten header bytes and ends where the tag ends, so padding is passed
  // in but audio is not. This needs a file whose tag fits it: a total of 0 would make the length
  // wrap round.
  return ReadWholeFrames(std::string_view(file).substr(10, static_cast<size_t>(total - 10)),
                         info.MajorVersion, info.Flags);
}

std::vector<std::string> DataOf(const std::string& path) {
  std::vector<std::string> out;
  for (const PictureInfo& p : ListPictures(path)) {
    const std::optional<std::string> data = ReadPictureData(path, p);
    // An unreadable picture leaves a marker and is not dropped, so the result keeps one entry per
    // listed picture and a comparison shows which one failed.
    out.push_back(data ? *data : "<unreadable>");
  }
  return out;
}

struct ListingCase {
  const char* name;
  std::string tag;
  // The initializers below fill Type, Mime, Description and Bytes in that order and leave the rest
  // at their defaults.
  std::vector<PictureInfo> expected;  // Index and DataStart not compared
  // The decoded picture bytes in the same order as `expected`; compared as a whole through DataOf.
  std::vector<std::string> data;
};

std::vector<ListingCase> ListingCases() {
  // The sizes 700, 300 and 90 come back as the byte counts in the expected listings, so changing
  // one here means changing those too.
  const std::string front = Jpeg(700, 3), back = Jpeg(300, 5), png = Png(90);
  std::vector<ListingCase> cases;
  // The types run 4, 3, 8, so a listing sorted by type or with the front cover moved first would
  // fail here.
  cases.push_back(
      {"v23 three pictures in file order",
       Tag(3, 0,
           Bytes()
               .frame("TIT2", Bytes::Latin1Text("Song"))
               .frame("APIC", Apic(4, "image/jpeg", "back", back))
               .frame("APIC", Apic(3, "image/jpeg", "", front))
               .frame("APIC", Apic(8, "image/png", "the band", png))),
       {{4, "image/jpeg", "back", 300}, {3, "image/jpeg", "", 700}, {8, "image/png", "the band", 90}},
       {back, front, png}});
  // Only the description follows the encoding byte. The MIME type stays single-byte text closed by
  // one zero, which is the 0 of {0, 3}, with the picture type after it; the UTF-16 description
  // needs two zero bytes as its end.
  cases.push_back({"v23 UTF-16 description",
                   Tag(3, 0,
                       Bytes().frame("APIC", Bytes()
                                                 .u8(1)
                                                 .ascii("image/jpeg")
                                                 .u8({0, 3})
                                                 .utf16le(u"表紙")
                                                 .u8({0, 0})
                                                 .raw(front))),
                   {{3, "image/jpeg", "表紙", 700}},
                   {front}});
  // With encoding 3 the description is UTF-8 and ends at a single zero byte, unlike the UTF-16
  // case above. The expected text has the same bytes, since listings give descriptions in UTF-8.
  cases.push_back({"v24 UTF-8 description",
                   Tag(4, 0,
                       Bytes().frame4("APIC", Bytes()
                                                  .u8(3)
                                                  .ascii("image/png")
                                                  .u8({0, 3})
                                                  .ascii("Обложка")
                                                  .u8(0)
                                                  .raw(png))),
                   {{3, "image/png", "Обложка", 90}},
                   {png}});
  // A data length indicator and the frame's own unsynchronisation: the
  // picture is read through them.
  {
    const std::string content = Apic(3, "image/jpeg", "", front).str();
    std::string unsynchronised;
    // Stuffs a zero byte after every 0xFF. Undoing it drops that zero again, so the 714 content
    // bytes (14 before the picture, 700 of picture) grow by one for each 0xFF. The JPEG start and
    // end markers alone make sure there are some.
    for (size_t i = 0; i < content.size(); ++i) {
      unsynchronised.push_back(content[i]);
      if (static_cast<unsigned char>(content[i]) == 0xFF) unsynchronised.push_back('\0');
    }
    // In ID3v2.4 the second flags byte 0x03 joins unsynchronisation (0x02) and data length
    // indicator (0x01). The four length bytes come first and hold the size before stuffing, while
    // the frame size counts the length bytes and the stuffed content. The listing must still
    // report 700 bytes.
    cases.push_back({"v24 unsynchronised frame with a data length",
                     Tag(4, 0,
                         Bytes().frame4("APIC",
                                        Bytes()
                                            .syncsafe(static_cast<uint32_t>(content.size()))
                                            .raw(unsynchronised),
                                        0, 0x03)),
                     {{3, "image/jpeg", "", 700}},
                     {front}});
    // Here flag 0x80 in the tag header covers the whole tag. The tag size counts the stuffed bytes
    // plus the ten of the frame header, but the frame size is the decoded 714, so the frame is put
    // together by hand. Its own header holds no 0xFF and needs no stuffing.
    cases.push_back({"v23 unsynchronised tag",
                     Bytes()
                         .id3v2Header(3, 0, 0x80, static_cast<uint32_t>(unsynchronised.size() + 10))
                         .ascii("APIC")
                         .be32(static_cast<uint32_t>(content.size()))
                         .u8({0, 0})
                         .raw(unsynchronised)
                         .str(),
                     {{3, "image/jpeg", "", 700}},
                     {front}});
  }
  // A PIC frame carries a three-letter format without a terminator in place of a MIME type; "JPG"
  // is listed as image/jpeg and "BMP" as image/bmp. In the second picture the two zero bytes after
  // "BMP" are type 0 and the end of an empty description.
  cases.push_back({"v22 PIC with an image format",
                   Tag(2, 0,
                       Bytes()
                           .frame2("TT2", Bytes::Latin1Text("Old"))
                           .frame2("PIC", Bytes().u8(0).ascii("JPG").u8(3).ascii("cover").u8(0).raw(front))
                           .frame2("PIC", Bytes().u8(0).ascii("BMP").u8(0).u8(0).raw(back))),
                   {{3, "image/jpeg", "cover", 700}, {0, "image/bmp", "", 300}},
                   {front, back}});
  // Not pictures that can be read: each is left out, the ones around it
  // stay.
  cases.push_back({"zero-length frame, no terminator, no picture bytes, unknown encoding",
                   Tag(3, 0,
                       Bytes()
                           .frame("APIC", Bytes())
                           .frame("APIC", Bytes().u8(0).ascii("image/jpeg"))
                           .frame("APIC", Bytes().u8(0).ascii("image/jpeg").u8({0, 3}).ascii("d").u8(0))
                           .frame("APIC", Bytes().u8(7).ascii("image/jpeg").u8({0, 3, 0}).raw(front))
                           .frame("APIC", Apic(4, "image/jpeg", "", back))),
                   {{4, "image/jpeg", "", 300}},
                   {back}});
  // A wrong MIME type is listed as it stands: what the bytes are is for
  // whoever shows them (ImageKindOf).
  cases.push_back({"wrong MIME type",
                   Tag(3, 0, Bytes().frame("APIC", Apic(3, "text/plain", "", png))),
                   {{3, "text/plain", "", 90}},
                   {png}});
  // A picture frame larger than the tag: not listed.
  cases.push_back({"frame larger than the tag",
                   Bytes()
                       .id3v2Header(3, 0, 0, 40)
                       .frame("APIC", Apic(4, "image/jpeg", "", back))
                       .str(),
                   {},
                   {}});
  return cases;
}

TEST(Pictures, AreListedWithoutTheirBytesAndReadWhenAsked) {
  TempDir dir;
  for (const ListingCase& c : ListingCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("song.mp3");
    // Audio follows every tag, so a reader that runs past the tag finds more bytes instead of the
    // end of the file. The oversized frame case depends on this: its 324 bytes are all in the
    // file, but the tag claims only 40.
    WriteAll(path, c.tag + Audio(2000));
    std::vector<PictureInfo> got = ListPictures(path);
    // An assertion and not an expectation, because the loop below indexes `expected` by the
    // positions of `got`. A wrong count ends the whole test, later cases included.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Type, c.expected[i].Type);
      EXPECT_EQ(got[i].Mime, c.expected[i].Mime);
      EXPECT_EQ(got[i].Description, c.expected[i].Description);
      EXPECT_EQ(got[i].Bytes, c.expected[i].Bytes);
    }
    EXPECT_EQ(DataOf(path), c.data);
  }
}

TEST(Pictures, APlainPictureIsReadFromWhereItStands) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const std::string front = Jpeg(5000, 9);
  const std::string tag = Tag(3, 0, Bytes().frame("APIC", Apic(3, "image/jpeg", "", front)));
  WriteAll(path, tag + Audio(1000));
  const std::vector<PictureInfo> pictures = ListPictures(path);
  ASSERT_EQ(pictures.size(), 1u);
  // The tag starts at file offset 0, so an offset inside the tag string is also a file offset.
  // Here it is 34: ten bytes of tag header, ten of frame header and 14 of picture fields.
  const size_t at = tag.find(front);
  EXPECT_EQ(pictures[0].DataStart, static_cast<int64_t>(at));
}

TEST(Pictures, APictureTheFileNoLongerHoldsAsListedIsNotRead) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteAll(path, Tag(3, 0, Bytes().frame("APIC", Apic(3, "image/jpeg", "", Jpeg(800, 3)))) +
                     Audio(1000));
  // This listing is kept while the file is rewritten below. Both pictures use seed 3 and equal
  // fields, so they start alike in the same place, and it is the size, 800 against 400, that tells
  // them apart.
  const std::vector<PictureInfo> pictures = ListPictures(path);
  ASSERT_EQ(pictures.size(), 1u);
  // Another program put a smaller picture in its place.
  WriteAll(path, Tag(3, 0, Bytes().frame("APIC", Apic(3, "image/jpeg", "", Jpeg(400, 3)))) +
                     Audio(1000));
  EXPECT_FALSE(ReadPictureData(path, pictures[0]));
  // Gone altogether.
  WriteAll(path, Audio(1000));
  EXPECT_FALSE(ReadPictureData(path, pictures[0]));
  EXPECT_TRUE(ListPictures(path).empty());
  // A file that cannot be opened gives an empty list, just like a file without pictures; callers
  // cannot tell the two apart from the result.
  EXPECT_TRUE(ListPictures(dir.File("missing.mp3")).empty());
}

TEST(Pictures, TheCoverIsTheFrontElseTheFirst) {
  // Builds a listing in which only the types differ, so the choice can rest on nothing but type
  // and position.
  auto with = [](std::vector<uint8_t> types) {
    std::vector<PictureInfo> p;
    for (uint8_t t : types) p.push_back({t, "image/jpeg", "", 1});
    return CoverIndex(p);
  };
  EXPECT_EQ(with({}), -1);
  EXPECT_EQ(with({4, 8}), 0);
  // With two front covers the earlier one wins, at index 1, even though another picture comes
  // before it. No pictures at all give -1, which must be checked before it is used as an index.
  EXPECT_EQ(with({4, 3, 3}), 1);
  EXPECT_STREQ(PictureTypeName(3), "Front cover");
  // A type past the known names falls back to "Other", so a type byte taken from a file needs no
  // range check before it is named.
  EXPECT_STREQ(PictureTypeName(200), "Other");
}

TEST(ImageKind, ByTheBytesAloneAndWhetherTheyAreCutShort) {
  const std::string jpeg = Jpeg(400, 3), png = Png(100);
  struct Case {
    const char* name;
    std::string bytes;
    // Empty when the bytes are of no recognised kind. Such bytes also never count as whole, as the
    // GIF and empty cases expect.
    std::string_view kind;
    // Whole means the end marker is there: zero bytes after a JPEG's end are accepted, while a cut
    // that loses the end is not. The kind is still recognised from the first bytes of a cut
    // picture.
    bool whole;
  } cases[] = {
      {"jpeg", jpeg, "image/jpeg", true},
      {"jpeg, zero bytes after its end", jpeg + std::string(5, '\0'), "image/jpeg", true},
      {"jpeg cut short", jpeg.substr(0, 300), "image/jpeg", false},
      {"png", png, "image/png", true},
      {"png cut short", png.substr(0, 60), "image/png", false},
      {"gif", "GIF89a....", "", false},
      {"empty", "", "", false},
      {"jpeg start only", "\xFF\xD8\xFF", "image/jpeg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImageKindOf(c.bytes), c.kind);
    EXPECT_EQ(ImageLooksWhole(c.bytes), c.whole);
  }
}

// A tag with three pictures and frames of every kind around them.
Bytes ThreePictureFrames(unsigned major, const std::string& front, const std::string& back,
                         const std::string& artist) {
  Bytes b;
  // Appends to `b` and returns a reference to it, so the calls below matter for their side effect
  // and their order. Version 4 needs its own form because its frame sizes are syncsafe, which
  // differs from big-endian as soon as a frame has 128 bytes or more.
  auto frame = [&](std::string_view id, const Bytes& content) -> Bytes& {
    return major == 4 ? b.frame4(id, content) : b.frame(id, content);
  };
  // The order fixes the indexes that the tests use: front at 1, back at 3, artist at 5, and PRIV
  // last at 6. Moving a frame breaks the test that skips index 1 in its comparison.
  frame("TIT2", Bytes::Latin1Text("Song"));
  frame("APIC", Apic(3, "image/jpeg", "front", front));
  frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("a comment"));
  frame("APIC", Apic(4, "image/jpeg", "back", back));
  frame("TXXX", Bytes().u8(0).ascii("MOOD").u8(0).ascii("calm"));
  frame("APIC", Apic(8, "image/png", "artist", artist));
  frame("PRIV", Bytes().ascii("owner").u8(0).fill(40, 0x5A));
  return b;
}

TEST(PictureEdits, ReplacingTheFrontKeepsEveryOtherFrameByteForByte) {
  TempDir dir;
  const std::string front = Jpeg(3000, 3), back = Jpeg(2000, 5), artist = Png(500);
  const std::string png = Png(1200);
  for (unsigned major : {3u, 4u}) {
    SCOPED_TRACE(major);
    const std::string path = dir.File("three.mp3");
    const std::string audio = Audio(4000);
    WriteAll(path, Tag(major, 0, ThreePictureFrames(major, front, back, artist)) + audio);
    const std::vector<TagFrame> before = FramesOf(path);

    TID3v2 tag;
    ASSERT_TRUE(tag.Load(path));
    // Same type and description as before, but another MIME type and size (1200 instead of 3000
    // bytes), so the frames behind it have to move within the file without changing.
    tag.SetPicture({kFrontCover, "image/png", "front", png});
    ASSERT_TRUE(tag.Save(path));

    uint8_t version = 0;
    const std::vector<TagFrame> after = FramesOf(path, &version);
    EXPECT_EQ(version, major);
    // An equal count shows that the picture was replaced and not added beside the old one. It also
    // has to hold before `after` is indexed with the positions of `before`.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      // Index 1 is the front cover, the one frame that is meant to differ; it is checked on its
      // own below.
      if (i == 1) continue;
      EXPECT_EQ(after[i], before[i]) << before[i].Id;
    }
    EXPECT_EQ(after[1].Id, "APIC");
    EXPECT_EQ(DataOf(path), (std::vector<std::string>{png, back, artist}));
    const std::vector<PictureInfo> pictures = ListPictures(path);
    EXPECT_EQ(pictures[0].Mime, "image/png");
    EXPECT_EQ(pictures[0].Type, kFrontCover);
    const std::string file = ReadAll(path);
    // The tag may shrink or keep its size, so the audio is compared from the end of the file and
    // not at a fixed offset.
    EXPECT_TRUE(file.ends_with(audio));
  }
}

TEST(PictureEdits, RemoveAddAndEditsInOrder) {
  TempDir dir;
  const std::string front = Jpeg(900, 3), back = Jpeg(600, 5), artist = Png(300);
  const std::string path = dir.File("song.mp3");
  // Each part starts from the same file again, since the save before it has changed the tag on
  // disk. The `tag` object is reused, so each part also loads again.
  auto fresh = [&] { WriteAll(path, Tag(3, 0, ThreePictureFrames(3, front, back, artist)) + Audio(500)); };

  fresh();
  TID3v2 tag;
  ASSERT_TRUE(tag.Load(path));
  tag.RemovePicture(kBackCover);
  ASSERT_TRUE(tag.Save(path));
  EXPECT_EQ(DataOf(path), (std::vector<std::string>{front, artist}));

  // A type the tag does not have is added after the last frame; removing a
  // type it does not have changes nothing.
  fresh();
  ASSERT_TRUE(tag.Load(path));
  tag.SetPicture({kPictureOther, "image/jpeg", "", back});
  tag.RemovePicture(17);
  ASSERT_TRUE(tag.Save(path));
  // The added picture comes fourth although its type is the lowest number: pictures are listed by
  // place in the tag. The next check shows that it even stands behind PRIV, which closed the tag
  // before.
  EXPECT_EQ(DataOf(path), (std::vector<std::string>{front, back, artist, back}));
  EXPECT_EQ(FramesOf(path).back().Id, "APIC");

  // Replaced, then removed: the front is gone. Load forgets earlier edits.
  fresh();
  // Set before Load on purpose. If this edit survived, the back cover would hold the bytes of
  // `artist` and the final comparison would see them twice.
  tag.SetPicture({kBackCover, "image/jpeg", "", artist});
  ASSERT_TRUE(tag.Load(path));
  EXPECT_TRUE(tag.PictureEdits().empty());
  // Edits apply in the order they were made: the removal takes away the picture set just before
  // it. The other way round, a new front cover would remain in the tag.
  tag.SetPicture({kFrontCover, "image/png", "", artist});
  tag.RemovePicture(kFrontCover);
  ASSERT_TRUE(tag.Save(path));
  EXPECT_EQ(DataOf(path), (std::vector<std::string>{back, artist}));

  // A file without a tag gets one holding the picture.
  WriteAll(path, Audio(700));
  // Load succeeds on a file without a tag, and that is what allows a new tag to be saved into it.
  ASSERT_TRUE(tag.Load(path));
  tag.SetPicture({kFrontCover, "image/jpeg", "カバー", front});
  ASSERT_TRUE(tag.Save(path));
  const std::vector<PictureInfo> pictures = ListPictures(path);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].Description, "カバー");
  EXPECT_EQ(DataOf(path), std::vector<std::string>{front});
}

TEST(PictureEdits, AnId3v22TagsPicturesBecomeApicFrames) {
  TempDir dir;
  const std::string front = Jpeg(800, 3), back = Jpeg(500, 5), png = Png(200);
  const std::string path = dir.File("old.mp3");
  WriteAll(path, Tag(2, 0,
                     Bytes()
                         .frame2("TT2", Bytes::Latin1Text("Old"))
                         .frame2("PIC", Bytes().u8(0).ascii("JPG").u8(3).u8(0).raw(front))
                         .frame2("PIC", Bytes().u8(0).ascii("JPG").u8(4).u8(0).raw(back))) +
                     Audio(500));
  TID3v2 tag;
  ASSERT_TRUE(tag.Load(path));
  tag.SetPicture({kFrontCover, "image/png", "", png});
  ASSERT_TRUE(tag.Save(path));
  uint8_t version = 0;
  // Called only for the version it reports; the frames are not needed here.
  FramesOf(path, &version);
  EXPECT_EQ(version, 3);
  // The back cover was not edited, yet its PIC frame had to be rewritten for version 3. Its bytes
  // must come through unchanged, and its format "JPG" must have turned into a full MIME type.
  EXPECT_EQ(DataOf(path), (std::vector<std::string>{png, back}));
  EXPECT_EQ(ListPictures(path)[1].Mime, "image/jpeg");
}

// Another reader sees the pictures the writer put: types, MIME types,
// descriptions in any text, bytes.
TEST(PictureEdits, MutagenReadsThePicturesBack) {
  const std::string python = testing::PythonWithModule("mutagen");
  if (python.empty()) GTEST_SKIP() << "mutagen is not installed";
  TempDir dir;
  const std::string front = Jpeg(900, 3), back = Jpeg(600, 5), artist = Png(300);
  for (unsigned major : {3u, 4u}) {
    SCOPED_TRACE(major);
    const std::string path = dir.File("song.mp3");
    WriteAll(path, Tag(major, 0, ThreePictureFrames(major, front, back, artist)) + Audio(2000));
    TID3v2 tag;
    ASSERT_TRUE(tag.Load(path));
    tag.SetPicture({kFrontCover, "image/png", "Обложка 表紙", artist});
    tag.RemovePicture(kPictureArtist);
    ASSERT_TRUE(tag.Save(path));
    // Prints one line per picture with type, MIME type, description and a SHA-1 of the bytes. It
    // writes UTF-8 straight to the byte stream, so the locale of the machine cannot spoil the
    // Cyrillic and Japanese text.
    const std::string script =
        "import sys, hashlib\n"
        "from mutagen.id3 import ID3\n"
        "for f in ID3(sys.argv[1]).getall('APIC'):\n"
        "    sys.stdout.buffer.write(('%d %s %s %s\\n' % (f.type, f.mime, f.desc,"
        " hashlib.sha1(f.data).hexdigest())).encode('utf-8'))\n";
    std::string out;
    ASSERT_TRUE(testing::RunCapture(python + " -c " + testing::ShellQuote(script) + " " +
                                        testing::ShellQuote(path),
                                    out));
    // The expected digests come from Python too, by way of a helper file, so no hash code is
    // needed here. The cut to 40 characters, the length of a SHA-1 in hex, drops the line break
    // that print adds.
    auto sha1 = [&](const std::string& data) {
      const std::string p = dir.File("data.bin");
      WriteAll(p, data);
      std::string digest;
      testing::RunCapture(python + " -c 'import sys,hashlib;print(hashlib.sha1(open(sys.argv[1],\"rb\").read()).hexdigest())' " +
                              testing::ShellQuote(p),
                          digest);
      return digest.substr(0, 40);
    };
    // Comparing the whole output also proves that the artist picture is gone, since a third line
    // would make the strings differ. The new front holds the bytes of `artist` but has type 3.
    EXPECT_EQ(out, "3 image/png Обложка 表紙 " + sha1(artist) + "\n4 image/jpeg back " + sha1(back) + "\n");
  }
}

}  // namespace
}  // namespace lirobox
