// TID3v2 reading: the header and size rule, the frame loops of
// major versions 2, 3 and 4, text decoding and the derived fields, built from
// byte-level fixtures; fault injection; a deterministic garbage sweep; and
// interop with real taggers when installed (native only).
#include "metadata/id3v2.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "base/file_io.h"
#include "tests/support/bytes.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WriteAll;

std::string Audio(size_t n = 600) {
  std::string a(n, '\0');
  // The bytes cycle from 0xF0 to 0xFF, so none is zero or an upper-case letter. A frame loop that
  // strays into the audio therefore finds neither padding nor a frame id there.
  for (size_t i = 0; i < n; ++i) a[i] = static_cast<char>(0xF0 | (i & 0x0F));
  return a;
}

// One frame in the header format of `major` (2: 6-byte, 3: be32, 4: syncsafe).
Bytes Frame(unsigned major, std::string_view id, const Bytes& content, unsigned flags2 = 0) {
  // Version 2 frame headers have no flags, so `flags2` is dropped for them. For the others it is
  // the second flags byte, the one that marks compression and encryption; the first is left at 0.
  if (major == 2) return Bytes().frame2(id, content);
  if (major == 4) return Bytes().frame4(id, content, 0, flags2);
  return Bytes().frame(id, content, 0, flags2);
}

// A whole file: header, the frames, `padding` zero bytes, then audio.
std::string TagFile(unsigned major, const Bytes& frames, size_t padding = 16, unsigned flags = 0,
                    const std::string& audio = Audio()) {
  // The size written to the header is that of frames plus padding. The ten header bytes and the
  // optional footer are not part of it, so a reader has to add them.
  Bytes body = Bytes().append(frames).zeros(padding);
  Bytes file = Bytes().id3v2Header(major, 0, flags, static_cast<uint32_t>(body.size())).append(body);
  // With flag 0x10 a ten-byte footer, a copy of the header that starts with "3DI", follows the
  // body and comes before the audio.
  if (flags & 0x10) file.ascii("3DI").u8({major, 0, flags}).syncsafe(static_cast<uint32_t>(body.size()));
  return file.ascii(audio).str();
}

// Both helpers put the encoding byte in front of the text and add no terminator, so "Title" makes
// six bytes. `Latin1("")` is the encoding byte alone, which is why fixtures use it as the start of
// longer contents.
Bytes Latin1(std::string_view t) { return Bytes::Latin1Text(t); }
Bytes Utf16(std::u16string_view t) { return Bytes::Utf16Text(t); }

// The state after construction, after Reset, and after loading a file that has no tag or cannot be
// read.
void ExpectReset(const TID3v2& t) {
  EXPECT_FALSE(t.Present);
  EXPECT_EQ(t.MajorVersion, 0);
  EXPECT_EQ(t.TagSize, 0);
  EXPECT_EQ(t.Title, "");
  EXPECT_EQ(t.Artist, "");
  EXPECT_EQ(t.Album, "");
  EXPECT_EQ(t.Track, 0);
  EXPECT_EQ(t.TrackText, "");
  EXPECT_EQ(t.Year, "");
  EXPECT_EQ(t.Genre, "");
  EXPECT_EQ(t.Comment, "");
  EXPECT_EQ(t.Composer, "");
  EXPECT_EQ(t.EncodedBy, "");
  EXPECT_EQ(t.Copyright, "");
  EXPECT_EQ(t.Language, "");
  EXPECT_EQ(t.Url, "");
}

// For tags that are recognised but yield no text. Present, MajorVersion and TagSize are left out
// on purpose, since they are still filled in such cases; callers check them separately.
void ExpectNoText(const TID3v2& t) {
  for (const std::string* f : {&t.Title, &t.Artist, &t.Album, &t.TrackText, &t.Year, &t.Genre,
                               &t.Comment, &t.Composer, &t.EncodedBy, &t.Copyright, &t.Language,
                               &t.Url}) {
    EXPECT_EQ(*f, "");
  }
  EXPECT_EQ(t.Track, 0);
}

class ID3v2Read : public ::testing::Test {
 protected:
  // Writes the bytes to a file and loads it; the Load result must be true.
  TID3v2 Load(const std::string& data) {
    // Every call overwrites the same file, so a test can load many fixtures in a row.
    std::string path = dir_.File("t.mp3");
    WriteAll(path, data);
    TID3v2 t;
    // A file without a tag also loads with true, as long as it has ten bytes. Tests that expect a
    // failure call TID3v2::Load themselves.
    EXPECT_TRUE(t.Load(path));
    return t;
  }
  TempDir dir_;
};

// ---------------------------------------------------------------- basics

TEST_F(ID3v2Read, ConstructionAndResetGiveTheResetValues) {
  TID3v2 t;
  ExpectReset(t);
  // The lambda writes the file and hands back its path, so the file exists before Load runs.
  ASSERT_TRUE(t.Load([&] {
    std::string p = dir_.File("x.mp3");
    WriteAll(p, TagFile(3, Frame(3, "TIT2", Latin1("Title")).append(Frame(3, "TRCK", Latin1("2")))));
    return p;
  }()));
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Track, 2);
  // Mixes a value set by hand with loaded ones, so Reset has to clear both sorts.
  t.SetUrl("u");
  t.Reset();
  ExpectReset(t);
}

TEST_F(ID3v2Read, ShortMissingAndFolderFail) {
  TID3v2 t;
  EXPECT_FALSE(t.Load(dir_.File("missing.mp3")));
  ExpectReset(t);
  EXPECT_FALSE(t.Load(dir_.Path().string()));
  // All three lengths are below the ten bytes of a header. With three bytes the magic is complete,
  // yet the load must still fail.
  for (size_t n : {size_t{0}, size_t{3}, size_t{9}}) {
    std::string path = dir_.File("short.mp3");
    WriteAll(path, Bytes().id3v2Header(3, 0, 0, 0).str().substr(0, n));
    // Shows that a failing Load clears the object as well and does not leave the fields of an
    // earlier file standing.
    t.SetTitle("stale");
    EXPECT_FALSE(t.Load(path)) << n;
    ExpectReset(t);
  }
  // Exactly the 10 header bytes: read, and a tag of total size 10.
  TID3v2 ten = Load(Bytes().id3v2Header(3, 0, 0, 0).str());
  EXPECT_TRUE(ten.Present);
  EXPECT_EQ(ten.TagSize, 10);
}

TEST_F(ID3v2Read, NoMagicMeansNoTag) {
  for (const char* magic : {"id3", "ID2", "TAG", "\0\0\0", "Id3"}) {
    std::string data = TagFile(3, Frame(3, "TIT2", Latin1("Title")));
    // The count of 3 is passed because "\0\0\0" would otherwise be taken as an empty string. The
    // rest of the tag stays valid, so the three magic bytes alone decide, and they are compared
    // with case.
    data.replace(0, 3, magic, 3);
    TID3v2 t = Load(data);
    ExpectReset(t);
  }
}

TEST_F(ID3v2Read, ALoadStartsFromReset) {
  TID3v2 t;
  std::string tagged = dir_.File("a.mp3");
  std::string plain = dir_.File("b.mp3");
  WriteAll(tagged, TagFile(4, Frame(4, "TIT2", Latin1("T")).append(Frame(4, "TRCK", Latin1("9")))));
  WriteAll(plain, Audio());
  ASSERT_TRUE(t.Load(tagged));
  EXPECT_EQ(t.Title, "T");
  // Loading a file without a tag succeeds, and nothing of the tagged file read before may remain.
  ASSERT_TRUE(t.Load(plain));
  ExpectReset(t);
}

// ---------------------------------------------------------------- sizes

