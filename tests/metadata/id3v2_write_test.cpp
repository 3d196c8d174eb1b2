// TID3v2::Save and TID3v2::Remove: the exact bytes of the tag written, the
// choice between writing over the old tag and copying the file, the frames
// carried over from the old tag, and round trips through Load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "metadata/id3v2_writer.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "base/file_io.h"
#include "metadata/id3v2.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// What follows the tag: the start of an MPEG frame, some audio bytes and an
// ID3v1 block, all of which must come through unchanged.
std::string Audio() {
  // The pieces add up to 4 + 700 + 128 = 832 bytes, where the last 128 are the ID3v1 block (3 + 30
  // + 94 + 1). The bytes are the same on each call, so a test may call this once for the input
  // file and again for the expected one.
  Bytes b;
  b.u8({0xFF, 0xFB, 0x90, 0x64});
  for (unsigned i = 0; i < 700; ++i) b.u8(i * 37 + 11);
  b.ascii("TAG").field("v1 title", 30).zeros(94).u8(17);
  return b.str();
}

// An ID3v2 tag of `total` bytes: header, the frames, zero padding.
std::string Tag(unsigned major, const Bytes& frames, size_t total, unsigned flags = 0) {
  // The size field of an ID3v2 header leaves out the 10 header bytes, hence total - 10. `total`
  // has to be at least 10 plus the size of the frames, or the size written would not match the
  // bytes that follow. A footer is not counted: callers append Footer(total - 10) themselves.
  return Bytes()
      .id3v2Header(major, 0, flags, static_cast<uint32_t>(total - 10))
      .append(frames)
      .padTo(total)
      .str();
}

// Content of a text frame in encoding 0: the encoding byte, then the text. "Abc" gives 4 bytes of
// content and so a frame of 14 bytes with its header, a figure that many of the sizes below build
// on.
Bytes Latin1(std::string_view text) { return Bytes::Latin1Text(text); }

// The 10-byte ID3v2.4 footer of a tag whose body is `body` bytes.
std::string Footer(uint32_t body) {
  // The footer mirrors the header, with the letters reversed and the same size value, so `body`
  // must equal the size in the header it belongs to: a 100-byte Tag goes with Footer(90). The flag
  // 0x10 is the one that announces a footer.
  return Bytes().ascii("3DI").u8({4, 0, 0x10}).syncsafe(body).str();
}

// The ID3v2.3 header that Save writes for a tag of `total` bytes.
Bytes Header23(size_t total) {
  // The size goes out as four bytes of 7 bits each. For a total of 4096 the value is 4086 = 31 *
  // 128 + 118, which gives 00 00 1F 76; for 2048 it is 2038 = 15 * 128 + 118, which gives 00 00 0F
  // 76.
  return Bytes().id3v2Header(3, 0, 0, static_cast<uint32_t>(total - 10));
}

// A whole ID3v2.3 tag as Save writes it: frames, then padding up to `total`
// (or no padding when total is 0).
std::string Written(const Bytes& frames, size_t total = 4096) {
  // Zero stands for an exact fit: the header's 10 bytes plus the frames. A title of 4979 bytes
  // makes a frame of 10 + 1 + 4979 = 4990 bytes, so the tag is 5000 bytes long.
  if (total == 0) total = frames.size() + 10;
  return Header23(total).append(frames).padTo(total).str();
}

bool ExistsNow(const std::string& path) { return std::filesystem::exists(path); }

// ---------------------------------------------------------------------------
// Save: exact bytes.

struct SaveCase {
  const char* name;
  std::string before;
  // A plain function pointer, so the lambdas in the tables cannot capture anything; what they need
  // must be a literal or live at namespace scope.
  void (*set)(TID3v2&);
  // The whole file after Save, audio included, not just the tag.
  std::string after;
};

// Sized so that the tag around it comes to a round number: 10 (tag header) + 10 (frame header) + 1
// (encoding byte) + 379 = 400 bytes. At namespace scope because the captureless lambdas below use
// it.
const std::string kLong379(379, 'x');
// The same sum with 4979 gives 5000 bytes, more than the 4096 that a rewritten tag is otherwise
// padded to.
const std::string kLong4979(4979, 'y');

