// What a save keeps: Load + Save without an edit leaves every frame of the
// tag as it was (id, flags, content, order), and an edit of one field
// changes that field's frame and nothing else. Each case is a kind of tag
// that real files have: several comments and user texts, iTunes' own
// comments, track "n/m", genres with references, stand-in frames, ID3v2.4
// frames that ID3v2.3 lacks, chapters, extended headers, unsynchronisation,
// per-frame format flags, ID3v2.4 sizes written as plain numbers, ID3v2.2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/id3v2.h"
#include "metadata/id3v2_frames.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Four bytes of an MPEG frame header and 900 bytes of a pattern stand in for the audio. The step
// 53 is odd, so neighbouring bytes differ (7, 60, 113, ...), and a save that drops, repeats or
// shifts bytes behind the tag shows up when the tests compare what follows it.
std::string Audio() {
  Bytes b;
  b.u8({0xFF, 0xFB, 0x90, 0x64});
  for (unsigned i = 0; i < 900; ++i) b.u8(i * 53 + 7);
  return b.str();
}

Bytes Latin1(std::string_view text) { return Bytes::Latin1Text(text); }
// The leading 3 is the ID3v2.4 encoding byte for UTF-8. ID3v2.3 does not define it, so this helper
// belongs in frame4 content.
Bytes Utf8(std::string_view text) { return Bytes().u8(3).ascii(text); }

// The same bytes with unsynchronisation applied: 00 after every FF.
Bytes Unsynchronised(const Bytes& b) {
  Bytes out;
  for (char c : b.str()) {
    out.u8(static_cast<unsigned char>(c));
    // The 00 goes in whatever the next byte is, also after a last FF: the end of the test picture,
    // FF 00 54, becomes FF 00 00 54. The frame sizes inside b are stuffed as well when a whole tag
    // body is passed.
    if (c == '\xFF') out.u8(0);
  }
  return out;
}

// An ID3v2.4 frame whose size is a plain 32-bit number (an old encoder's fault).
Bytes PlainSizeFrame4(std::string_view id, const Bytes& content) {
  // Plain and syncsafe sizes are the same bytes below 128, so a case needs content of at least 128
  // bytes to tell the two readings apart.
  return Bytes().ascii(id).be32(static_cast<uint32_t>(content.size())).u8({0, 0}).append(content);
}

// One input tag and what a save must make of it. The entries in KeepCases fill these members by
// position, so their order matters, and an entry may leave out the title, which then is expected
// to load as empty.
struct KeepCase {
  const char* name;
  unsigned major;
  // The flags byte of the tag header. TagBytes only writes it, so body must already have the form
  // it announces: stuffed bytes for 0x80, an extended header in front for 0x40.
  unsigned flags;
  Bytes body;      // after the tag header, padding not included
  unsigned out_major;
  Bytes kept;      // the frames of the saved tag, in its version, before its padding
  std::string title = {};  // what Load reads as the title
};