TEST(ID3v2Size, TotalTagSizeRule) {
  struct Case {
    const char* name;
    // The raw size bytes, most significant first, each worth 128 times the next. {0, 0, 2, 1} is 2
    // * 128 + 1 = 257, and with the ten header bytes 267.
    std::array<uint8_t, 4> size;
    // Only 0x10, the footer flag, matters to the size and adds ten bytes. 0xEF sets every other
    // bit and changes nothing.
    uint8_t flags;
    // A total larger than this makes the result 0. The limit is inclusive: 267 bytes hold a tag of
    // 267, while 266 do not.
    int64_t file_size;
    int64_t total;
  } cases[] = {
      {"Size267", {0, 0, 2, 1}, 0, 1000, 267},
      {"Size277WithFooter", {0, 0, 2, 1}, 0x10, 1000, 277},
      {"FileTooShort", {0, 0, 2, 1}, 0, 266, 0},
      {"FileExactly", {0, 0, 2, 1}, 0, 267, 267},
      {"FooterTooLong", {0, 0, 2, 1}, 0x10, 276, 0},
      {"OtherFlagsIgnored", {0, 0, 2, 1}, 0xEF, 1000, 267},
      {"Empty", {0, 0, 0, 0}, 0, 10, 10},
      {"TopBitNotMasked", {0, 0, 0, 0x80}, 0, 1000, 138},
      {"TopBitsEverywhere", {0x80, 0x80, 0x80, 0x80}, 0, int64_t{1} << 40,
       0x80LL * (1 << 21) + 0x80LL * (1 << 14) + 0x80LL * (1 << 7) + 0x80 + 10},
      {"AllFF", {0xFF, 0xFF, 0xFF, 0xFF}, 0x10, int64_t{1} << 40,
       255LL * (1 << 21) + 255LL * (1 << 14) + 255LL * (1 << 7) + 255 + 20},
      {"Max28Bit", {0x7F, 0x7F, 0x7F, 0x7F}, 0, int64_t{1} << 40, (1 << 28) - 1 + 10},
      {"LargerThanFile", {0x7F, 0x7F, 0x7F, 0x7F}, 0, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule needs only these three fields, so no file is involved and file sizes up to 2^40 can
    // be tried.
    TagInfo info;
    info.SizeBytes = c.size;
    info.Flags = c.flags;
    info.FileSize = c.file_size;
    EXPECT_EQ(TotalTagSize(info), c.total);
  }
}

TEST_F(ID3v2Read, HeaderSizeFooterAndFileLength) {
  // Declares 257 body bytes and then fills the file up to `total`, so flags and file length are
  // the only things that vary.
  auto file = [](uint8_t flags, size_t total) {
    return Bytes().ascii("ID3").u8({3, 0, flags}).u8({0, 0, 2, 1}).padTo(total).str();
  };
  EXPECT_EQ(Load(file(0, 1000)).TagSize, 267);
  EXPECT_EQ(Load(file(0x10, 1000)).TagSize, 277);
  // One byte short of 267: the header is still reported, but with a tag size of 0, the value for a
  // tag that does not fit its file.
  TID3v2 shorter = Load(file(0, 266));
  EXPECT_TRUE(shorter.Present);
  EXPECT_EQ(shorter.MajorVersion, 3);
  EXPECT_EQ(shorter.TagSize, 0);
  EXPECT_EQ(Load(file(0x10, 276)).TagSize, 0);
}

TEST_F(ID3v2Read, TagLongerThanFileReadsNoFrame) {
  // A good TIT2 frame, but the header claims more bytes than the file has.
  std::string data = Bytes()
                         .id3v2Header(3, 0, 0, 100)
                         .append(Frame(3, "TIT2", Latin1("Title")))
                         .padTo(109)
                         .str();
  TID3v2 t = Load(data);
  EXPECT_TRUE(t.Present);
  EXPECT_EQ(t.MajorVersion, 3);
  EXPECT_EQ(t.TagSize, 0);
  ExpectNoText(t);
  data += '\0';  // now exactly long enough
  t = Load(data);
  // 100 declared bytes plus the header make 110. At 109 bytes not even the complete TIT2 frame was
  // read; a single added byte makes the whole tag count.
  EXPECT_EQ(t.TagSize, 110);
  EXPECT_EQ(t.Title, "Title");
}

TEST_F(ID3v2Read, UnknownMajorVersionsFillNoText) {
  for (unsigned major : {0u, 1u, 5u, 255u}) {
    SCOPED_TRACE(major);
    std::string data = TagFile(3, Frame(3, "TIT2", Latin1("Title")), 16);
    // Byte 3 of the file is the major version. The frames stay valid version 3 frames, so only the
    // version number can keep them from being read.
    data[3] = static_cast<char>(major);
    TID3v2 t = Load(data);
    EXPECT_TRUE(t.Present);
    EXPECT_EQ(t.MajorVersion, major);
    // Header, frame header, six bytes of content and 16 of padding. The size follows from the
    // header alone and is filled in even for a version whose frames are not understood.
    EXPECT_EQ(t.TagSize, 10 + 10 + 6 + 16);
    ExpectNoText(t);
  }
}

TEST_F(ID3v2Read, FrameSizeRulePerMajorVersion) {
  // One set of bytes under three rules: version 4 gives 1 * 128 + 72 = 200, version 3 gives 1 *
  // 256 + 72 = 328, and version 2 has a 24-bit size and uses only the first three bytes, giving 1.
  const unsigned char b[4] = {0x00, 0x00, 0x01, 0x48};
  EXPECT_EQ(FrameSize(4, b), 200u);
  EXPECT_EQ(FrameSize(3, b), 328u);
  EXPECT_EQ(FrameSize(2, b), 1u);  // 24-bit: 00 00 01
  const unsigned char ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(FrameSize(3, ff), 0xFFFFFFFFu);
  // Syncsafe bytes should stay below 0x80, but those that do not are weighted as they are. The
  // result can therefore exceed the 28 bits a proper syncsafe size holds.
  EXPECT_EQ(FrameSize(4, ff), 255u * (1u << 21) + 255u * (1u << 14) + 255u * (1u << 7) + 255u);
  EXPECT_EQ(FrameSize(2, ff), 0xFFFFFFu);
  const unsigned char top[4] = {0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(FrameSize(4, top), 128u);  // not masked
}

// The same size bytes 00 00 01 48 are 200 bytes in a v4 tag and 328 in a v3
// tag: the frame after is found only when the size is decoded right.
TEST_F(ID3v2Read, V4FrameSizeIsSyncsafeAndV3IsBigEndian) {
  for (unsigned major : {3u, 4u}) {
    SCOPED_TRACE(major);
    const size_t content_size = major == 4 ? 200 : 328;
    Bytes content = Latin1("Long").padTo(content_size, ' ');
    // The header is written byte by byte, because the Frame helper would encode the size
    // differently for each version. The blanks that fill the content are trimmed from the title.
    Bytes frames = Bytes().ascii("TIT2").u8({0, 0, 1, 0x48}).u8({0, 0}).append(content);
    frames.append(Frame(major, "TPE1", Latin1("Next")));
    TID3v2 t = Load(TagFile(major, frames));
    EXPECT_EQ(t.Title, "Long");
    EXPECT_EQ(t.Artist, "Next");
  }
}

// ---------------------------------------------------------------- slots

struct SlotCase {
  int slot;  // 1-based, as the slot table numbers them
  Bytes content;
  // Reads the one field that the slot is expected to feed.
  std::function<std::string(const TID3v2&)> field;
  std::string expected;
};

std::vector<SlotCase> SlotCases() {
  // Turns a pointer to a string member into a function that reads it, so the table below can name
  // fields directly.
  auto f = [](std::string TID3v2::*m) {
    return [m](const TID3v2& t) { return t.*m; };
  };
  // Slots 1 to 12 are the primary sources. Slots 13 to 16 feed year, artist, title and album again
  // and count only when the primary one gives nothing, which is why each slot is also loaded
  // alone. Slot 7 has a language and a description before its text, slot 12 a description only.
  return {
      {1, Latin1("Title"), f(&TID3v2::Title), "Title"},
      {2, Latin1("Artist"), f(&TID3v2::Artist), "Artist"},
      {3, Latin1("Album"), f(&TID3v2::Album), "Album"},
      {4, Latin1("4/9"), f(&TID3v2::TrackText), "4/9"},
      {5, Latin1("1999"), f(&TID3v2::Year), "1999"},
      {6, Latin1("(9)Metal"), f(&TID3v2::Genre), "Metal"},
      {7, Latin1("").ascii("eng").ascii("d").u8(0).ascii("Comment"), f(&TID3v2::Comment),
       "Comment"},
      {8, Latin1("Composer"), f(&TID3v2::Composer), "Composer"},
      {9, Latin1("Encoder"), f(&TID3v2::EncodedBy), "Encoder"},
      {10, Latin1("(C) Me"), f(&TID3v2::Copyright), "(C) Me"},
      {11, Latin1("eng"), f(&TID3v2::Language), "eng"},
      {12, Latin1("").u8(0).ascii("http://x.example/"), f(&TID3v2::Url), "http://x.example/"},
      {13, Latin1("2004-05-01"), f(&TID3v2::Year), "2004"},
      {14, Latin1("Orig Artist"), f(&TID3v2::Artist), "Orig Artist"},
      {15, Latin1("Group"), f(&TID3v2::Title), "Group"},
      {16, Latin1("Orig Album"), f(&TID3v2::Album), "Orig Album"},
  };
}

TEST(ID3v2Tables, FrameIdsInSlotOrder) {
  const char* v3[] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
                      "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL"};
  const char* v2[] = {"TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
                      "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT"};
  // Both tables are indexed by slot, so entry i must mean the same slot in each. The lists above
  // hold sixteen ids, and a new slot has to be added to both of them as well as to SlotCases.
  for (int i = 0; i < kFrameSlots; ++i) {
    EXPECT_STREQ(FrameIdsV3[i], v3[i]) << i;
    EXPECT_STREQ(FrameIdsV2[i], v2[i]) << i;
  }
}

// Every slot, alone in a tag of each major version, feeds its field.
TEST_F(ID3v2Read, EverySlotFeedsItsField) {
  for (unsigned major : {2u, 3u, 4u}) {
    for (const auto& c : SlotCases()) {
      SCOPED_TRACE("major " + std::to_string(major) + " slot " + std::to_string(c.slot));
      // Slots count from 1 and the tables from 0.
      const char* id = (major == 2 ? FrameIdsV2 : FrameIdsV3)[c.slot - 1];
      TID3v2 t = Load(TagFile(major, Frame(major, id, c.content)));
      EXPECT_TRUE(t.Present);
      EXPECT_EQ(t.MajorVersion, major);
      EXPECT_EQ(c.field(t), c.expected);
      // The same content under an id of the other table is not known.
      if (major != 2) {
        // Makes ids such as "XTT2". They begin with an upper-case letter, so the loop accepts the
        // frame and steps over it, and it is the lookup that has to find nothing.
        ExpectNoText(Load(TagFile(major, Frame(major, "X" + std::string(FrameIdsV2[c.slot - 1]), c.content))));
      } else {
        // Version 2 ids have three letters, so "TIT2" becomes "XIT": an "X" and the two letters in
        // the middle.
        ExpectNoText(Load(TagFile(2, Frame(2, "X" + std::string(FrameIdsV3[c.slot - 1]).substr(1, 2), c.content))));
      }
    }
  }
}

TEST_F(ID3v2Read, AllFieldsTogether) {
  for (unsigned major : {2u, 3u, 4u}) {
    SCOPED_TRACE(major);
    const auto& ids = major == 2 ? FrameIdsV2 : FrameIdsV3;
    Bytes frames;
    for (const auto& c : SlotCases()) {
      // The fallback slots are left out here and added last with other values. If the last frame
      // won regardless of its slot, the year would be 3000.
      if (c.slot >= 13) continue;
      frames.append(Frame(major, ids[c.slot - 1], c.content));
    }
    // Fallback slots after the primary ones do not override them.
    frames.append(Frame(major, ids[12], Latin1("3000-01-01")));
    frames.append(Frame(major, ids[13], Latin1("Other artist")));
    frames.append(Frame(major, ids[14], Latin1("Other title")));
    frames.append(Frame(major, ids[15], Latin1("Other album")));
    TID3v2 t = Load(TagFile(major, frames, 100));
    EXPECT_EQ(t.Title, "Title");
    EXPECT_EQ(t.Artist, "Artist");
    EXPECT_EQ(t.Album, "Album");
    // The number comes from the same "4/9" that TrackText keeps whole.
    EXPECT_EQ(t.Track, 4);
    EXPECT_EQ(t.TrackText, "4/9");
    EXPECT_EQ(t.Year, "1999");
    EXPECT_EQ(t.Genre, "Metal");
    EXPECT_EQ(t.Comment, "Comment");
    EXPECT_EQ(t.Composer, "Composer");
    EXPECT_EQ(t.EncodedBy, "Encoder");
    EXPECT_EQ(t.Copyright, "(C) Me");
    EXPECT_EQ(t.Language, "eng");
    EXPECT_EQ(t.Url, "http://x.example/");
  }
}

TEST_F(ID3v2Read, FallbacksOnlyWhenThePrimaryGivesNothing) {
  // An empty or blank primary frame counts as nothing.
  Bytes frames = Frame(3, "TPE1", Latin1("   "))
                     .append(Frame(3, "TOPE", Latin1("Orig")))
                     .append(Frame(3, "TIT2", Bytes().u8(0)))
                     .append(Frame(3, "TIT1", Latin1("Grouping")))
                     .append(Frame(3, "TDRC", Latin1("19")))
                     .append(Frame(3, "TALB", Latin1("Album")))
                     .append(Frame(3, "TOAL", Latin1("Orig Album")));
  // TPE1 holds blanks and TIT2 only an encoding byte, so TOPE and TIT1 step in. TALB has text, so
  // TOAL is ignored.
  TID3v2 t = Load(TagFile(3, frames));
  EXPECT_EQ(t.Artist, "Orig");
  EXPECT_EQ(t.Title, "Grouping");
  EXPECT_EQ(t.Year, "19");  // shorter than four characters: all of it
  EXPECT_EQ(t.Album, "Album");
}

// ---------------------------------------------------------------- frame loop

TEST_F(ID3v2Read, LaterFrameReplacesEarlierUnlessItsEncodingIsUnknown) {
  struct Case {
    const char* name;
    // The encoding byte of the second TIT2. Values 0 to 3 are known; a frame with any other value
    // is not stored, so the first title stays.
    unsigned second_encoding;
    std::string title;
  } cases[] = {
      {"Latin1", 0, "Second"}, {"Utf16", 1, "Second"}, {"Utf16BE", 2, "Second"},
      {"Utf8", 3, "Second"},   {"Byte4", 4, "First"},  {"ByteFF", 0xFF, "First"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each encoding needs its text in the matching form, or the title would differ for a reason
    // other than the encoding byte.
    Bytes second = c.second_encoding == 1   ? Utf16(u"Second")
                   : c.second_encoding == 2 ? Bytes().u8(2).utf16be(u"Second", false)
                                            : Bytes().u8(c.second_encoding).ascii("Second");
    Bytes frames =
        Frame(3, "TIT2", Latin1("First")).append(Frame(3, "TIT2", second)).append(Frame(3, "TPE1", Latin1("A")));
    TID3v2 t = Load(TagFile(3, frames));
    EXPECT_EQ(t.Title, c.title);
    // Shows that the loop goes on after a frame it did not store.
    EXPECT_EQ(t.Artist, "A");
  }
  // A lone frame in an unknown encoding gives nothing.
  EXPECT_EQ(Load(TagFile(4, Frame(4, "TIT2", Bytes().u8(4).ascii("Text")))).Title, "");
}

TEST_F(ID3v2Read, FramesAfterAnExtendedHeaderAreRead) {
  struct Case {
    const char* name;
    unsigned major;
    // The two versions count differently. In version 3 the size leaves out its own four bytes, so
    // be32(6) stands for ten bytes; in version 4 it includes them, so syncsafe(6) stands for six.
    // Mixing the rules up misses the first frame by four bytes.
    Bytes extended;
    std::string title;
  } cases[] = {
      {"V23", 3, Bytes().be32(6).u8({0, 0}).be32(0), "Title"},
      {"V23WithCrc", 3, Bytes().be32(10).u8({0x80, 0}).be32(0).be32(0x12345678), "Title"},
      {"V24", 4, Bytes().syncsafe(6).u8({1, 0}), "Title"},
      {"V24WithRestrictions", 4, Bytes().syncsafe(7).u8({1, 0x10}).u8(0x42), "Title"},
      // A size that runs past the tag: taken as no extended header.
      {"V23SizePastTheTag", 3, Bytes().be32(0x7FFFFFF0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, because append changes the object it is called on and the cases are const.
    // Flag 0x40 below announces the extended header. When its size is refused, the loop starts at
    // the byte 0x7F, which is no frame id, and ends at once.
    Bytes body = Bytes(c.extended).append(Frame(c.major, "TIT2", Latin1("Title"))).zeros(10);
    std::string data = Bytes()
                           .id3v2Header(c.major, 0, 0x40, static_cast<uint32_t>(body.size()))
                           .append(body)
                           .ascii(Audio())
                           .str();
    TID3v2 t = Load(data);
    EXPECT_TRUE(t.Present);
    EXPECT_EQ(t.Title, c.title);
  }
}

TEST_F(ID3v2Read, LoopEndsAtAFrameIdThatIsNotAnUpperCaseLetter) {
  // 0x40 and 0x5B are the neighbours of 'A' and 'Z', and 0xC1 is 'A' with the top bit set. The
  // others are zero, a digit, a lower-case letter and a blank.
  for (unsigned first : {0x00u, 0x30u, 0x61u, 0x40u, 0x5Bu, 0xC1u, 0x20u}) {
    SCOPED_TRACE(first);
    Bytes frames = Frame(3, "TIT2", Latin1("Title"))
                       .u8(first)
                       .ascii("PE1")
                       .be32(3)
                       .u8({0, 0})
                       .append(Latin1("Ar"))
                       .append(Frame(3, "TALB", Latin1("Album")));
    TID3v2 t = Load(TagFile(3, frames));
    EXPECT_EQ(t.Title, "Title");
    EXPECT_EQ(t.Artist, "");
    // TALB itself is intact and starts where the size of the odd frame points, yet it is not read:
    // the loop ends there and does not skip ahead.
    EXPECT_EQ(t.Album, "");
  }
  // Upper-case first letter, anything after: the frame is walked over.
  Bytes frames = Frame(3, "Z\x01\x02\x03", Latin1("junk")).append(Frame(3, "TALB", Latin1("Album")));
  EXPECT_EQ(Load(TagFile(3, frames)).Album, "Album");
}

TEST_F(ID3v2Read, PaddingEndsTheLoop) {
  Bytes frames = Frame(4, "TIT2", Latin1("Title")).zeros(10).append(Frame(4, "TPE1", Latin1("Lost")));
  // Ten zero bytes are as long as a frame header, so stepping over them would land exactly on
  // TPE1. The artist stays empty because the first zero already ends the loop.
  TID3v2 t = Load(TagFile(4, frames));
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Artist, "");
}

TEST_F(ID3v2Read, FrameReachingPastTheTagIsReadAndEndsTheLoop) {
  // Body of 30 bytes; TIT2 (10 + 40 bytes) reaches past it into the audio.
  Bytes frames = Frame(3, "TIT2", Latin1("Title").padTo(40, ' '));
  frames.append(Frame(3, "TPE1", Latin1("After")));
  std::string data = Bytes().id3v2Header(3, 0, 0, 30).append(frames).ascii(Audio()).str();
  TID3v2 t = Load(data);
  // The tag covers file offsets 0 to 39, while the TIT2 content runs from 20 to 59. What counts is
  // that the frame starts inside the tag; its content may come from behind the end if the file has
  // it. TPE1 at offset 60 is out of reach.
  EXPECT_EQ(t.TagSize, 40);
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Artist, "");
}

TEST_F(ID3v2Read, FrameStartingAtTheTagEndIsNotRead) {
  // Body exactly one frame long; the next frame lies in the "audio".
  Bytes first = Frame(3, "TIT2", Latin1("Title"));
  // With no padding, the next frame header stands exactly at the end of the tag, offset 26. It is
  // well formed, so only the position can rule it out.
  std::string data = Bytes()
                         .id3v2Header(3, 0, 0, static_cast<uint32_t>(first.size()))
                         .append(first)
                         .append(Frame(3, "TPE1", Latin1("Audio")))
                         .ascii(Audio())
                         .str();
  TID3v2 t = Load(data);
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Artist, "");
}

TEST_F(ID3v2Read, FileEndingInsideAFrameKeepsTheFramesBefore) {
  // The tag claims exactly the file; the last frame's content or header is cut.
  for (size_t cut : {size_t{1}, size_t{5}, size_t{12}}) {
    SCOPED_TRACE(cut);
    // TPE1 takes 18 bytes. Cutting 1 or 5 shortens its content, and cutting 12 leaves only six
    // bytes of its header. A frame cut in either way is dropped whole.
    Bytes frames = Frame(3, "TIT2", Latin1("Title")).append(Frame(3, "TPE1", Latin1("Artist!")));
    std::string body = frames.str().substr(0, frames.size() - cut);
    std::string data =
        Bytes().id3v2Header(3, 0, 0, static_cast<uint32_t>(body.size())).ascii(body).str();
    TID3v2 t = Load(data);
    EXPECT_EQ(t.TagSize, static_cast<int32_t>(data.size()));
    EXPECT_EQ(t.Title, "Title");
    EXPECT_EQ(t.Artist, "");
  }
}

TEST_F(ID3v2Read, FramesFillingTheFileExactlyAreAllRead) {
  Bytes frames = Frame(3, "TIT2", Latin1("Title")).append(Frame(3, "TPE1", Latin1("Artist")));
  // No padding and no audio, so the last read ends exactly at the end of the file. A limit that is
  // off by one would lose the artist.
  std::string data = Bytes().id3v2Header(3, 0, 0, static_cast<uint32_t>(frames.size())).append(frames).str();
  TID3v2 t = Load(data);
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Artist, "Artist");
}