// The cases pin down the size rule. Frames that fit an old tag of up to 4096 bytes keep that tag's
// size, even when they fill it to the last byte (24 bytes for one 14-byte frame). An old tag of
// 4097 or 5000 bytes, or one too small (300 for 400), is replaced by a tag of 4096 bytes. Frames
// that need more than 4096 get a tag of just their own size, without padding.
std::vector<SaveCase> ExactCases() {
  const std::string audio = Audio();
  // 14 + 18 = 32 bytes of frames. The cases that use them never load the file, so the artist is an
  // empty field that counts as set, and "Someone" must be gone from the expected bytes.
  const Bytes old_frames = Bytes().frame("TIT2", Latin1("Old")).frame("TPE1", Latin1("Someone"));
  return {
      {"NoTagTitleAbc", audio, [](TID3v2& t) { t.SetTitle("Abc"); },
       Bytes()
           .u8({0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x76})
           .u8({0x54, 0x49, 0x54, 0x32, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x41, 0x62, 0x63})
           .zeros(4072)
           .raw(audio)},
      {"OldTag2048WrittenInPlace", Tag(3, old_frames, 2048) + audio,
       [](TID3v2& t) { t.SetTitle("Abc"); },
       Bytes()
           .u8({0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x76})
           .frame("TIT2", Latin1("Abc"))
           .zeros(2024)
           .raw(audio)},
      {"OldTag5000Rewritten", Tag(3, old_frames, 5000) + audio,
       [](TID3v2& t) { t.SetTitle("Abc"); }, Written(Bytes().frame("TIT2", Latin1("Abc"))) + audio},
      {"OldTag300NewFrames400", Tag(3, old_frames, 300) + audio,
       [](TID3v2& t) { t.SetTitle(kLong379); },
       Written(Bytes().frame("TIT2", Latin1(kLong379))) + audio},
      {"NewFrames5000NoPadding", audio, [](TID3v2& t) { t.SetTitle(kLong4979); },
       Written(Bytes().frame("TIT2", Latin1(kLong4979)), 0) + audio},
      {"NewFramesFillOldTagExactly", Tag(3, Bytes().frame("TIT2", Latin1("Old")), 24) + audio,
       [](TID3v2& t) { t.SetTitle("Abc"); },
       Written(Bytes().frame("TIT2", Latin1("Abc")), 24) + audio},
      {"OldTag4096InPlace", Tag(3, old_frames, 4096) + audio, [](TID3v2& t) { t.SetTitle("Abc"); },
       Written(Bytes().frame("TIT2", Latin1("Abc"))) + audio},
      {"OldTag4097Rewritten", Tag(3, old_frames, 4097) + audio,
       [](TID3v2& t) { t.SetTitle("Abc"); }, Written(Bytes().frame("TIT2", Latin1("Abc"))) + audio},
      {"TrackSeven", Tag(3, old_frames, 100) + audio, [](TID3v2& t) { t.SetTrack(7); },
       Written(Bytes().u8({'T', 'R', 'C', 'K', 0, 0, 0, 2, 0, 0, 0x00, 0x37}), 100) + audio},
      {"TrackZeroGivesNoFrame", Tag(3, old_frames, 100) + audio,
       [](TID3v2& t) {
         // Zero means no track number, so no TRCK frame may appear. The album gives the tag one
         // frame to show that the rest is still written.
         t.SetTrack(0);
         t.SetAlbum("A");
       },
       Written(Bytes().frame("TALB", Latin1("A")), 100) + audio},
      {"CommentHi", Tag(3, old_frames, 100) + audio, [](TID3v2& t) { t.SetComment("Hi"); },
       Written(Bytes().u8({'C', 'O', 'M', 'M', 0, 0, 0, 7, 0, 0, 0x00, 0x65, 0x6E, 0x67, 0x00, 0x48,
                           0x69}),
               100) +
           audio},
      {"UrlWithEmptyDescription", Tag(3, old_frames, 100) + audio,
       [](TID3v2& t) { t.SetUrl("http://a.b/"); },
       Written(Bytes().frame("WXXX", Bytes().u8({0, 0}).ascii("http://a.b/")), 100) + audio},
      {"EmptyFieldsGiveNoFrames", Tag(3, old_frames, 100) + audio, [](TID3v2&) {},
       Written(Bytes(), 100) + audio},
      {"AllFieldsInSlotOrder", Tag(3, old_frames, 4096) + audio,
       [](TID3v2& t) {
         // The setters run in the exact reverse of the expected frame order, so the order in the
         // file can only come from Save and not from the order of the calls.
         t.SetUrl("http://u/");
         t.SetLanguage("eng");
         t.SetCopyright("(c)");
         t.SetEncodedBy("enc");
         t.SetComposer("comp");
         t.SetComment("note");
         t.SetGenre("(17)Rock");
         t.SetYear("2004");
         t.SetTrack(12);
         t.SetAlbum("alb");
         t.SetArtist("art");
         t.SetTitle("tit");
       },
       Written(Bytes()
                   .frame("TIT2", Latin1("tit"))
                   .frame("TPE1", Latin1("art"))
                   .frame("TALB", Latin1("alb"))
                   .frame("TRCK", Latin1("12"))
                   .frame("TYER", Latin1("2004"))
                   .frame("TCON", Latin1("(17)Rock"))
                   .frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("note"))
                   .frame("TCOM", Latin1("comp"))
                   .frame("TENC", Latin1("enc"))
                   .frame("TCOP", Latin1("(c)"))
                   .frame("TLAN", Latin1("eng"))
                   .frame("WXXX", Bytes().u8({0, 0}).ascii("http://u/"))) +
           audio},
      {"V22TagBecomesV23",
       Tag(2,
           Bytes()
               .frame2("TT2", Latin1("Old"))
               .frame2("PIC", Bytes().u8(0).ascii("PNG").u8({3, 0, 1, 2})),
           100) +
           audio,
       [](TID3v2& t) { t.SetTitle("Abc"); },
       Written(Bytes()
                   .frame("TIT2", Latin1("Abc"))
                   .frame("APIC", Bytes().u8(0).ascii("image/png").u8({0, 3, 0, 1, 2})),
               100) +
           audio},
      {"V24StaysV24FooterBecomesPadding",
       Tag(4, Bytes().frame4("TIT2", Latin1("Old")), 100, 0x10) + Footer(90) + audio,
       [](TID3v2& t) { t.SetTitle("Abc"); },
       Bytes().id3v2Header(4, 0, 0, 100).frame4("TIT2", Latin1("Abc")).padTo(110).str() + audio},
      // Nothing was loaded: every field counts as set, so the empty ones take
      // out the frames they would be read from, stand-ins included.
      {"StandInFramesOfEmptyFieldsGo",
       Tag(3,
           Bytes()
               .frame("TDRC", Latin1("2004-05-01"))
               .frame("TOPE", Latin1("orig"))
               .frame("TIT1", Latin1("group"))
               .frame("TOAL", Latin1("orig album"))
               .frame("COMM", Bytes().u8(0).ascii("eng").ascii("d").u8(0).ascii("old")),
           200) +
           audio,
       [](TID3v2& t) { t.SetTitle("Abc"); },
       Written(Bytes().frame("TIT1", Latin1("group")).frame("TIT2", Latin1("Abc")), 200) + audio},
      {"EmptyFileOfTenBytes", std::string(10, 'z'), [](TID3v2& t) { t.SetTitle("Abc"); },
       Written(Bytes().frame("TIT2", Latin1("Abc"))) + std::string(10, 'z')},
  };
}