std::vector<KeepCase> KeepCases() {
  const Bytes picture = Bytes()
                            .u8(0)
                            .ascii("image/png")
                            .u8(0)
                            .u8(3)
                            .ascii("cover")
                            .u8(0)
                            .u8({0x89, 0x50, 0x4E, 0x47, 0, 0, 0xFF, 0, 0x54, 0x49, 0x54, 0x32, 0xFF});
  const Bytes lyrics = Bytes().u8(0).ascii("eng").u8(0).ascii("la la");
  const Bytes user = Bytes().u8(0).ascii("mood").u8(0).ascii("calm");
  const Bytes priv = Bytes().ascii("owner").u8(0).u8({1, 2, 3});
  // Long enough that the COMM content, 5 + 1205 = 1210 bytes, needs two syncsafe digits in
  // ID3v2.4: 9 * 128 + 58, stored as 00 00 09 3A.
  const std::string long_comment(1205, 'c');
  // Serves as both the body and the expected result of its case, so repeated ids, their order and
  // the two-string artist must come back byte for byte.
  const Bytes v23_all = Bytes()
                            .frame("TIT2", Latin1("Old"))
                            .frame("APIC", picture)
                            .frame("TDRC", Latin1("2004-05-06"))
                            .frame("USLT", lyrics)
                            .frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("mine"))
                            .frame("COMM", Bytes().u8(0).ascii("eng").ascii("iTunNORM").u8(0).ascii(
                                               " 000001A0 00000190"))
                            .frame("COMM", Bytes().u8(1).ascii("eng").utf16le(u"other").u8({0, 0}).utf16le(
                                               u"text"))
                            .frame("TXXX", user)
                            .frame("TXXX", Bytes().u8(0).ascii("second").u8(0).ascii("2"))
                            .frame("XYZ1", Bytes().ascii("unknown"), 0x20, 0x00)
                            .frame("WXXX", Bytes().u8({0, 0}).ascii("http://a/"))
                            .frame("WXXX", Bytes().u8(0).ascii("shop").u8(0).ascii("http://shop/"))
                            .frame("PRIV", priv)
                            .frame("TRCK", Latin1("3/12"))
                            .frame("TCON", Latin1("Rock (Live)"))
                            .frame("TIT1", Latin1("group"))
                            .frame("TOPE", Latin1("orig"))
                            .frame("TOAL", Latin1("orig album"))
                            .frame("TPE1", Bytes().u8(1).utf16le(u"A").u8({0, 0}).utf16le(u"B"));
  // A chapter carries whole frames in its content. The embedded title Intro must not be taken for
  // the title of the tag, nor change when that title is edited.
  const Bytes chapter = Bytes()
                            .ascii("ch1")
                            .u8(0)
                            .be32(0)
                            .be32(5000)
                            .be32(0xFFFFFFFF)
                            .be32(0xFFFFFFFF)
                            .frame4("TIT2", Latin1("Intro"));
  const Bytes v24_all = Bytes()
                            .frame4("TIT2", Utf8("\xC3\x89t\xC3\xA9"))
                            .frame4("TPE1", Utf8("A").u8(0).ascii("B"))
                            .frame4("TSOP", Latin1("Artist, The"))
                            .frame4("TDRC", Latin1("2004-05-06"))
                            .frame4("TDRL", Latin1("2005"))
                            .frame4("TDOR", Latin1("1999"))
                            .frame4("TIPL", Latin1("producer").u8(0).ascii("P").u8(0))
                            .frame4("TMCL", Latin1("piano").u8(0).ascii("Q"))
                            .frame4("CHAP", chapter)
                            .frame4("CTOC", Bytes().ascii("toc").u8(0).u8({3, 1}).ascii("ch1").u8(0))
                            .frame4("PCST", Bytes().be32(0))
                            .frame4("WFED", Bytes().ascii("http://feed/"))
                            .frame4("TRCK", Latin1("7/9"))
                            .frame4("APIC", picture, 0x40, 0x00)
                            .frame4("PRIV", Bytes().u8(5).append(priv), 0x00, 0x40)
                            .frame4("TXXX", Bytes().syncsafe(8).u8(0).ascii("k").u8(0).ascii("v\xFF").u8(0),
                                    0x00, 0x03)
                            .frame4("COMM", Bytes().u8(3).ascii("eng").u8(0).ascii(long_comment));
  // The content is 14 + 300 = 314 bytes, as a plain number 00 00 01 3A. Read as syncsafe that
  // gives 128 + 58 = 186, which ends inside the AB filler where no frame starts, so the reader can
  // tell that the sizes are plain.
  const Bytes big_picture = Bytes().u8(0).ascii("image/jpeg").u8(0).u8(3).u8(0).fill(300, 0xAB);
  // Where body and kept differ, the save has normalised the tag. Extended headers go, plain
  // ID3v2.4 sizes become syncsafe, and a frame that claims 1000 bytes but has 5 is left out.
  // Unsynchronisation of a whole ID3v2.3 tag is undone, while in ID3v2.4 the stuffed bytes stay
  // and the frame gets format flag 0x02 instead. ID3v2.2 frames take their four-letter ids, and
  // the picture format PNG becomes image/png.
  return {
      {"V23EveryKindOfFrame", 3, 0, v23_all, 3, v23_all, "Old"},
      {"V23LongCommentNonNumberTrackGenreReference", 3, 0,
       Bytes()
           .frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii(long_comment))
           .frame("TRCK", Latin1("A1"))
           .frame("TCON", Latin1("(17)"))
           .frame("TYER", Latin1("1987")),
       3,
       Bytes()
           .frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii(long_comment))
           .frame("TRCK", Latin1("A1"))
           .frame("TCON", Latin1("(17)"))
           .frame("TYER", Latin1("1987"))},
      {"V23CompressedEncryptedAndEmptyFrames", 3, 0,
       Bytes()
           .frame("APIC", Bytes().be32(99).ascii("zlib data"), 0x00, 0x80)
           .frame("GEOB", Bytes().u8(7).ascii("secret"), 0x00, 0x40)
           .frame("PRIV", Bytes())
           .frame("TIT2", Latin1("T")),
       3,
       Bytes()
           .frame("APIC", Bytes().be32(99).ascii("zlib data"), 0x00, 0x80)
           .frame("GEOB", Bytes().u8(7).ascii("secret"), 0x00, 0x40)
           .frame("PRIV", Bytes())
           .frame("TIT2", Latin1("T")),
       "T"},
      {"V23OddIdDoesNotEndTheFrames", 3, 0,
       Bytes().frame("Date", Latin1("0506")).frame("TIT2", Latin1("After")).frame("PRIV", priv), 3,
       Bytes().frame("Date", Latin1("0506")).frame("TIT2", Latin1("After")).frame("PRIV", priv),
       "After"},
      {"V23ExtendedHeader", 3, 0x40,
       Bytes().be32(6).u8({0, 0}).be32(0).frame("TIT2", Latin1("Behind")).frame("PRIV", priv), 3,
       Bytes().frame("TIT2", Latin1("Behind")).frame("PRIV", priv), "Behind"},
      {"V23ExtendedHeaderWithCrc", 3, 0x40,
       Bytes().be32(10).u8({0x80, 0}).be32(0).be32(0x12345678).frame("TIT2", Latin1("Crc")), 3,
       Bytes().frame("TIT2", Latin1("Crc")), "Crc"},
      {"V23Unsynchronised", 3, 0x80,
       Unsynchronised(Bytes().frame("TIT2", Latin1("\xFFun")).frame("APIC", picture)), 3,
       Bytes().frame("TIT2", Latin1("\xFFun")).frame("APIC", picture), "\xC3\xBFun"},
      {"V23FramePastTheEndIsNotKept", 3, 0,
       Bytes().frame("TIT2", Latin1("Kept")).ascii("APIC").be32(1000).u8({0, 0}).ascii("short"), 3,
       Bytes().frame("TIT2", Latin1("Kept")), "Kept"},
      {"V24EveryKindOfFrame", 4, 0, v24_all, 4, v24_all, "\xC3\x89t\xC3\xA9"},
      {"V24SizesAsPlainNumbers", 4, 0,
       PlainSizeFrame4("APIC", big_picture).append(PlainSizeFrame4("TIT2", Latin1("Plain"))), 4,
       Bytes().frame4("APIC", big_picture).frame4("TIT2", Latin1("Plain")), "Plain"},
      {"V24ExtendedHeader", 4, 0x40,
       Bytes().syncsafe(6).u8({1, 0}).frame4("TIT2", Latin1("Ext")).frame4("TDRC", Latin1("2001")),
       4, Bytes().frame4("TIT2", Latin1("Ext")).frame4("TDRC", Latin1("2001")), "Ext"},
      {"V24PerFrameUnsynchronisationAndDataLength", 4, 0,
       Bytes().frame4("TIT2", Bytes().syncsafe(3).append(Unsynchronised(Latin1("H\xFF"))), 0, 0x03),
       4, Bytes().frame4("TIT2", Bytes().syncsafe(3).append(Unsynchronised(Latin1("H\xFF"))), 0, 0x03),
       "H\xC3\xBF"},
      {"V24UnsynchronisedTagMarksItsFrames", 4, 0x80,
       Bytes().frame4("TIT2", Unsynchronised(Latin1("\xFFX"))), 4,
       Bytes().frame4("TIT2", Unsynchronised(Latin1("\xFFX")), 0, 0x02), "\xC3\xBFX"},
      {"V22FramesTakeTheirId3v23Form", 2, 0,
       Bytes()
           .frame2("TT2", Latin1("Two"))
           .frame2("TP2", Latin1("Band"))
           .frame2("PIC", Bytes().u8(0).ascii("PNG").u8(3).ascii("d").u8(0).u8({1, 2, 3}))
           .frame2("ULT", lyrics)
           .frame2("COM", Bytes().u8(0).ascii("eng").u8(0).ascii("hi"))
           .frame2("TCP", Latin1("1")),
       3,
       Bytes()
           .frame("TIT2", Latin1("Two"))
           .frame("TPE2", Latin1("Band"))
           .frame("APIC", Bytes().u8(0).ascii("image/png").u8(0).u8(3).ascii("d").u8(0).u8({1, 2, 3}))
           .frame("USLT", lyrics)
           .frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("hi"))
           .frame("TCMP", Latin1("1")),
       "Two"},
  };
}