TEST_F(ID3v2Read, HugeFrameSizeEndsTheLoopWithoutHarm) {
  for (unsigned major : {3u, 4u}) {
    SCOPED_TRACE(major);
    Bytes content = Latin1("Huge").padTo(600, ' ');
    // Every size byte is 0xFF, the largest value under both rules. The content is 600 bytes long,
    // so the 500 that are kept do exist in the file and the title is stored; the step to the next
    // frame then leaves the tag.
    Bytes frames = Bytes().ascii("TIT2").u8({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}).append(content);
    frames.append(Frame(major, "TPE1", Latin1("After")));
    TID3v2 t = Load(TagFile(major, frames, 0));
    EXPECT_EQ(t.Title, "Huge");
    EXPECT_EQ(t.Artist, "");
  }
  // Huge size, and fewer than 500 bytes left in the file: not stored.
  Bytes frames = Frame(3, "TPE1", Latin1("Before"))
                     .ascii("TIT2")
                     .u8({0x7F, 0xFF, 0xFF, 0xFF, 0, 0})
                     .append(Latin1("Cut"));
  std::string data =
      Bytes().id3v2Header(3, 0, 0, static_cast<uint32_t>(frames.size())).append(frames).str();
  TID3v2 t = Load(data);
  // The frame that cannot be read costs nothing that was stored before it.
  EXPECT_EQ(t.Artist, "Before");
  EXPECT_EQ(t.Title, "");
}