TEST(Id3v2Save, WritesExactBytes) {
  for (const SaveCase& c : ExactCases()) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so that a "~" file left by one case cannot affect the next.
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, c.before);
    TID3v2 tag;
    // The object is filled without a Load first, so each field counts as set and the empty ones
    // remove their frames from the old tag.
    c.set(tag);
    // Taken after the setters and before Save, for the comparison at the end of the loop.
    const TID3v2 copy = tag;
    EXPECT_TRUE(tag.Save(p));
    const std::string got = ReadAll(p);
    EXPECT_EQ(got.size(), c.after.size());
    // Compares with == inside EXPECT_TRUE, so a failure reports the offset of the first difference
    // instead of dumping two strings of several kilobytes. std::mismatch gets both end iterators
    // and so stops at the end of the shorter string.
    EXPECT_TRUE(got == c.after)
        << "first difference at "
        << std::mismatch(got.begin(), got.end(), c.after.begin(), c.after.end()).first -
               got.begin();
    // A rewrite goes through a copy named with a trailing "~"; after success neither way of
    // writing may leave one behind.
    EXPECT_FALSE(ExistsNow(p + "~"));
    EXPECT_EQ(tag.Title, copy.Title) << "Save leaves the fields alone";
  }
}

// The file manager reads the file (a column's frame walk) while the editor
// saves: both the in-place write and the rewrite, which replaces the file,
// still succeed.
TEST(Id3v2Save, SucceedsWhileTheFileIsBeingRead) {
  for (const int old_room : {200, 0}) {  // in place; a rewrite (no tag yet)
    SCOPED_TRACE(old_room);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    // With 200 the frame for "New" fits the old tag and is written over it; with 0 the file is
    // bare audio, so a tag has to be put in front and the file replaced.
    const std::string before =
        (old_room ? Tag(3, Bytes().frame("TIT2", Latin1("Old")), old_room) : std::string()) + Audio();
    WriteAll(p, before);
    // Stays open across Save. On Windows an open handle can block writing to or replacing a file,
    // depending on the sharing it was opened with, so this open mode and Save have to get along.
    File reader;
    ASSERT_TRUE(reader.Open(p, OpenMode::Read));
    TID3v2 tag;
    tag.SetTitle("New");
    EXPECT_TRUE(tag.Save(p));
    reader.Close();
    TID3v2 loaded;
    ASSERT_TRUE(loaded.Load(p));
    EXPECT_EQ(loaded.Title, "New");
  }
}