// The size in the header counts the body and the padding but not the 10 header bytes. The body
// goes in unchanged, so a flag passed here does not transform it.
std::string TagBytes(unsigned major, unsigned flags, const Bytes& body, size_t padding) {
  return Bytes()
      .id3v2Header(major, 0, flags, static_cast<uint32_t>(body.size() + padding))
      .append(body)
      .zeros(padding)
      .str();
}

// The saved tag of `file`: its version, and its frames up to the padding.
struct SavedTag {
  // Stays 0 when the file does not start with a tag, which then fails the version check instead of
  // looking like an empty tag.
  unsigned major = 0;
  unsigned flags = 0;
  std::string frames;
  std::string after;  // what follows the tag
};

// Decodes the header by hand, so the version, flags and size are checked independently of Load;
// the frame boundaries come from ListFrames.
SavedTag Saved(const std::string& file) {
  SavedTag t;
  if (file.size() < 10 || file.compare(0, 3, "ID3") != 0) return t;
  t.major = static_cast<unsigned char>(file[3]);
  t.flags = static_cast<unsigned char>(file[5]);
  uint32_t size = 0;
  // Each size byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257.
  for (int i = 6; i < 10; ++i) size = size << 7 | (static_cast<unsigned char>(file[i]) & 0x7F);
  const std::string body = file.substr(10, size);
  TagBodyInMemory bytes(body);
  // Ends up behind the last listed frame. With no frames it stays 0, and the whole body is then
  // checked as padding.
  int64_t end = 0;
  for (const FramePlace& p : ListFrames(bytes, static_cast<uint8_t>(t.major), 0)) {
    end = p.ContentStart + p.Header.Size;
  }
  t.frames = body.substr(0, static_cast<size_t>(end));
  // This also catches bytes that ListFrames did not accept as a frame, which would otherwise drop
  // out of the comparison unnoticed.
  EXPECT_EQ(body.find_first_not_of('\0', static_cast<size_t>(end)), std::string::npos)
      << "padding is zeros";
  t.after = file.substr(10 + size);
  return t;
}