TEST_F(ID3v2Read, ZeroSizeFrameGivesNothingAndTheLoopGoesOn) {
  Bytes frames = Frame(3, "TIT2", Latin1("First"))
                     .append(Frame(3, "TIT2", Bytes()))
                     .append(Frame(3, "TPE1", Latin1("Artist")));
  TID3v2 t = Load(TagFile(3, frames));
  // The empty frame's buffer is 500 zero bytes (encoding 0): it replaces.
  EXPECT_EQ(t.Title, "");
  // The step over an empty frame is just its ten header bytes, so the loop still moves forward and
  // finds the next one.
  EXPECT_EQ(t.Artist, "Artist");
}

TEST_F(ID3v2Read, OnlyFiveHundredContentBytesAreKept) {
  // With the encoding byte in front the content is 701 bytes. The 500 kept are that byte and 499
  // characters, so 'L' at index 498 is in and 'M' at 499 is out.
  std::string text(700, 'x');
  text[498] = 'L';  // the 499th text byte: the last one kept
  text[499] = 'M';
  for (unsigned major : {2u, 3u, 4u}) {
    SCOPED_TRACE(major);
    const char* id = major == 2 ? "TT2" : "TIT2";
    Bytes frames = Frame(major, id, Latin1(text)).append(Frame(major, major == 2 ? "TP1" : "TPE1", Latin1("After")));
    TID3v2 t = Load(TagFile(major, frames));
    ASSERT_EQ(t.Title.size(), 499u);
    EXPECT_EQ(t.Title.back(), 'L');
    // The step to the next frame uses the full size of 701 and not the 500 bytes that were kept.
    EXPECT_EQ(t.Artist, "After");
  }
}

TEST_F(ID3v2Read, CompressedAndEncryptedFramesAreSkipped) {
  for (unsigned major : {3u, 4u}) {
    SCOPED_TRACE(major);
    // The flag bits depend on the version: encryption is 0x40 in version 3 and 0x04 in version 4,
    // compression 0x80 and 0x08. The bits used on TALB mean neither, so that frame is read. 0x80
    // leads to a skip in version 4 too.
    Bytes frames = Frame(major, "TIT2", Latin1("First"))
                       .append(Frame(major, "TIT2", Latin1("Zipped"), 0x80))
                       .append(Frame(major, "TPE1", Latin1("Next")))
                       .append(Frame(major, "TALB", Latin1("Other flags"), major == 3 ? 0x11 : 0x30))
                       .append(Frame(major, "TCOM", Latin1("Encrypted"), major == 3 ? 0x40 : 0x04))
                       .append(Frame(major, "TCOP", Latin1("Compressed"), major == 3 ? 0x80 : 0x08));
    TID3v2 t = Load(TagFile(major, frames));
    EXPECT_EQ(t.Composer, "");
    EXPECT_EQ(t.Copyright, "");
    // The skipped second TIT2 must not clear or replace the first one.
    EXPECT_EQ(t.Title, "First");
    EXPECT_EQ(t.Artist, "Next");
    EXPECT_EQ(t.Album, "Other flags");
  }
  // First flags byte set: not looked at.
  Bytes frames = Bytes().frame("TIT2", Latin1("Flagged"), 0xFF, 0);
  EXPECT_EQ(Load(TagFile(3, frames)).Title, "Flagged");
}