TEST(Id3v2Save, InPlaceKeepsFileSizeAndRewriteGives4096ByteTag) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  const std::string audio = Audio();
  WriteAll(p, Tag(3, Bytes().frame("TIT2", Latin1("Old")), 2048) + audio);
  TID3v2 tag;
  tag.SetTitle("Abc");
  ASSERT_TRUE(tag.Save(p));
  EXPECT_EQ(ReadAll(p).size(), 2048 + audio.size());
  TID3v2 loaded;
  ASSERT_TRUE(loaded.Load(p));
  EXPECT_EQ(loaded.TagSize, 2048);

  // The same object is saved again onto a file that has no tag any more. This works without
  // setting the title a second time because Save leaves the fields as they were.
  WriteAll(p, audio);
  ASSERT_TRUE(tag.Save(p));
  ASSERT_TRUE(loaded.Load(p));
  EXPECT_EQ(loaded.TagSize, 4096);
  // A second save fits the 4096-byte tag and writes over it.
  tag.SetTitle("A much longer title than before");
  // The longer title needs 10 + 10 + 1 + 31 = 52 bytes, far below 4096, so the file must keep its
  // size.
  ASSERT_TRUE(tag.Save(p));
  EXPECT_EQ(ReadAll(p).size(), 4096 + audio.size());
}