// The expected frames with the title frame's content replaced (or a title
// frame added at the end).
std::string WithTitle(const std::string& frames, unsigned major, const std::string& content) {
  // Parsing and rendering again, rather than patching bytes, lets the frame size follow the new
  // content.
  std::vector<TagFrame> list = ReadWholeFrames(frames, static_cast<uint8_t>(major), 0);
  bool replaced = false;
  for (TagFrame& f : list) {
    // Just the first title frame is replaced; a further one would stay as it was.
    if (f.Id == "TIT2" && !replaced) {
      f.Content = content;
      // The new content is stored plain. In the case with flags 0x03, leaving them set would make
      // a reader take the first four text bytes for a data length. The status flags are not
      // touched.
      f.FormatFlags = 0;
      replaced = true;
    }
  }
  if (!replaced) list.push_back(TagFrame{"TIT2", 0, 0, content});
  return RenderFrames(list, static_cast<uint8_t>(major));
}

TEST(Id3v2Keep, SaveWithoutEditsKeepsEveryFrameAndAnEditChangesOnlyItsFrame) {
  const std::string audio = Audio();
  for (const KeepCase& c : KeepCases()) {
    SCOPED_TRACE(c.name);
    for (size_t padding : {size_t{0}, size_t{200}}) {  // rewritten, written in place
      SCOPED_TRACE(padding);
      // A new directory for each padding size, so no run sees the file of another.
      TempDir dir;
      const std::string p = dir.File("a.mp3");
      WriteAll(p, TagBytes(c.major, c.flags, c.body, padding) + audio);

      TID3v2 tag;
      ASSERT_TRUE(tag.Load(p));
      // Checked before the save, so a misread title is reported apart from a frame that the save
      // lost.
      EXPECT_EQ(tag.TitleUtf8(), c.title);
      ASSERT_TRUE(tag.Save(p));
      SavedTag saved = Saved(ReadAll(p));
      EXPECT_EQ(saved.major, c.out_major);
      // Tag flags do not carry over: an input with 0x40 or 0x80 is saved with neither, so its
      // frames must be readable without them.
      EXPECT_EQ(saved.flags, 0u);
      // Compared as hex so that a failure prints readable bytes, zeros included.
      EXPECT_EQ(Bytes::Hex(saved.frames), Bytes::Hex(c.kept.str()));
      EXPECT_EQ(saved.after, audio);

      // Only the title edited: only the title frame differs.
      TID3v2 edited;
      // Loads the result of the first save, not the original input. An ID3v2.2 case is therefore
      // already ID3v2.3 here, and kept is the right base for the expected frames.
      ASSERT_TRUE(edited.Load(p));
      edited.SetTitleUtf8("New \xC3\xA9");
      ASSERT_TRUE(edited.Save(p));
      saved = Saved(ReadAll(p));
      // The accented letter forces an encoding other than the plain single-byte one: 3, UTF-8, in
      // ID3v2.4, and 1, UTF-16, in ID3v2.3, which has no UTF-8.
      const std::string title = c.out_major == 4
                                    ? Bytes().u8(3).ascii("New \xC3\xA9").str()
                                    : Bytes().u8(1).utf16le(u"New \u00E9").str();
      EXPECT_EQ(Bytes::Hex(saved.frames), Bytes::Hex(WithTitle(c.kept.str(), c.out_major, title)));
      EXPECT_EQ(saved.after, audio);
      // A fresh object, so the title can only come from the file.
      TID3v2 again;
      ASSERT_TRUE(again.Load(p));
      EXPECT_EQ(again.TitleUtf8(), "New \xC3\xA9");
    }
  }
}