TEST_F(ID3v2Read, UnknownFramesAreWalkedOver) {
  // The content takes 3017 bytes, written syncsafe as 00 00 17 49. Read as big-endian that would
  // be 5961, which is far past the title behind the picture.
  Bytes picture = Bytes().u8(0).ascii("image/png").u8({0, 3}).ascii("desc").u8(0).fill(3000, 0x89);
  Bytes frames = Frame(4, "TXXX", Latin1("").ascii("key").u8(0).ascii("value"))
                     .append(Frame(4, "APIC", picture))
                     .append(Frame(4, "TIT2", Latin1("After picture")));
  TID3v2 t = Load(TagFile(4, frames));
  EXPECT_EQ(t.Title, "After picture");
}

TEST_F(ID3v2Read, V2TagsUseSixByteHeaders) {
  // A version 2 frame header is three id letters and a 24-bit size, without flags. Stepping ten
  // bytes instead of six would lose every frame after the first.
  Bytes frames = Frame(2, "TT2", Latin1("Two"))
                     .append(Frame(2, "PIC", Bytes().u8(0).ascii("PNG").u8({3, 0}).fill(400, 0x11)))
                     .append(Frame(2, "TP1", Utf16(u"Art")))
                     .append(Frame(2, "COM", Latin1("").ascii("eng").u8(0).ascii("Note")))
                     .append(Frame(2, "TRK", Latin1("12/20")));
  TID3v2 t = Load(TagFile(2, frames));
  EXPECT_EQ(t.MajorVersion, 2);
  EXPECT_EQ(t.Title, "Two");
  EXPECT_EQ(t.Artist, "Art");
  EXPECT_EQ(t.Comment, "Note");
  EXPECT_EQ(t.Track, 12);
  EXPECT_EQ(t.TrackText, "12/20");
}

TEST_F(ID3v2Read, FooterFlagCountsTenMoreBytes) {
  Bytes frames = Frame(4, "TIT2", Latin1("Title"));
  // The header declares 16 bytes, which is the frame alone; the footer is counted only because of
  // flag 0x10. With no padding, the loop meets the footer's "3DI" after the frame, and '3' is no
  // upper-case letter.
  std::string data = TagFile(4, frames, 0, 0x10);
  TID3v2 t = Load(data);
  EXPECT_EQ(t.TagSize, 10 + 16 + 10);  // header, frame, footer
  EXPECT_EQ(t.Title, "Title");
}

// ---------------------------------------------------------------- text