// Text other than ASCII goes out as UTF-16, from the UTF-8 form of the field
// (the single-byte texts here are Windows-1252, the code page of the native
// build and of the Wine runs), or from the ANSI field when that was assigned
// directly.
TEST(Id3v2Save, NonAsciiTextAsUtf16) {
  // `frame` is the one frame expected in a new 4096-byte tag; empty Bytes mean a tag of padding
  // alone. UTF-16 text is encoding byte 1, the mark FF FE, then little-endian units. The emoji
  // U+1F600 becomes the pair D83D DE00, stored as 3D D8 00 DE. In COMM the empty description has
  // its own mark and a two-byte terminator, FF FE 00 00, before the marked text.
  struct Case {
    const char* name;
    void (*set)(TID3v2&);
    Bytes frame;
  } cases[] = {
      {"AsciiFromUtf8", [](TID3v2& t) { t.SetTitleUtf8("Abc"); },
       Bytes().frame("TIT2", Latin1("Abc"))},
      {"CyrillicFromUtf8",
       [](TID3v2& t) { t.SetTitleUtf8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"); },
       Bytes().frame("TIT2", Bytes().u8(1).utf16le(u"\u041F\u0440\u0438\u0432\u0435\u0442"))},
      {"EmojiFromUtf8", [](TID3v2& t) { t.SetArtistUtf8("a \xF0\x9F\x98\x80"); },
       Bytes().frame("TPE1", Bytes().u8({0x01, 0xFF, 0xFE, 0x61, 0x00, 0x20, 0x00, 0x3D, 0xD8, 0x00,
                                         0xDE}))},
      {"YDiaeresisFromUtf8", [](TID3v2& t) { t.SetAlbumUtf8("\xC3\xBF"); },
       Bytes().frame("TALB", Bytes().u8({0x01, 0xFF, 0xFE, 0xFF, 0x00}))},
      {"CommentCjkFromUtf8", [](TID3v2& t) { t.SetCommentUtf8("\xE6\xBC\xA2\xE5\xAD\x97"); },
       Bytes().frame("COMM", Bytes()
                                 .u8(1)
                                 .ascii("eng")
                                 .u8({0xFF, 0xFE, 0x00, 0x00})
                                 .utf16le(u"\u6F22\u5B57"))},
      // The URL is the ANSI field's bytes: '?' where the code page lacks a
      // character.
      {"UrlFromUtf8", [](TID3v2& t) { t.SetUrlUtf8("http://x/\xC3\xA9\xE6\xBC\xA2"); },
       Bytes().frame("WXXX", Bytes().u8({0, 0}).ascii("http://x/\xE9?"))},
      {"AnsiFieldAssignedDirectly",
       [](TID3v2& t) {
         // The UTF-8 form is set to Cyrillic first, so the frame shows which form Save went by: it
         // must hold the units of the ANSI text (43 00 61 00 66 00 E9 00) and none of the older
         // Cyrillic ones.
         t.SetTitleUtf8("\xD0\x9F\xD1\x80\xD0\xB8");
         t.Title = "Caf\xE9";
       },
       Bytes().frame("TIT2", Bytes().u8(1).utf16le(u"Caf\u00E9"))},
      {"AnsiFieldAssignedAscii",
       [](TID3v2& t) {
         // The encoding follows the text that is written in the end: "Abc" goes out as single
         // bytes with encoding 0, although the field held Cyrillic before.
         t.SetComposerUtf8("\xD0\x9F\xD1\x80\xD0\xB8");
         t.Composer = "Abc";
       },
       Bytes().frame("TCOM", Latin1("Abc"))},
      {"AnsiFieldCleared",
       [](TID3v2& t) {
         // Clearing the ANSI field alone must be enough to drop the COMM frame, whatever was set
         // through the UTF-8 setter before.
         t.SetCommentUtf8("\xD0\x9F\xD1\x80\xD0\xB8");
         t.Comment.clear();
       },
       Bytes()},
      {"Title", [](TID3v2& t) { t.SetTitle("Caf\xE9"); },
       Bytes().frame("TIT2", Bytes().u8(1).utf16le(u"Caf\u00E9"))},
      {"EuroSign", [](TID3v2& t) { t.SetArtist("5 \x80"); },
       Bytes().frame("TPE1", Bytes().u8({0x01, 0xFF, 0xFE, 0x35, 0x00, 0x20, 0x00, 0xAC, 0x20}))},
      {"Comment", [](TID3v2& t) { t.SetComment("Caf\xE9"); },
       Bytes().frame("COMM",
                     Bytes()
                         .u8({0x01, 0x65, 0x6E, 0x67, 0xFF, 0xFE, 0x00, 0x00})
                         .u8({0xFF, 0xFE, 0x43, 0x00, 0x61, 0x00, 0x66, 0x00, 0xE9, 0x00}))},
      {"UrlStaysLatin1", [](TID3v2& t) { t.SetUrl("http://x/\xE9"); },
       Bytes().frame("WXXX", Bytes().u8({0, 0}).ascii("http://x/\xE9"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    // Bare audio as the starting point, so the expected tag has the 4096 bytes that Written uses
    // by default.
    WriteAll(p, Audio());
    TID3v2 tag;
    c.set(tag);
    ASSERT_TRUE(tag.Save(p));
    EXPECT_EQ(ReadAll(p), Written(c.frame) + Audio());
  }
}

TEST(Id3v2Save, FailsWithoutTouchingTheFile) {
  // Ten bytes, the length of a tag header, are the least that Save accepts: nine are refused here,
  // while a file of ten is written in ExactCases. The five-byte content is built with an explicit
  // length because it ends in a zero byte, which would otherwise cut the string short.
  struct Case {
    const char* name;
    std::string content;  // empty: no file at all
  } cases[] = {
      {"Missing", ""},
      {"FiveBytes", std::string("ID3\x03\x00", 5)},
      {"NineBytes", std::string(9, 'a')},
      // A cut-down file: the header claims 5000 bytes. Where the tag ends is
      // unknown, so no new tag goes in front of it.
      {"TagPastTheEnd", Bytes().id3v2Header(3, 0, 0, 5000).str() + "short file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    if (!c.content.empty()) WriteAll(p, c.content);
    TID3v2 tag;
    tag.SetTitle("Abc");
    EXPECT_FALSE(tag.Save(p));
    // For the missing file, failure also means that Save has not created it.
    if (c.content.empty()) {
      EXPECT_FALSE(ExistsNow(p));
    } else {
      EXPECT_EQ(ReadAll(p), c.content);
    }
    EXPECT_FALSE(ExistsNow(p + "~"));
  }
}

TEST(Id3v2Save, ATagOf2To28BytesIsRefused) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  const std::string before = Tag(3, Bytes().frame("TIT2", Latin1("Old")), 100) + Audio();
  WriteAll(p, before);
  // WriteTag is called directly with the header facts read from the file. The file itself is valid
  // and has a 100-byte tag, so the size of the new frame is the one reason left to refuse.
  TagInfo info;
  ASSERT_TRUE(ReadTagHeader(p, info));
  // One frame of 2^28 - 10 content bytes: the part after the header is
  // exactly 2^28.
  const std::vector<TagFrame> frames = {
      TagFrame{"TIT2", 0, 0, std::string(static_cast<size_t>(kTagBodyLimit - 10), 'a')}};
  // Four size bytes of 7 bits hold 28 bits, at most 2^28 - 1, so a body of 2^28 is one too many.
  // The refusal must come before anything is written: the file is unchanged and no "~" copy
  // remains.
  EXPECT_FALSE(WriteTag(p, info, frames, 3));
  EXPECT_EQ(ReadAll(p), before);
  EXPECT_FALSE(ExistsNow(p + "~"));
}

TEST(Id3v2Save, LargestBodyJustFits) {
  TagInfo info;
  info.Magic = {'I', 'D', '3'};
  info.FileSize = 1 << 30;
  // Works on a hand-filled TagInfo with no file on disk. The body is one byte below the limit that
  // the test above runs into, and a body this far over 4096 gets no padding.
  PrepareHeader(info, kTagBodyLimit - 1);
  EXPECT_TRUE(info.RewriteNeeded);
  EXPECT_EQ(info.PaddingSize, 0);
  // The largest value the field can hold: 127 in each of the four 7-bit groups makes 2^28 - 1 =
  // 268435455.
  EXPECT_EQ(info.SizeBytes, (std::array<uint8_t, 4>{0x7F, 0x7F, 0x7F, 0x7F}));
}

TEST(Id3v2Save, ReplacesAnOldTildeFile) {
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only ~ file" : "~ file");
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    // The file has no tag, so Save has to rewrite it and needs the "~" name that the next line
    // occupies.
    WriteAll(p, Audio());
    WriteAll(p + "~", "left over from before");
    if (read_only) {
      // Takes away the write permission; on Windows this sets the read-only attribute, which
      // blocks both overwriting and deleting until it is cleared.
      std::filesystem::permissions(p + "~", std::filesystem::perms::owner_read);
    }
    TID3v2 tag;
    tag.SetTitle("Abc");
    ASSERT_TRUE(tag.Save(p));
    EXPECT_EQ(ReadAll(p), Written(Bytes().frame("TIT2", Latin1("Abc"))) + Audio());
    EXPECT_FALSE(ExistsNow(p + "~"));
  }
}

// Looks at the owner's write bit and does not try to write, so the answer is the same for an
// account that may write regardless of the bit. On Windows the bit reflects the read-only
// attribute.
bool OwnerCanWrite(const std::string& p) {
  using std::filesystem::perms;
  return (std::filesystem::status(p).permissions() & perms::owner_write) != perms::none;
}

// A read-only file is written; a write that does not happen puts the
// attribute back.
TEST(Id3v2Save, ReadOnlyFilesAreClearedAndWritten) {
  struct Case {
    const char* name;
    std::string before;
    bool remove;
    // Serves twice: as the expected return value and as the expected state of the write bit
    // afterwards. RemoveWithoutTag finds nothing to remove, returns false and must leave the file
    // read-only.
    bool result;
  } cases[] = {
      {"SaveRewrite", Audio(), false, true},
      {"SaveInPlace", Tag(3, Bytes().frame("TIT2", Latin1("Old")), 200) + Audio(), false, true},
      {"Remove", Tag(3, Bytes().frame("TIT2", Latin1("Old")), 200) + Audio(), true, true},
      {"RemoveWithoutTag", Audio(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, c.before);
    // Replaces the whole permission set, leaving nothing but read access for the owner; the
    // assertion after it makes sure this took effect before the real check.
    std::filesystem::permissions(p, std::filesystem::perms::owner_read);
    ASSERT_FALSE(OwnerCanWrite(p));
    TID3v2 tag;
    tag.SetTitle("Abc");
    EXPECT_EQ(c.remove ? tag.Remove(p) : tag.Save(p), c.result);
    EXPECT_EQ(OwnerCanWrite(p), c.result) << "lifted for a write, put back when none was made";
    if (c.result) {
      TID3v2 loaded;
      ASSERT_TRUE(loaded.Load(p));
      // Load succeeds on a file without a tag as well and reports it through Present, so success
      // alone would not show that Remove worked.
      EXPECT_EQ(loaded.Present, !c.remove);
      EXPECT_EQ(loaded.Title, c.remove ? "" : "Abc");
    } else {
      EXPECT_EQ(ReadAll(p), c.before);
    }
  }
}

// ---------------------------------------------------------------------------
// Remove.

TEST(Id3v2Remove, TakesTheTagOff) {
  const std::string audio = Audio();
  const std::string tag23 = Tag(3, Bytes().frame("TIT2", Latin1("Old")), 300);
  const std::string past_end = Bytes().id3v2Header(3, 0, 0, 5000).str() + "short file";
  // The footer case takes off 80 + 10 = 90 bytes although the size field says 70, since that count
  // leaves out both header and footer. The letters "ID3" are matched by case, so "id3" is plain
  // data. A file that was nothing but a tag ends up empty and is not deleted. The cut-down file
  // has 20 bytes while its header claims a tag of 5010.
  struct Case {
    const char* name;
    std::string before;
    bool result;
    std::string after;
  } cases[] = {
      {"NoId3", audio, false, audio},
      {"LowerCaseId3", "id3" + audio, false, "id3" + audio},
      {"V23Tag", tag23 + audio, true, audio},
      {"V22Tag", Tag(2, Bytes().frame2("TT2", Latin1("Old")), 50) + audio, true, audio},
      {"V24TagWithFooter",
       Tag(4, Bytes().frame4("TIT2", Latin1("Old")), 80, 0x10) + Footer(70) + audio, true, audio},
      {"OnlyATag", tag23, true, ""},
      // A cut-down file: where its tag ends is unknown, so nothing changes.
      {"TagPastTheEndIsRefused", past_end, false, past_end},
      {"FiveBytes", std::string("ID3\x03\x00", 5), false, std::string("ID3\x03\x00", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, c.before);
    TID3v2 tag;
    EXPECT_EQ(tag.Remove(p), c.result);
    EXPECT_EQ(ReadAll(p), c.after);
    EXPECT_FALSE(ExistsNow(p + "~"));
  }
}

TEST(Id3v2Remove, MissingFileIsNotCreated) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  TID3v2 tag;
  EXPECT_FALSE(tag.Remove(p));
  EXPECT_FALSE(ExistsNow(p));
  // The "~" file must not appear either: a failed Remove leaves the directory as empty as it was.
  EXPECT_FALSE(ExistsNow(p + "~"));
}

// ---------------------------------------------------------------------------
// Round trips through Load.

struct Fields {
  // The callers fill this struct by position, so a new or moved member shifts the values in each
  // RoundTrip call. The strings are bytes in the ANSI code page, as the setters take them and the
  // fields give them back.
  std::string title, artist, album, year, genre, comment, composer, encoded_by, copyright, language,
      url;
  // Last and with a default, so that an empty initializer means no track.
  uint16_t track = 0;
};

void Apply(const Fields& f, TID3v2& t) {
  t.SetTitle(f.title);
  t.SetArtist(f.artist);
  t.SetAlbum(f.album);
  t.SetYear(f.year);
  t.SetGenre(f.genre);
  t.SetComment(f.comment);
  t.SetComposer(f.composer);
  t.SetEncodedBy(f.encoded_by);
  t.SetCopyright(f.copyright);
  t.SetLanguage(f.language);
  t.SetUrl(f.url);
  t.SetTrack(f.track);
}

void ExpectLoadsBack(const Fields& f, const TID3v2& t) {
  EXPECT_EQ(t.Title, f.title);
  EXPECT_EQ(t.Artist, f.artist);
  EXPECT_EQ(t.Album, f.album);
  EXPECT_EQ(t.Year, f.year);
  EXPECT_EQ(t.Genre, f.genre);
  EXPECT_EQ(t.Comment, f.comment);
  EXPECT_EQ(t.Composer, f.composer);
  EXPECT_EQ(t.EncodedBy, f.encoded_by);
  EXPECT_EQ(t.Copyright, f.copyright);
  EXPECT_EQ(t.Language, f.language);
  EXPECT_EQ(t.Url, f.url);
  EXPECT_EQ(t.Track, f.track);
}

// Saves once as a rewrite and once in place. Both end in a tag of 4096 bytes, which holds as long
// as the frames of `f` take no more than 4086. SetTitle trims its text, so a title with blanks at
// either end would not come back equal.
void RoundTrip(const char* name, const Fields& f) {
  SCOPED_TRACE(name);
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "over an old tag" : "no old tag");
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, (tagged ? Tag(3, Bytes().frame("TIT2", Latin1("Old")), 4096) : "") + Audio());
    TID3v2 saved;
    Apply(f, saved);
    ASSERT_TRUE(saved.Save(p));
    TID3v2 loaded;
    // Loads into a second object, so that the values compared come from the file and cannot be
    // left over from the setters.
    ASSERT_TRUE(loaded.Load(p));
    EXPECT_TRUE(loaded.Present);
    EXPECT_EQ(loaded.MajorVersion, 3);
    EXPECT_EQ(loaded.TagSize, 4096);
    ExpectLoadsBack(f, loaded);
  }
}

TEST(Id3v2RoundTrip, AsciiFields) {
  RoundTrip("All", {"Title", "Artist", "Album", "1999", "Rock", "A comment", "Composer", "LAME",
                    "(c) 1999", "eng", "http://example.com/", 12});
  Fields only_track;
  // The largest value of the 16-bit track, which takes five digits in the frame's text.
  only_track.track = 65535;
  RoundTrip("OnlyTrack", only_track);
  // All fields empty still gives a tag: 4086 bytes of padding behind the header, which Load must
  // report as present.
  RoundTrip("Empty", {});
}

// Windows-1252 text (the code page of the native build and of Wine with
// LANG=en_US). The byte FF (U+00FF) is left out: the reader drops every
// UTF-16 unit whose low byte is FF.
TEST(Id3v2RoundTrip, CodePage1252Fields) {
  // A hex escape takes in as many hex digits as follow it, so a letter from a to f after one has
  // to be an escape too: "\xE9\x65" is é and e, and "\xE7\x61" is ç and a.
  RoundTrip("Latin", {"Caf\xE9 cr\xE8me", "Bj\xF6rk", "\xC0 bient\xF4t", "1999", "Mus\xE9\x65",
                      "D\xE9j\xE0 vu \x80 5", "Dvo\x9A\xE1k", "\x93quoted\x94", "\xA9 2000",
                      "fran\xE7\x61is", "http://x/\xE9", 3});
}

#ifdef _WIN32
// Runs when the test is started with LANG=ru_RU.UTF-8 under Wine (ANSI code
// page 1251); elsewhere it skips itself, unless LIROBOX_EXPECT_ACP=1251 says
// that this run is the one for code page 1251.
TEST(Id3v2CodePage1251, CyrillicTextAsUtf16) {
  if (GetACP() != 1251) {
    const char* expect = std::getenv("LIROBOX_EXPECT_ACP");
    // When this fails, the test ends here and never reaches the skip, so a run meant for code page
    // 1251 but started with the wrong locale fails instead of passing as skipped. The null check
    // comes first because std::string cannot be built from a null pointer.
    ASSERT_FALSE(expect != nullptr && std::string(expect) == "1251")
        << "ANSI code page is " << GetACP() << ", not 1251";
    GTEST_SKIP() << "ANSI code page is " << GetACP() << ", not 1251";
  }
  TempDir dir;
  // The file name is in code page 1251 as well, so the path that Save opens and the "~" name made
  // from it go through the ANSI code page, not just the texts.
  const std::string p = dir.Path().string() + "\\\xF2\xE5\xF1\xF2.mp3";  // "тест.mp3"
  WriteAll(p, Audio());
  TID3v2 tag;
  tag.SetTitle("\xCF\xF0\xE8\xE2\xE5\xF2");  // Привет
  tag.SetComment("\xEC\xE8\xF0 \xFF");       // мир я
  ASSERT_TRUE(tag.Save(p));
  // The last letter of the comment is the byte FF, which is U+044F in this code page and is stored
  // as 4F 04.
  EXPECT_EQ(
      ReadAll(p),
      Written(Bytes()
                  .frame("TIT2", Bytes().u8(1).utf16le(u"\u041F\u0440\u0438\u0432\u0435\u0442"))
                  .frame("COMM", Bytes()
                                     .u8(1)
                                     .ascii("eng")
                                     .u8({0xFF, 0xFE, 0, 0})
                                     .utf16le(u"\u043C\u0438\u0440 \u044F"))) +
          Audio());
  // The comment text ends in B8 A8, the letters U+0451 and U+0401. They lie outside the run C0 to
  // FF that maps straight onto U+0410 to U+044F, so a fixed offset would get them wrong.
  RoundTrip("Cyrillic",
            {"\xCF\xF0\xE8\xE2\xE5\xF2", "\xC0\xF0\xF2\xE8\xF1\xF2", "\xC0\xEB\xFC\xE1\xEE\xEC",
             "2001", "\xD0\xEE\xEA", "\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9 \xB8\xA8",
             "\xCA\xEE\xEC\xEF\xEE\xE7\xE8\xF2\xEE\xF0", "LAME", "\xA9 \xC0\xE2\xF2\xEE\xF0",
             "\xF0\xF3\xF1", "http://x/", 1});
}
#endif

// The track's text ("3/12", "A1") stays unless the track is changed: set as
// a number it is written in decimal, set as text it is written as it is.
TEST(Id3v2RoundTrip, TrackTextIsKeptUnlessTheTrackChanges) {
  // `text` and `track` are what a fresh Load must give after the edit and a Save. Setting the
  // number 4 drops the "/12" of the old text, while the text "5/12" keeps its total and also
  // yields the number 5. Track 0 leaves the text empty.
  struct Case {
    const char* name;
    void (*edit)(TID3v2&);
    std::string text;
    uint16_t track;
  } cases[] = {
      {"NoEdit", [](TID3v2&) {}, "3/12", 3},
      {"Number", [](TID3v2& t) { t.SetTrack(4); }, "4", 4},
      {"Text", [](TID3v2& t) { t.SetTrackTextUtf8("5/12"); }, "5/12", 5},
      {"Emptied", [](TID3v2& t) { t.SetTrack(0); }, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, Tag(3, Bytes().frame("TRCK", Latin1("3/12")), 100) + Audio());
    TID3v2 tag;
    ASSERT_TRUE(tag.Load(p));
    EXPECT_EQ(tag.TrackText, "3/12");
    // The edit falls between Load and Save, so unlike in the exact-bytes cases the fields start
    // out with what the file holds; NoEdit shows that the text "3/12" is then written back whole
    // and not cut to "3".
    c.edit(tag);
    ASSERT_TRUE(tag.Save(p));
    TID3v2 loaded;
    ASSERT_TRUE(loaded.Load(p));
    EXPECT_EQ(loaded.Track, c.track);
    EXPECT_EQ(loaded.TrackText, c.text);
  }
}

}  // namespace
}  // namespace lirobox