// The comment shown is the user's, not iTunes' own; a comment edit replaces
// that frame, keeping its language and description, and leaves the others.
TEST(Id3v2Keep, TheCommentIsTheUsersAndAnEditReplacesOnlyIt) {
  // iTunes keeps its volume data in a comment with the description iTunNORM; it is neither shown
  // as the user's comment nor overwritten by an edit.
  const Bytes itunes = Bytes().u8(0).ascii("eng").ascii("iTunNORM").u8(0).ascii(" 000001A0");
  // Together the cases fix the order of choice: a comment with an empty description wins even
  // behind a described one, a described one is used when there is no other, and iTunNORM does not
  // count. With nothing to replace, the edit appends a frame with language eng and an empty
  // description.
  struct Case {
    const char* name;
    Bytes frames;
    std::string shown;
    Bytes after_edit;
  } cases[] = {
      {"EmptyDescriptionFirst",
       Bytes()
           .frame("COMM", Bytes().u8(0).ascii("eng").ascii("d").u8(0).ascii("described"))
           .frame("COMM", Bytes().u8(0).ascii("deu").u8(0).ascii("mine"))
           .frame("COMM", itunes),
       "mine",
       Bytes()
           .frame("COMM", Bytes().u8(0).ascii("eng").ascii("d").u8(0).ascii("described"))
           .frame("COMM", Bytes().u8(0).ascii("deu").u8(0).ascii("new"))
           .frame("COMM", itunes)},
      {"ITunesAfterTheUsers",
       Bytes().frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("mine")).frame("COMM", itunes),
       "mine",
       Bytes().frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("new")).frame("COMM", itunes)},
      {"ITunesOnly", Bytes().frame("COMM", itunes), "",
       Bytes().frame("COMM", itunes).frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("new"))},
      {"ADescribedOneWhenNoOther",
       Bytes().frame("COMM", itunes).frame("COMM", Bytes().u8(0).ascii("eng").ascii("x").u8(0).ascii("y")),
       "y",
       Bytes().frame("COMM", itunes).frame("COMM", Bytes().u8(0).ascii("eng").ascii("x").u8(0).ascii("new"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    // The padding has room even for the frame added in ITunesOnly, 10 header bytes and 8 of
    // content.
    WriteAll(p, TagBytes(3, 0, c.frames, 100) + Audio());
    TID3v2 tag;
    ASSERT_TRUE(tag.Load(p));
    EXPECT_EQ(tag.CommentUtf8(), c.shown);
    tag.SetCommentUtf8("new");
    ASSERT_TRUE(tag.Save(p));
    EXPECT_EQ(Bytes::Hex(Saved(ReadAll(p)).frames), Bytes::Hex(c.after_edit.str()));
  }
}

// Frames of an ID3v2.2 tag that ID3v2.3 cannot hold: Load names them, Save
// refuses unless told to drop them.
TEST(Id3v2Keep, Id3v22FramesWithoutAnId3v23FormAreNamedBeforeTheyAreDropped) {
  // Kept as a whole file image, so that the refused save can be checked against every byte, audio
  // included.
  const std::string before =
      TagBytes(2, 0,
               Bytes()
                   .frame2("TT2", Latin1("T"))
                   .frame2("CRM", Bytes().ascii("o").u8(0).ascii("x").u8(0).ascii("enc"))
                   .frame2("XY1", Bytes().ascii("?")),
               50) +
      Audio();
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  WriteAll(p, before);
  TID3v2 tag;
  ASSERT_TRUE(tag.Load(p));
  // The ID3v2.2 ids are reported as they stand in the tag and in its order; TT2 is missing from
  // the list because it has an ID3v2.3 form.
  EXPECT_EQ(tag.FramesLostOnSave(), (std::vector<std::string>{"CRM", "XY1"}));
  EXPECT_FALSE(tag.Save(p));
  // A refused save must leave the file alone, not half written.
  EXPECT_EQ(ReadAll(p), before);
  // The same object saves after the refusal without another Load, so the failed call must not have
  // used up what it holds.
  ASSERT_TRUE(tag.Save(p, FrameLoss::Allow));
  EXPECT_EQ(Bytes::Hex(Saved(ReadAll(p)).frames), Bytes::Hex(Bytes().frame("TIT2", Latin1("T")).str()));
}

// Stand-in frames (the year from TDRC in an ID3v2.3 tag, the artist from
// TOPE): unedited they stay and nothing is added; an edit writes the field's
// own frame beside them.
TEST(Id3v2Keep, StandInFramesStayUnlessTheirFieldIsEmptied) {
  const Bytes frames = Bytes().frame("TDRC", Latin1("2004-05-06")).frame("TOPE", Latin1("orig"));
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  WriteAll(p, TagBytes(3, 0, frames, 100) + Audio());
  TID3v2 tag;
  ASSERT_TRUE(tag.Load(p));
  // The year is the first four characters of the date in TDRC.
  EXPECT_EQ(tag.YearUtf8(), "2004");
  EXPECT_EQ(tag.ArtistUtf8(), "orig");
  tag.SetYearUtf8("2010");
  ASSERT_TRUE(tag.Save(p));
  EXPECT_EQ(Bytes::Hex(Saved(ReadAll(p)).frames),
            Bytes::Hex(Bytes(frames).frame("TYER", Latin1("2010")).str()));
  ASSERT_TRUE(tag.Load(p));
  // Emptying the artist has to remove TOPE too, or the next Load would show the old name again.
  // TDRC stays, since the year is not edited this time.
  tag.SetArtistUtf8("");
  ASSERT_TRUE(tag.Save(p));
  EXPECT_EQ(Bytes::Hex(Saved(ReadAll(p)).frames),
            Bytes::Hex(Bytes().frame("TDRC", Latin1("2004-05-06")).frame("TYER", Latin1("2010")).str()));
}

// A changed field in an ID3v2.4 tag is written as ID3v2.4 has it: UTF-8,
// the year in TDRC.
TEST(Id3v2Keep, Id3v24FieldsAreWrittenInItsForm) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  WriteAll(p, TagBytes(4, 0, Bytes().frame4("TDRC", Latin1("2004-05-06")), 100) + Audio());
  TID3v2 tag;
  ASSERT_TRUE(tag.Load(p));
  tag.SetYearUtf8("2011");
  tag.SetArtistUtf8("\xD0\x96");
  tag.SetCommentUtf8("\xC3\xA9");
  ASSERT_TRUE(tag.Save(p));
  // The encoding follows the text: 2011 is written as Latin-1, the two non-ASCII texts as UTF-8.
  // The fields that had no frame are appended behind TDRC.
  EXPECT_EQ(Bytes::Hex(Saved(ReadAll(p)).frames),
            Bytes::Hex(Bytes()
                           .frame4("TDRC", Latin1("2011"))
                           .frame4("TPE1", Utf8("\xD0\x96"))
                           .frame4("COMM", Bytes().u8(3).ascii("eng").u8(0).ascii("\xC3\xA9"))
                           .str()));
}

}  // namespace
}  // namespace lirobox