TEST(ID3v2Text, DecodeText) {
  struct Case {
    const char* name;
    // Whole frame content, starting with the encoding byte. Bytes 0 to 3 select an encoding and
    // are removed; for other values the entire content is taken as text, so 'A' followed by "bc"
    // reads "Abc".
    std::string content;
    // Expected in code page 1252: the euro sign becomes 0x80 and a character the page does not
    // have becomes '?'. A zero unit ends UTF-16 text, while a zero byte inside ISO-8859-1 text is
    // kept.
    std::string text;
  } cases[] = {
      {"Empty", "", ""},
      {"Latin1", Latin1("Hello"), "Hello"},
      {"Latin1Trimmed", Bytes().u8(0).ascii("  Hi \t").zeros(20).str(), "Hi"},
      {"InnerZeroKept", Bytes().u8(0).ascii("a").u8(0).ascii("b").zeros(3).str(), std::string("a\0b", 3)},
      {"Latin1BytesAsTheyAre", Bytes().u8({0, 0xE9, 0xFF, 0x80}).str(), "\xE9\xFF\x80"},
      {"EncodingByteOnly0", Bytes().u8(0).str(), ""},
      {"EncodingByteOnly1", Bytes().u8(1).str(), ""},
      {"Encoding2Utf16BE", Bytes().u8(2).utf16be(u"x", false).str(), "x"},
      {"Encoding3Utf8", Bytes().u8(3).ascii("x").str(), "x"},
      {"Encoding4TakenWhole", Bytes().u8(4).ascii("x").str(), "x"},  // 0x04 is trimmed
      {"EncodingAboveBlank", Bytes().u8('A').ascii("bc").str(), "Abc"},
      {"Utf16AB", Bytes().u8({1, 0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}).str(), "AB"},
      {"Utf16NoBom", Bytes().u8({1, 0x41, 0x00}).str(), "A"},
      {"Utf16UnitFFKept", Bytes().u8({1, 0xFF, 0xFE, 0x41, 0, 0xFF, 0x00, 0x42, 0}).str(), "A\xFF" "B"},
      {"Utf16UnitxxFFKept", Bytes().u8({1, 0x41, 0, 0xFF, 0x01, 0x42, 0}).str(), "A?B"},
      {"Utf16StopsAtZeroUnit", Bytes().u8({1, 0xFF, 0xFE, 0x41, 0, 0, 0, 0x42, 0}).str(), "A"},
      {"Utf16OddLengthDropsLastByte", Bytes().u8({1, 0x41, 0, 0x42}).str(), "A"},
      {"Utf16Trimmed", Bytes().u8(1).utf16le(u"  Hi\t ").zeros(100).str(), "Hi"},
      {"Utf16InnerBlankKept", Bytes().u8(1).utf16le(u"a b").str(), "a b"},
      {"Utf16Latin1", Bytes().u8(1).utf16le(u"Caf\u00E9").str(), "Caf\xE9"},
      {"Utf16Euro", Bytes().u8(1).utf16le(u"\u20AC5").str(), "\x80" "5"},
      {"Utf16NotInCodePage", Bytes().u8(1).utf16le(u"\u0416").str(), "?"},
      {"Utf16BigEndianMark", Bytes().u8(1).utf16be(u"A").str(), "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeText(c.content).Ansi, c.text);
  }
}

TEST(ID3v2Text, TrimText) {
  EXPECT_EQ(TrimText(""), "");
  EXPECT_EQ(TrimText(" \t\r\n\0"), "");
  // The explicit lengths keep the zero bytes in the strings. Everything up to and including the
  // blank is cut from both ends, control characters and zeros too, but the zero between 'a' and
  // 'b' stays.
  EXPECT_EQ(TrimText(std::string("\0\x01 a\0b \x1f\0", 9)), std::string("a\0b", 3));
  // 0xA0, the no-break space of code page 1252, counts as text.
  EXPECT_EQ(TrimText("\xA0x\xA0"), "\xA0x\xA0");
}

TEST(ID3v2Text, ParseTrack) {
  // The part before the first slash must be a number as a whole: an optional sign, then decimal
  // digits or hex after "$" or "0x". Otherwise the track is 0, as for "3 / 12", where a blank
  // follows the 3.
  struct Case {
    std::string text;
    // The low 16 bits of a 32-bit value: -1 gives 65535 and 65537 gives 1. A number beyond 32 bits
    // gives 0 and not its low bits, which for 99999999999 would be 0xE7FF.
    uint16_t track;
  } cases[] = {
      {"3/12", 3},   {"3", 3},          {"3 / 12", 0},      {"x", 0},         {"", 0},
      {"/12", 0},    {" 7", 7},         {"07", 7},          {"+5", 5},        {"-1", 65535},
      {"65536", 0},  {"65537", 1},      {"2147483647", 65535}, {"2147483648", 0},
      {"-2147483648", 0}, {"99999999999", 0}, {"$10", 16}, {"0x1F/3", 31},  {"0X1f", 31},
      {"$", 0},      {"0x", 0},         {"12a", 0},         {"1 2", 0},       {"+", 0},
      {"-", 0},      {"3//4", 3},       {"1e3", 0},         {"\xB3", 0},      {"$FFFF", 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTrack(Latin1(c.text).str()), c.track);
  }
  // The content is decoded first, so the slash and the digits are found in UTF-16 text too.
  EXPECT_EQ(ParseTrack(Utf16(u"8/10").str()), 8);
  EXPECT_EQ(ParseTrack(""), 0);
}

TEST(ID3v2Text, CleanGenre) {
  // References in parentheses are taken off the front as long as they are valid: "(51)(39)Pop"
  // loses two and leaves "Pop". If nothing follows them, the first one supplies the name. What
  // follows is not trimmed again, so "(17) Rock" keeps its blank.
  struct Case {
    std::string text;
    std::string genre;
  } cases[] = {
      {"(17)Rock", "Rock"},
      {"(17)", "Rock"},  // a reference alone: its ID3v1 name
      {"(16)", "Reggae"},
      {"(0)", "Blues"},
      {"(147)", "Synthpop"},
      {"(148)", ""},  // past the list: no name
      {"(255)", ""},
      {"(RX)", "Remix"},
      {"(CR)", "Cover"},
      {"(RX)Extended mix", "Extended mix"},
      {"(51)(39)", "Techno-Industrial"},  // the first reference names it
      {"Rock", "Rock"},
      {"(51)(39)Pop", "Pop"},
      {"Rock (live)", "Rock (live)"},  // a parenthesis after text is the text's own
      {"Rock (Live)", "Rock (Live)"},
      {"(17)Rock (Live)", "Rock (Live)"},
      {"(Live) Rock", "(Live) Rock"},  // not a reference
      {"17", "17"},
      {"(17) Rock", " Rock"},
      {"Rock)", "Rock)"},
      {"(17", "(17"},
      {"", ""},
      {"((RX))Remix", "(RX))Remix"},  // "((" stands for a text that begins with "("
      {"(1234)", "(1234)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CleanGenre(Latin1(c.text).str()).Ansi, c.genre);
  }
}

TEST(ID3v2Text, PickTextAndPickYear) {
  EXPECT_EQ(PickText(Latin1("a").str(), Latin1("b").str()).Ansi, "a");
  EXPECT_EQ(PickText("", Latin1("b").str()).Ansi, "b");
  // Emptiness is judged after trimming, so a blank first text gives way to the second.
  EXPECT_EQ(PickText(Latin1(" ").str(), Latin1("b").str()).Ansi, "b");
  EXPECT_EQ(PickText("", "").Ansi, "");
  EXPECT_EQ(PickYear(Latin1("1999").str(), Latin1("2004-05-01").str()).Ansi, "1999");
  EXPECT_EQ(PickYear(Latin1("19999").str(), "").Ansi, "19999");  // the first is not cut
  EXPECT_EQ(PickYear("", Latin1("2004-05-01").str()).Ansi, "2004");
  // Trimming comes before the cut to four characters; the other way round, "  2004" would give
  // "20".
  EXPECT_EQ(PickYear("", Latin1("  2004").str()).Ansi, "2004");
  EXPECT_EQ(PickYear("", Latin1("20").str()).Ansi, "20");
  // The cut counts characters of the decoded text. Four bytes of the UTF-16 content would hold two
  // digits at most.
  EXPECT_EQ(PickYear("", Utf16(u"2010-01").str()).Ansi, "2010");
}

TEST(ID3v2Text, TextAfterDescription) {
  struct Case {
    const char* name;
    std::string content;
    // True for comments, where three language bytes follow the encoding byte and are skipped.
    // False for URLs, which have no language and whose text after the description is ISO-8859-1
    // whatever the encoding byte says.
    bool with_language;
    std::string text;
  } cases[] = {
      {"Empty", "", true, ""},
      {"CommentLatin1", Bytes().u8(0).ascii("eng").ascii("desc").u8(0).ascii("Hello").str(), true,
       "Hello"},
      {"CommentEmptyDescription", Bytes().u8(0).ascii("eng").u8(0).ascii("Hello").str(), true,
       "Hello"},
      {"CommentUtf16",
       Bytes().u8(1).ascii("eng").u8({0xFF, 0xFE, 0x64, 0, 0, 0}).u8({0xFF, 0xFE, 0x48, 0, 0x69, 0}).str(),
       true, "Hi"},
      {"CommentUtf16ZeroPairNotOnAUnitBoundary",
       // units (41 00) (00 42) (00 00): the terminator is the third unit.
       Bytes().u8(1).ascii("eng").u8({0x41, 0, 0, 0x42, 0, 0}).utf16le(u"Yes").str(), true, "Yes"},
      {"NoTerminatorRemovesNothing", Bytes().u8(0).ascii("engHello").str(), true, "Hello"},
      {"OnlyLanguage", Bytes().u8(0).ascii("en").str(), true, ""},
      {"Utf16NoTerminator", Bytes().u8(1).ascii("eng").utf16le(u"Text").str(), true, "Text"},
      {"UrlLatin1", Bytes().u8({0, 0}).ascii(" http://a.example/ ").str(), false, "http://a.example/"},
      {"UrlWithDescription", Bytes().u8(0).ascii("home").u8(0).ascii("http://b.example/").str(), false,
       "http://b.example/"},
      // The URL after a UTF-16 or UTF-8 description is ISO-8859-1, up to a
      // zero byte.
      {"UrlUtf16Description",
       Bytes().u8(1).utf16le(u"d").u8({0, 0}).ascii("http://c.example/\xE9 ").u8(0).ascii("x").str(),
       false, "http://c.example/\xE9"},
      {"UrlUtf16BeDescription",
       Bytes().u8(2).utf16be(u"d", false).u8({0, 0}).ascii("http://d.example/").str(), false,
       "http://d.example/"},
      {"UrlUtf8Description",
       Bytes().u8(3).ascii("\xC3\xA9").u8(0).ascii("http://e.example/\xE9\xFF").str(), false,
       "http://e.example/\xE9\xFF"},
      {"Encoding2UsesZeroUnit",
       Bytes().u8(2).ascii("eng").utf16be(u"d", false).u8({0, 0}).utf16be(u"Txt", false).str(), true,
       "Txt"},
      {"Encoding3UsesZeroByte", Bytes().u8(3).ascii("eng").ascii("d").u8(0).ascii("Txt").str(), true,
       "Txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The description ends at one zero byte for encodings 0 and 3 and at a zero unit for 1 and 2,
    // looked for in steps of two bytes. Without a terminator nothing is taken for a description,
    // and all that follows the language is the text.
    EXPECT_EQ(TextAfterDescription(c.content, c.with_language).Ansi, c.text);
  }
}

TEST_F(ID3v2Read, TrackGenreYearCommentAndUrlCases) {
  auto load = [&](const std::string& id, const Bytes& content) {
    return Load(TagFile(3, Frame(3, id, content)));
  };
  TID3v2 t = load("TRCK", Latin1("3/12"));
  EXPECT_EQ(t.Track, 3);
  EXPECT_EQ(t.TrackText, "3/12");
  t = load("TRCK", Latin1("3 / 12"));
  // The blank before the slash makes the number unreadable, but the text is still kept as written
  // in TrackText.
  EXPECT_EQ(t.Track, 0);
  EXPECT_EQ(t.TrackText, "3 / 12");
  EXPECT_EQ(load("TRCK", Latin1("x")).Track, 0);
  EXPECT_EQ(load("TRCK", Latin1("")).Track, 0);
  for (auto [in, out] : {std::pair<std::string, std::string>{"(17)Rock", "Rock"},
                         {"(17)", "Rock"},
                         {"(16)", "Reggae"},
                         {"(RX)", "Remix"},
                         {"Rock", "Rock"},
                         {"(51)(39)Pop", "Pop"},
                         {"Rock (live)", "Rock (live)"}}) {
    // Runs the genre rules through a real tag, so that the frame loop and CleanGenre are checked
    // together.
    EXPECT_EQ(load("TCON", Latin1(in)).Genre, out) << in;
  }
  EXPECT_EQ(load("TDRC", Latin1("2004-05-01")).Year, "2004");
  EXPECT_EQ(load("COMM", Bytes().u8(0).ascii("eng").ascii("desc").u8(0).ascii("Hello")).Comment,
            "Hello");
  EXPECT_EQ(load("COMM", Bytes().u8(1).ascii("eng").u8({0xFF, 0xFE, 0x64, 0, 0, 0}).u8({0xFF, 0xFE, 0x48, 0, 0x69, 0}))
                .Comment,
            "Hi");
  EXPECT_EQ(load("WXXX", Bytes().u8({0, 0}).ascii("http://example.org/x ")).Url,
            "http://example.org/x");
}

TEST_F(ID3v2Read, Utf16FramesDecodeUnitByUnit) {
  // The artist contains U+00FF, whose low byte 0xFF also occurs in a byte order mark. It has to
  // come out as an ordinary character.
  Bytes frames = Frame(3, "TIT2", Bytes().u8({1, 0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}))
                     .append(Frame(3, "TPE1", Utf16(u"\u00FFx\u00E9")))
                     .append(Frame(3, "TALB", Utf16(u"\u20AC \u0416")));
  TID3v2 t = Load(TagFile(3, frames));
  EXPECT_EQ(t.Title, "AB");
  EXPECT_EQ(t.Artist, "\xFFx\xE9");
  EXPECT_EQ(t.Album, "\x80 ?");
}

// ---------------------------------------------------------------- setters

TEST(ID3v2Setters, TrimBothEnds) {
  TID3v2 t;
  // Built with a length so that the inner zeros count. The literal has 13 characters, and the 14th
  // is its own closing zero, which gets trimmed along with the rest of the tail.
  const std::string in = std::string(" \t\0Text\0in\x01 \0", 14);
  const std::string out = std::string("Text\0in", 7);
  t.SetTitle(in);
  t.SetArtist(in);
  t.SetAlbum(in);
  t.SetYear(in);
  t.SetGenre(in);
  t.SetComment(in);
  t.SetComposer(in);
  t.SetEncodedBy(in);
  t.SetCopyright(in);
  t.SetLanguage(in);
  t.SetUrl(in);
  for (const std::string* f : {&t.Title, &t.Artist, &t.Album, &t.Year, &t.Genre, &t.Comment,
                               &t.Composer, &t.EncodedBy, &t.Copyright, &t.Language, &t.Url}) {
    EXPECT_EQ(*f, out);
  }
  // None of the setters above touches TrackText, and SetTrack leaves it empty as well: number and
  // text are set apart from each other, although a load fills both from one frame.
  EXPECT_EQ(t.TrackText, "");
  t.SetTrack(65535);
  EXPECT_EQ(t.Track, 65535);
  EXPECT_EQ(t.TrackText, "");
  // The limit of 499 characters belongs to reading frames and does not apply to values set by
  // hand.
  t.SetTitle(std::string(2000, 'x'));  // no length limit of its own
  EXPECT_EQ(t.Title.size(), 2000u);
}

// ---------------------------------------------------------------- headers

TEST_F(ID3v2Read, ReadTagHeaderFillsTheRecord) {
  std::string path = dir_.File("h.mp3");
  // Flags and size bytes are arbitrary, because the record holds them undecoded; turning them into
  // a length is left to TotalTagSize. FileSize is that of the whole file, 10 + 4.
  std::string data = Bytes().ascii("ID3").u8({4, 7, 0x90}).u8({1, 2, 3, 4}).ascii("rest").str();
  WriteAll(path, data);
  TagInfo info;
  ASSERT_TRUE(ReadTagHeader(path, info));
  // Three characters without a closing zero, hence the explicit length.
  EXPECT_EQ(std::string(info.Magic.data(), 3), "ID3");
  EXPECT_EQ(info.MajorVersion, 4);
  EXPECT_EQ(info.Revision, 7);
  EXPECT_EQ(info.Flags, 0x90);
  EXPECT_EQ(info.SizeBytes, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(info.FileSize, 14);
  WriteAll(path, data.substr(0, 9));
  TagInfo short_info;
  EXPECT_FALSE(ReadTagHeader(path, short_info));
  EXPECT_FALSE(ReadTagHeader(dir_.File("missing"), short_info));
}

// ---------------------------------------------------------------- robustness

// Every file operation of Load, failing in turn: a failure before the header
// is read makes Load false with reset fields; one inside the frame loop ends
// the loop with what was stored.
TEST_F(ID3v2Read, FaultsInLoad) {
  std::string path = dir_.File("f.mp3");
  Bytes frames = Frame(3, "TIT2", Latin1("Title")).append(Frame(3, "TPE1", Latin1("Artist")));
  WriteAll(path, TagFile(3, frames));
  // Round k makes the k-th file operation fail. A round in which nothing fired means that Load
  // needs fewer than k operations, so each one has failed once by then; that round must succeed in
  // full and ends the loop.
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    TID3v2 t;
    t.SetTitle("stale");
    fault::Arm(k);
    bool ok = t.Load(path);
    bool fired = fault::Fired();
    fault::Disarm();
    if (!fired) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(t.Title, "Title");
      EXPECT_EQ(t.Artist, "Artist");
      break;
    }
    if (!ok) {
      ExpectReset(t);
    } else {
      EXPECT_TRUE(t.Present);
      // 10 + 33 + 16 = 59 bytes. The size comes from the header, so it is complete even when a
      // frame behind it could not be read.
      EXPECT_EQ(t.TagSize, 10 + static_cast<int32_t>(frames.size()) + 16);
      // Either nothing, the title alone, or both.
      EXPECT_TRUE(t.Artist.empty() || t.Title == "Title");
    }
    // Stops the test if the rounds never come to an end, for example because Load repeats a failed
    // operation.
    ASSERT_LT(k, 50);
  }
}

// A deterministic sweep of garbage and damaged tags: Load never crashes
// (the sanitizer build checks every access) and stays within its limits.
TEST_F(ID3v2Read, GarbageNeverBreaksLoad) {
  // The fixed seed gives the same 400 inputs on each run, so a failing round can be repeated.
  std::mt19937 rng(20240521);
  // Each of these frames is shorter than 128 bytes, where big-endian and syncsafe sizes have the
  // same bytes. That lets the same frames stand behind a version 4 header below.
  Bytes good = Frame(3, "TIT2", Utf16(u"Title"))
                   .append(Frame(3, "COMM", Bytes().u8(1).ascii("eng").utf16le(u"d").u8({0, 0}).utf16le(u"c")))
                   .append(Frame(3, "WXXX", Latin1("").u8(0).ascii("u")))
                   .append(Frame(3, "TRCK", Latin1("1/2")));
  for (int round = 0; round < 400; ++round) {
    std::string data;
    if (round % 2 == 0) {
      // Random body behind a valid header.
      size_t n = rng() % 700;
      std::string body(n, '\0');
      // One byte in four is forced to an upper-case letter; purely random bytes would end the
      // frame loop almost at once.
      for (auto& c : body) c = static_cast<char>(rng() % 4 == 0 ? 'A' + rng() % 26 : rng());
      // The declared size goes up to 799 while the body has at most 699 bytes, so some tags claim
      // more than the file holds. Versions 2 to 4 and all flag bits take part.
      data = Bytes().id3v2Header(2 + rng() % 3, 0, rng() & 0xFF, static_cast<uint32_t>(rng() % 800)).ascii(body).str();
    } else {
      // A good tag with random bytes flipped.
      data = TagFile(3 + rng() % 2, good, rng() % 20);
      for (int flips = 1 + rng() % 6; flips > 0; --flips) data[rng() % data.size()] = static_cast<char>(rng());
      // Cuts the file to a random length from nothing to all of it, so that it can end inside the
      // header, a frame or the audio.
      data.resize(rng() % (data.size() + 1));
    }
    std::string path = dir_.File("g.mp3");
    WriteAll(path, data);
    TID3v2 t;
    bool ok = t.Load(path);
    // The result depends only on whether ten header bytes could be read; damage behind them never
    // makes Load fail.
    EXPECT_EQ(ok, data.size() >= 10);
    EXPECT_GE(t.TagSize, 0);
    // Holds because a tag that does not fit its file is reported with size 0.
    EXPECT_LE(t.TagSize, static_cast<int64_t>(data.size()));
    for (const std::string* f : {&t.Title, &t.Artist, &t.Album, &t.Genre, &t.Composer}) {
      // 500 content bytes are kept per frame, and one of them is the encoding byte.
      EXPECT_LE(f->size(), 499u);
    }
  }
}

// ---------------------------------------------------------------- interop

#ifdef _WIN32
#define SKIP_ON_WINDOWS() GTEST_SKIP() << "interop with taggers runs natively only"
#else
// A statement that does nothing, so the macro takes its semicolon on every platform. GTEST_SKIP
// returns from the function it stands in, so the macro has to be used in the test body itself.
#define SKIP_ON_WINDOWS() (void)0
#endif

// Tags written by mutagen: ID3v2.3 and ID3v2.4, UTF-16 text with
// characters inside and outside code page 1252, a large picture frame (whose
// v2.4 size needs the syncsafe rule), user frames, padding.
class MutagenInterop : public ::testing::TestWithParam<int> {};

TEST_P(MutagenInterop, FieldsEqualWhatMutagenWrote) {
  SKIP_ON_WINDOWS();
  std::string py = testing::PythonWithModule("mutagen");
  if (py.empty()) GTEST_SKIP() << "python3 with mutagen not available";
  const int version = GetParam();
  TempDir dir;
  std::string path = dir.File("mutagen.mp3");
  WriteAll(path, Audio(2000));
  // The doubled backslashes leave the escapes for Python to resolve, which keeps the command line
  // plain ASCII. After saving, the script opens the file again, checks the version it wrote and
  // prints the tag size, so that size comes from mutagen's reader.
  const std::string script =
      "import sys\n"
      "from mutagen.id3 import ID3, TXXX, TIT2, TPE1, TALB, TRCK, TDRC, TCON, APIC, COMM, TCOM, "
      "TENC, TCOP, TLAN, WXXX\n"
      "t = ID3()\n"
      "t.add(TXXX(encoding=1, desc='key', text='value'))\n"
      "t.add(TIT2(encoding=1, text='Caf\\u00e9 \\u0416 \\u20ac'))\n"
      "t.add(TPE1(encoding=0, text='Latin Artist'))\n"
      "t.add(TALB(encoding=1, text='Album'))\n"
      "t.add(TRCK(encoding=0, text='3/12'))\n"
      "t.add(TDRC(encoding=0, text='2004-05-01'))\n"
      "t.add(TCON(encoding=1, text='Rock'))\n"
      "t.add(APIC(encoding=0, mime='image/png', type=3, desc='cover', data=b'\\x89PNG' + bytes(3000)))\n"
      "t.add(COMM(encoding=1, lang='eng', desc='note', text='Comment text'))\n"
      "t.add(TCOM(encoding=1, text='Composer'))\n"
      "t.add(TENC(encoding=0, text='Encoder'))\n"
      "t.add(TCOP(encoding=1, text='2004 Someone'))\n"
      "t.add(TLAN(encoding=0, text='eng'))\n"
      "t.add(WXXX(encoding=0, desc='home', url='http://example.com/'))\n"
      "t.save(sys.argv[1], v2_version=int(sys.argv[2]), padding=lambda info: 100)\n"
      "t = ID3(sys.argv[1])\n"
      "assert t.version[1] == int(sys.argv[2]), t.version\n"
      "print(t.size)\n";
  std::string out;
  ASSERT_TRUE(testing::RunCapture(py + " -c " + testing::ShellQuote(script) + " " +
                                      testing::ShellQuote(path) + " " + std::to_string(version),
                                  out))
      << out;
  TID3v2 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_TRUE(t.Present);
  EXPECT_EQ(t.MajorVersion, version);
  // The line break is there because Python's print adds one. Equal sizes mean that both readers
  // agree on where the audio starts, padding of 100 bytes included.
  EXPECT_EQ(std::to_string(t.TagSize) + "\n", out);  // mutagen's own tag size
  // Three outcomes in one title: U+00E9 has a code page byte of its own, the Cyrillic letter has
  // none and becomes '?', and the euro sign moves to 0x80. TitleUtf8 keeps all three characters.
  EXPECT_EQ(t.Title, "Caf\xE9 ? \x80");
  EXPECT_EQ(t.TitleUtf8(), "Caf\u00E9 \u0416 \u20AC");
  EXPECT_EQ(t.Artist, "Latin Artist");
  EXPECT_EQ(t.Album, "Album");
  EXPECT_EQ(t.Track, 3);
  EXPECT_EQ(t.TrackText, "3/12");
  EXPECT_EQ(t.Year, "2004");  // TYER in v2.3, TDRC in v2.4
  EXPECT_EQ(t.Genre, "Rock");
  EXPECT_EQ(t.Comment, "Comment text");
  EXPECT_EQ(t.Composer, "Composer");
  EXPECT_EQ(t.EncodedBy, "Encoder");
  EXPECT_EQ(t.Copyright, "2004 Someone");
  EXPECT_EQ(t.Language, "eng");
  EXPECT_EQ(t.Url, "http://example.com/");
}

// Runs the test once per tag version; the names end in v2_3 and v2_4.
INSTANTIATE_TEST_SUITE_P(V23AndV24, MutagenInterop, ::testing::Values(3, 4),
                         [](const auto& info) { return "v2_" + std::to_string(info.param); });

// mutagen's default for v2.4 is UTF-8 (encoding 3); such frames are read
// beside the others.
TEST(MutagenInteropUtf8, Utf8FramesAreRead) {
  SKIP_ON_WINDOWS();
  std::string py = testing::PythonWithModule("mutagen");
  if (py.empty()) GTEST_SKIP() << "python3 with mutagen not available";
  TempDir dir;
  std::string path = dir.File("utf8.mp3");
  WriteAll(path, Audio());
  const std::string script =
      "import sys\n"
      "from mutagen.id3 import ID3, TIT2, TPE1\n"
      "t = ID3()\n"
      "t.add(TIT2(encoding=3, text='Utf8 title'))\n"
      "t.add(TPE1(encoding=0, text='Artist'))\n"
      "t.save(sys.argv[1], v2_version=4)\n";
  // Only the exit status is of interest here, so the output is not captured as it is above.
  ASSERT_EQ(testing::RunShell(py + " -c " + testing::ShellQuote(script) + " " + testing::ShellQuote(path)), 0);
  TID3v2 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_EQ(t.MajorVersion, 4);
  EXPECT_EQ(t.Title, "Utf8 title");
  EXPECT_EQ(t.Artist, "Artist");
}

// The id3v2 program (id3lib) writes ID3v2.3 with ISO-8859-1 text and a
// numeric genre "(17)", which CleanGenre turns into its ID3v1 name.
TEST(Id3libInterop, FieldsEqualWhatId3libWrote) {
  SKIP_ON_WINDOWS();
  if (!testing::HaveTool("id3v2")) GTEST_SKIP() << "id3v2 not installed";
  TempDir dir;
  std::string path = dir.File("id3lib.mp3");
  WriteAll(path, Audio(2000));
  ASSERT_EQ(testing::RunShell("id3v2 -2 -a 'The Artist' -t 'A Title' -A 'An Album' -y 1997 "
                              "-c 'A comment' -T 5/9 -g 17 " +
                              testing::ShellQuote(path) + " >/dev/null 2>&1"),
            0);
  TID3v2 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_TRUE(t.Present);
  EXPECT_EQ(t.MajorVersion, 3);
  // How much padding the tool adds is its own choice, so there is only a lower bound here. The
  // comparison of the audio at the end checks the exact size.
  EXPECT_GT(t.TagSize, 10);
  EXPECT_EQ(t.Title, "A Title");
  EXPECT_EQ(t.Artist, "The Artist");
  EXPECT_EQ(t.Album, "An Album");
  EXPECT_EQ(t.Year, "1997");
  EXPECT_EQ(t.Comment, "A comment");
  EXPECT_EQ(t.Track, 5);
  EXPECT_EQ(t.TrackText, "5/9");
  EXPECT_EQ(t.Genre, "Rock");
  // The audio begins right after the tag.
  std::string all = testing::ReadAll(path);
  // Cutting at TagSize must leave exactly the bytes written before tagging; a size off by a single
  // byte would shift the audio and fail.
  EXPECT_EQ(all.substr(static_cast<size_t>(t.TagSize)), Audio(2000));
}

// eyeD3 writing ID3v2.4 with UTF-16 text.
TEST(EyeD3Interop, FieldsEqualWhatEyeD3Wrote) {
  SKIP_ON_WINDOWS();
  if (!testing::HaveTool("eyeD3")) GTEST_SKIP() << "eyeD3 not installed";
  TempDir dir;
  std::string path = dir.File("eyed3.mp3");
  // eyeD3 tags only what it recognises as MPEG audio: ten silent frames
  // (MPEG-1 Layer III, 128 kbit/s, 44100 Hz, 417 bytes each).
  std::string audio;
  // Four header bytes and 413 zeros make the 417 bytes that the header announces, so each frame
  // header stands where the one before it points.
  for (int i = 0; i < 10; ++i) audio += Bytes().u8({0xFF, 0xFB, 0x90, 0x00}).zeros(413).str();
  WriteAll(path, audio);
  ASSERT_EQ(testing::RunShell("eyeD3 --no-color --to-v2.4 --encoding utf16 -a 'Eye Artist' "
                              "-t 'Eye Title' -A 'Eye Album' -n 4 -N 10 -G Jazz "
                              "--text-frame TCOM:Writer " +
                              testing::ShellQuote(path) + " >/dev/null 2>&1"),
            0);
  TID3v2 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_TRUE(t.Present);
  EXPECT_EQ(t.MajorVersion, 4);
  EXPECT_EQ(t.Title, "Eye Title");
  EXPECT_EQ(t.Artist, "Eye Artist");
  EXPECT_EQ(t.Album, "Eye Album");
  // "04" is read as decimal 4: a leading zero does not change the base.
  EXPECT_EQ(t.Track, 4);
  EXPECT_EQ(t.TrackText, "04/10");  // eyeD3 pads the number
  EXPECT_EQ(t.Genre, "Jazz");
  EXPECT_EQ(t.Composer, "Writer");
  std::string all = testing::ReadAll(path);
  // Padding added by eyeD3 counts as part of the tag, so the audio has to follow directly and
  // unchanged.
  EXPECT_EQ(all.substr(static_cast<size_t>(t.TagSize)), audio);
}

}  // namespace
}  // namespace lirobox
