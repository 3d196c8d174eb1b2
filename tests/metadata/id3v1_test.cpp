// TID3v1: byte-level fixtures for reading, the setters, Save and
// Remove, fault injection on every file operation, and interop with real
// taggers when they are installed (native only).
#include "metadata/id3v1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/file_io.h"
#include "tests/support/bytes.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Some bytes that stand for the audio in front of a tag.
std::string Audio(size_t n = 1000) {
  // Byte i is (7i + 3) mod 256, so the data starts 3, 10, 17 and a cut or write at a wrong offset
  // shows. With the lengths used here the last 128 bytes do not begin with "TAG": for 1000 bytes
  // they start at 872 with 0xDB.
  std::string a(n, '\0');
  for (size_t i = 0; i < n; ++i) a[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return a;
}

// The defaults describe a tag that is present but empty: Block(V1Fields{}) carries the magic,
// blank texts and genre 255, the same genre that Reset gives.
struct V1Fields {
  std::string magic = "TAG";
  std::string title, artist, album, year;
  std::string comment;  // up to 30 bytes; bytes 28, 29 are bytes 125, 126
  unsigned genre = 255;
};

// A 128-byte block; fields padded with zero bytes.
std::string Block(const V1Fields& f) {
  // The widths add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128, which puts the artist at byte 33,
  // the album at 63, the year at 93, the comment at 97 and the genre at 127.
  return Bytes()
      .field(f.magic, 3)
      .field(f.title, 30)
      .field(f.artist, 30)
      .field(f.album, 30)
      .field(f.year, 4)
      .field(f.comment, 30)
      .u8(f.genre)
      .str();
}

// A block with bytes 125 and 126 set after the 28 comment bytes.
std::string Block11(const std::string& comment28, unsigned b125, unsigned b126,
                    unsigned genre = 255) {
  // The comment starts at 97, so padding the text to 28 bytes makes b125 and b126 land on bytes
  // 125 and 126. Whether the block then reads as ID3v1.1 depends on those two values; 'a' and 'b'
  // simply continue the comment.
  V1Fields f;
  f.comment = Bytes().field(comment28, 28).u8({b125, b126}).str();
  f.genre = genre;
  return Block(f);
}

// Looks at the owner's write bit alone, which is enough after MakeReadOnly has removed all three.
bool IsWritable(const std::string& path) {
  auto p = std::filesystem::status(path).permissions();
  return (p & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

// Only the write bits go; the read bits stay, so the file can still be loaded and compared.
void MakeReadOnly(const std::string& path) {
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  // A failing ASSERT leaves this helper only, not the test that called it, so the caller would go
  // on with a writable file.
  ASSERT_FALSE(IsWritable(path));
}

// The state that a new object, Reset, a failed Load and a Load without a tag must all give.
// Version is 1 and not 0, and genre 255 lies outside the name table.
void ExpectReset(const TID3v1& t) {
  EXPECT_FALSE(t.Present);
  EXPECT_EQ(t.Version, 1);
  EXPECT_EQ(t.Title, "");
  EXPECT_EQ(t.Artist, "");
  EXPECT_EQ(t.Album, "");
  EXPECT_EQ(t.Year, "");
  EXPECT_EQ(t.Comment, "");
  EXPECT_EQ(t.Track, 0);
  EXPECT_EQ(t.GenreIndex, 255);
}

// ---------------------------------------------------------------- GenreNames

TEST(GenreNames, Has148DistinctNamesWithTheSpecifiedSpellings) {
  // Must hold before the spot checks below, which index the table up to 147.
  ASSERT_EQ(GenreNames.size(), 148u);
  std::set<std::string> distinct;
  for (const char* name : GenreNames) {
    ASSERT_NE(name, nullptr);
    EXPECT_STRNE(name, "");
    distinct.insert(name);
  }
  EXPECT_EQ(distinct.size(), 148u);
  // The spellings are pinned as they stand, "Psychadelic", "Bebob" and "Progessive Rock" included.
  // Correcting one in the table makes this test fail.
  const std::pair<int, const char*> spot[] = {
      {0, "Blues"},          {9, "Metal"},          {14, "R&B"},
      {17, "Rock"},          {29, "Jazz+Funk"},     {40, "AlternRock"},
      {60, "Top 40"},        {62, "Pop/Funk"},      {67, "Psychadelic"},
      {78, "Rock & Roll"},   {85, "Bebob"},         {92, "Progessive Rock"},
      {93, "Psychedelic Rock"}, {100, "Humour"},    {123, "A capella"},
      {127, "Drum & Bass"},  {133, "Negerpunk"},    {136, "Christian Gangsta Rap"},
      {140, "Contemporary Christian"}, {144, "Trash Metal"}, {146, "JPop"},
      {147, "Synthpop"},
  };
  for (auto [i, name] : spot) EXPECT_STREQ(GenreNames[i], name) << i;
}

TEST(GenreNames, WholeTableInIndexOrder) {
  // Every name, joined in index order, so a swapped or missing entry shows.
  std::string all;
  // The separator keeps the borders between names visible: without it, text moved from one entry
  // to its neighbour would give the same joined string.
  for (const char* name : GenreNames) all += std::string(name) + "|";
  EXPECT_EQ(all,
            "Blues|Classic Rock|Country|Dance|Disco|Funk|Grunge|Hip-Hop|Jazz|Metal|"
            "New Age|Oldies|Other|Pop|R&B|Rap|Reggae|Rock|Techno|Industrial|"
            "Alternative|Ska|Death Metal|Pranks|Soundtrack|Euro-Techno|Ambient|Trip-Hop|Vocal|"
            "Jazz+Funk|"
            "Fusion|Trance|Classical|Instrumental|Acid|House|Game|Sound Clip|Gospel|Noise|"
            "AlternRock|Bass|Soul|Punk|Space|Meditative|Instrumental Pop|Instrumental Rock|"
            "Ethnic|Gothic|"
            "Darkwave|Techno-Industrial|Electronic|Pop-Folk|Eurodance|Dream|Southern Rock|"
            "Comedy|Cult|Gangsta|"
            "Top 40|Christian Rap|Pop/Funk|Jungle|Native American|Cabaret|New Wave|Psychadelic|"
            "Rave|Showtunes|"
            "Trailer|Lo-Fi|Tribal|Acid Punk|Acid Jazz|Polka|Retro|Musical|Rock & Roll|Hard Rock|"
            "Folk|Folk-Rock|National Folk|Swing|Fast Fusion|Bebob|Latin|Revival|Celtic|"
            "Bluegrass|"
            "Avantgarde|Gothic Rock|Progessive Rock|Psychedelic Rock|Symphonic Rock|Slow Rock|"
            "Big Band|Chorus|Easy Listening|Acoustic|"
            "Humour|Speech|Chanson|Opera|Chamber Music|Sonata|Symphony|Booty Bass|Primus|"
            "Porn Groove|"
            "Satire|Slow Jam|Club|Tango|Samba|Folklore|Ballad|Power Ballad|Rhythmic Soul|"
            "Freestyle|"
            "Duet|Punk Rock|Drum Solo|A capella|Euro-House|Dance Hall|Goa|Drum & Bass|"
            "Club-House|Hardcore|"
            "Terror|Indie|BritPop|Negerpunk|Polsk Punk|Beat|Christian Gangsta Rap|Heavy Metal|"
            "Black Metal|Crossover|"
            "Contemporary Christian|Christian Rock|Merengue|Salsa|Trash Metal|Anime|JPop|"
            "Synthpop|");
}

// ------------------------------------------------------------ reset, helpers

TEST(ID3v1, ConstructionAndResetGiveTheResetValues) {
  TID3v1 t;
  ExpectReset(t);
  // Each field gets a value that differs from its reset value first, so a field that Reset forgets
  // is found.
  t.Present = true;
  t.Version = 2;
  t.SetTitle("x");
  t.SetArtist("x");
  t.SetAlbum("x");
  t.SetYear("x");
  t.SetComment("x");
  t.SetTrack(3);
  t.SetGenreIndex(4);
  t.Reset();
  ExpectReset(t);
}

// The limit is a byte value, not a list of blanks: 0x20 and below go, 0x21 stays. The comparison
// has to be unsigned, because 0xA0 and 0xFF are negative as signed chars and would be trimmed.
// Only the end is touched, so leading blanks and an inner zero byte stay. The length 10 in the
// fifth case takes in the literal's own closing zero, which is trimmed as well.
TEST(ID3v1, RightTrimDropsTrailingBytesUpTo0x20Only) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"abc   ", "abc"},
      {std::string("abc\0\0\0", 6), "abc"},
      {std::string("a\0b  \t\r\n\x1f", 10), std::string("a\0b", 3)},
      {"  abc", "  abc"},
      {" \t ", ""},
      {"abc\x21", "abc\x21"},
      {"abc\xA0", "abc\xA0"},  // bytes above 0x7F are text
      {"abc\xFF ", "abc\xFF"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RightTrim(in), out) << in;
}

// The cases pin one rule. Version 2, meaning ID3v1.1, needs byte 125 to be zero with a byte 126
// that is not zero, or byte 125 to be a space with a byte 126 that is not a space. So (0, 32) and
// (32, 0) give 2, while (0, 0), (32, 32) and (31, 5) give 1.
TEST(ID3v1, DetectVersionFromBytes125And126) {
  struct Case {
    unsigned b125, b126;
    uint8_t version;
  } cases[] = {
      {0, 5, 2},     {0, 0, 1},     {32, 'x', 2}, {32, 32, 1},  {'a', 0, 1},
      {32, 0, 2},    {0, 255, 2},   {0, 32, 2},   {'a', 'b', 1}, {1, 5, 1},
      {31, 5, 1},    {255, 1, 1},
  };
  for (const auto& c : cases) {
    // The block has no magic, and the result must come from the two bytes all the same; checking
    // for "TAG" is a separate step.
    TagBlock block{};
    block[125] = static_cast<unsigned char>(c.b125);
    block[126] = static_cast<unsigned char>(c.b126);
    EXPECT_EQ(DetectVersion(block), c.version) << c.b125 << "," << c.b126;
  }
}

// ---------------------------------------------------------------- Load

TEST(ID3v1Load, MissingShortAndEmptyFilesFail) {
  TempDir dir;
  TID3v1 t;
  EXPECT_FALSE(t.Load(dir.File("missing.mp3")));
  ExpectReset(t);

  // 127 is one byte short of a block. Below 128 bytes Load, Remove and Save all refuse, so Save
  // does not append a tag to such a file even though it could be opened.
  for (size_t n : {size_t{0}, size_t{3}, size_t{127}}) {
    std::string path = dir.File("short" + std::to_string(n));
    std::string data = Block(V1Fields{}).substr(0, n);
    WriteAll(path, data);
    // Stale values set before each call show that Load resets the object even when it then fails.
    t.SetTitle("stale");
    t.Present = true;
    EXPECT_FALSE(t.Load(path)) << n;
    ExpectReset(t);
    EXPECT_FALSE(t.Remove(path)) << n;
    t.SetTitle("New");
    EXPECT_FALSE(t.Save(path)) << n;
    EXPECT_EQ(ReadAll(path), data) << n;
  }
  EXPECT_FALSE(t.Load(dir.Path().string()));  // a folder is no file
}

// With 128 bytes the tag starts at offset 0, the smallest size that works. Remove leaves an empty
// file behind and does not delete it.
TEST(ID3v1Load, ExactlyOneBlockIsATag) {
  TempDir dir;
  std::string path = dir.File("a.mp3");
  V1Fields f;
  f.title = "Only tag";
  WriteAll(path, Block(f));
  TID3v1 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_TRUE(t.Present);
  EXPECT_EQ(t.Title, "Only tag");
  EXPECT_TRUE(t.Remove(path));
  EXPECT_EQ(ReadAll(path), "");
}

// True from Load means that the last block could be read; Present alone tells whether it was a
// tag. Remove likewise gives true when there is nothing to take off, and leaves the bytes as they
// were.
TEST(ID3v1Load, MagicIsCaseSensitive) {
  TempDir dir;
  for (const char* magic : {"tag", "Tag", "TAg", "tAG", "TAH", "\0AG", "XTA"}) {
    std::string path = dir.File("m.mp3");
    V1Fields f;
    // The explicit length is needed for "\0AG", which would otherwise end at its first byte and
    // become an empty string.
    f.magic = std::string(magic, 3);
    f.title = "Title";
    std::string data = Audio() + Block(f);
    WriteAll(path, data);
    TID3v1 t;
    EXPECT_TRUE(t.Load(path)) << magic;
    ExpectReset(t);
    EXPECT_TRUE(t.Remove(path)) << magic;
    EXPECT_EQ(ReadAll(path), data) << magic;
  }
}

// Version 2 cuts the comment at 28 bytes and takes byte 126 as the track, so 'x' gives 120.
// Version 1 reads on through bytes 125 and 126 as comment text and leaves the track at 0. A space
// followed by zero is the odd pair: it counts as version 2, yet its track is 0, so Version 2 does
// not promise a track number.
TEST(ID3v1Load, LayoutAndTrackFromBytes125And126) {
  struct Case {
    const char* name;
    std::string block;
    uint8_t version;
    uint8_t track;
    std::string comment;
  };
  const std::string c28 = "abcdefghijklmnopqrstuvwxyz01";  // 28 bytes
  const Case cases[] = {
      {"ZeroThenFive", Block11(c28, 0, 5), 2, 5, c28},
      {"ZeroZero", Block11(c28, 0, 0), 1, 0, c28},
      {"SpaceThenX", Block11(c28, 32, 'x'), 2, 120, c28},
      {"SpaceSpace", Block11(c28, 32, 32), 1, 0, c28},
      {"LetterThenZero", Block11(c28, 'a', 0), 1, 0, c28 + "a"},
      {"LetterLetter", Block11(c28, 'a', 'b'), 1, 0, c28 + "ab"},
      {"SpaceThenZero", Block11(c28, 32, 0), 2, 0, c28},
      {"ShortCommentTrack255", Block11("Hi", 0, 255), 2, 255, "Hi"},
      {"TrailingSpacesTrimmedIn11", Block11("Hi   ", 0, 9), 2, 9, "Hi"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File("v.mp3");
    // Ten bytes in front put the block at offset 10, so it must be located from the end of the
    // file.
    WriteAll(path, Audio(10) + c.block);
    TID3v1 t;
    ASSERT_TRUE(t.Load(path));
    EXPECT_TRUE(t.Present);
    EXPECT_EQ(t.Version, c.version);
    EXPECT_EQ(t.Track, c.track);
    EXPECT_EQ(t.Comment, c.comment);
  }
}

// Load does not limit the genre to the table. Indexes from 148 up arrive unchanged, so code that
// looks up GenreNames, which has 148 entries, has to check the range first.
TEST(ID3v1Load, GenreByteTakenAsItIs) {
  TempDir dir;
  for (unsigned g : {0u, 17u, 147u, 148u, 200u, 254u, 255u}) {
    V1Fields f;
    f.genre = g;
    std::string path = dir.File("g.mp3");
    WriteAll(path, Block(f));
    TID3v1 t;
    ASSERT_TRUE(t.Load(path));
    EXPECT_EQ(t.GenreIndex, g);
  }
  EXPECT_STREQ(GenreNames[147], "Synthpop");
}

// The cut at the first zero byte comes before the trim. "ab", two spaces, a zero and "cd" is first
// cut to "ab" with its spaces and then trimmed to "ab". Trimming alone would stop at the "d" and
// keep everything before it, zero byte included.
TEST(ID3v1Load, TextFieldsEndAtTheirFirstZeroByteAndAreRightTrimmed) {
  struct Case {
    const char* name;
    std::string raw30;  // title field as stored
    std::string title;
  } cases[] = {
      {"FourLettersAndZeros", Bytes().ascii("Abcd").zeros(26).str(), "Abcd"},
      {"LetterZeroLetterSpaces", Bytes().ascii("a").u8(0).ascii("b").fill(27, ' ').str(), "a"},
      // A tagger that wrote a shorter text over a longer one left its tail.
      {"OlderTextAfterTheZero",
       Bytes().ascii("Skupinove foto").u8({0, 0, 0x1C}).ascii("old tail").zeros(5).str(),
       "Skupinove foto"},
      {"ZeroFirst", Bytes().u8(0).ascii("hidden").zeros(23).str(), ""},
      {"SpacesBeforeTheZero", Bytes().ascii("ab  ").u8(0).ascii("cd").zeros(23).str(), "ab"},
      {"Full30", std::string(30, 'x'), std::string(30, 'x')},
      {"LeadingSpacesKept", "   lead" + std::string(23, ' '), "   lead"},
      {"AllSpaces", std::string(30, ' '), ""},
      {"ControlBytesTrimmed", Bytes().ascii("x").u8({1, 9, 0x1F, 0x20, 0}).zeros(24).str(), "x"},
      {"HighBytesKept", Bytes().u8({0xE9, 0xFF}).zeros(28).str(), "\xE9\xFF"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A miscounted fixture would shift the fields after the title, so the width is checked before
    // the block is built.
    ASSERT_EQ(c.raw30.size(), 30u);
    std::string block = Bytes().ascii("TAG").ascii(c.raw30).padTo(128).str();
    std::string path = dir.File("t.mp3");
    WriteAll(path, block);
    TID3v1 t;
    ASSERT_TRUE(t.Load(path));
    EXPECT_EQ(t.Title, c.title);
  }
}

TEST(ID3v1Load, EveryTextFieldEndsAtItsFirstZeroByte) {
  TempDir dir;
  std::string path = dir.File("zeros.mp3");
  // The explicit lengths carry the bytes after each zero into the fixture: "Title", a zero and
  // "old title" make 15. Without them the strings would end at the zero and nothing would be left
  // for Load to drop.
  V1Fields f;
  f.title = std::string("Title\0old title", 15);
  f.artist = std::string("Band\0\x1c\x01old", 10);
  f.album = std::string("\0Album", 6);
  f.year = std::string("19\0" "9", 4);
  f.comment = std::string("Note\0rest", 9);  // ID3v1.0: all 30 comment bytes
  f.genre = 17;
  WriteAll(path, Audio() + Block(f));
  TID3v1 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_EQ(t.Version, 1);
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Artist, "Band");
  EXPECT_EQ(t.Album, "");
  EXPECT_EQ(t.Year, "19");
  EXPECT_EQ(t.Comment, "Note");
  EXPECT_EQ(t.GenreIndex, 17);

  // ID3v1.1: the comment is 28 bytes, then a zero and the track.
  f.comment = Bytes().ascii("Short").u8(0).ascii("tail").zeros(18).u8(0).u8(7).str();
  // 5 + 1 + 4 + 18 fill the 28 comment bytes, so the last zero lands on byte 125 and the 7 on byte
  // 126. The comment must still end at its own first zero, after "Short".
  WriteAll(path, Audio() + Block(f));
  ASSERT_TRUE(t.Load(path));
  EXPECT_EQ(t.Version, 2);
  EXPECT_EQ(t.Comment, "Short");
  EXPECT_EQ(t.Track, 7);
}

TEST(ID3v1Load, EveryFieldFromItsOffsets) {
  TempDir dir;
  std::string path = dir.File("all.mp3");
  // The title and the comment fill their fields with no zero byte to end them, so Load has to stop
  // at the field width. The 'C' in bytes 125 and 126 also keeps the version at 1.
  V1Fields f;
  f.title = std::string(30, 'T');
  f.artist = "Artist name";
  f.album = "Album name   ";
  f.year = "1999";
  f.comment = std::string(30, 'C');
  f.genre = 12;
  WriteAll(path, Audio() + Block(f));
  TID3v1 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_TRUE(t.Present);
  EXPECT_EQ(t.Version, 1);
  EXPECT_EQ(t.Title, std::string(30, 'T'));
  EXPECT_EQ(t.Artist, "Artist name");
  EXPECT_EQ(t.Album, "Album name");
  EXPECT_EQ(t.Year, "1999");
  EXPECT_EQ(t.Comment, std::string(30, 'C'));
  EXPECT_EQ(t.Track, 0);
  EXPECT_EQ(t.GenreIndex, 12);
}

// The second Load succeeds but finds no tag. Without a reset at its start, track 4, version 2 and
// genre 3 of the first file would appear to belong to the second.
TEST(ID3v1Load, ALoadStartsFromReset) {
  TempDir dir;
  std::string tagged = dir.File("tagged.mp3");
  std::string plain = dir.File("plain.mp3");
  WriteAll(tagged, Audio() + Block11("c", 0, 4, 3));
  WriteAll(plain, Audio());
  TID3v1 t;
  ASSERT_TRUE(t.Load(tagged));
  EXPECT_EQ(t.Track, 4);
  EXPECT_EQ(t.Version, 2);
  ASSERT_TRUE(t.Load(plain));
  ExpectReset(t);
}

// ---------------------------------------------------------------- setters

TEST(ID3v1Setters, TrimFirstThenCut) {
  // The order shows in TrimBeforeCut: the 34 bytes end in "d", so the trim drops nothing, and the
  // cut to 30 then leaves "abc" with 27 spaces. Cutting first would have given "abc". A setter's
  // result can therefore still end in blanks. Unlike Load, the setters also keep an inner zero
  // byte and what follows it.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"FortyBytesKeepThirty", std::string(40, 'q'), std::string(30, 'q')},
      {"ThreeLettersFortySpaces", "abc" + std::string(40, ' '), "abc"},
      {"TrimBeforeCut", "abc" + std::string(30, ' ') + "d", "abc" + std::string(27, ' ')},
      {"TrailingZeroBytes", std::string("ab\0\0", 4), "ab"},
      {"InnerZeroKept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"LeadingBlanksKept", "  x", "  x"},
      {"Empty", "", ""},
      {"Exactly30", std::string(30, 'z'), std::string(30, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TID3v1 t;
    t.SetTitle(c.in);
    EXPECT_EQ(t.Title, c.out);
    t.SetArtist(c.in);
    EXPECT_EQ(t.Artist, c.out);
    t.SetAlbum(c.in);
    EXPECT_EQ(t.Album, c.out);
    t.SetComment(c.in);
    EXPECT_EQ(t.Comment, c.out);
  }
}

// The same order with a width of 4: "20" with three spaces is trimmed to "20", while "2 0 0 1" is
// cut to "2 0 " and keeps its last space. The year is not checked for being a number, and track
// and genre take their byte values unchanged.
TEST(ID3v1Setters, YearKeepsFourBytesTrackAndGenreUnchanged) {
  TID3v1 t;
  t.SetYear("19999");
  EXPECT_EQ(t.Year, "1999");
  t.SetYear("20   ");
  EXPECT_EQ(t.Year, "20");
  t.SetYear("2 0 0 1");
  EXPECT_EQ(t.Year, "2 0 ");
  t.SetTrack(0);
  EXPECT_EQ(t.Track, 0);
  t.SetTrack(255);
  EXPECT_EQ(t.Track, 255);
  t.SetGenreIndex(200);
  EXPECT_EQ(t.GenreIndex, 200);
}

// ---------------------------------------------------------------- Save

TEST(ID3v1Save, WritesTheBlockByteForByte) {
  // The expected bytes are put together field by field and not taken from MakeBlock, so a layout
  // error in MakeBlock cannot cancel itself out. Track 0 leaves all 30 comment bytes to the text.
  TempDir dir;
  std::string path = dir.File("s.mp3");
  WriteAll(path, Audio());
  TID3v1 t;
  t.SetTitle("Title");
  t.SetArtist("Artist");
  t.SetAlbum("Album");
  t.SetYear("2001");
  t.SetComment("Comment");
  t.SetTrack(0);
  t.SetGenreIndex(17);
  ASSERT_TRUE(t.Save(path));
  std::string expected = Bytes()
                             .ascii(Audio())
                             .ascii("TAG")
                             .field("Title", 30)
                             .field("Artist", 30)
                             .field("Album", 30)
                             .field("2001", 4)
                             .field("Comment", 30)
                             .u8(17)
                             .str();
  EXPECT_EQ(ReadAll(path), expected);
}

// A track above 0 takes the last two comment bytes: byte 125 becomes zero and byte 126 the number.
// The final "ST" of the 30 characters is lost in the file, although the setter had accepted it.
TEST(ID3v1Save, TrackSevenWithThirtyByteComment) {
  TempDir dir;
  std::string path = dir.File("s.mp3");
  WriteAll(path, Audio());
  const std::string comment30 = "0123456789ABCDEFGHIJKLMNOPQRST";
  TID3v1 t;
  t.SetComment(comment30);
  ASSERT_EQ(t.Comment, comment30);
  t.SetTrack(7);
  ASSERT_TRUE(t.Save(path));
  std::string file = ReadAll(path);
  ASSERT_EQ(file.size(), 1128u);
  std::string block = file.substr(1000);
  EXPECT_EQ(block.substr(97, 28), comment30.substr(0, 28));
  EXPECT_EQ(block[125], '\0');
  EXPECT_EQ(block[126], '\x07');
  EXPECT_EQ(static_cast<unsigned char>(block[127]), 255);

  TID3v1 back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.Version, 2);
  EXPECT_EQ(back.Comment, comment30.substr(0, 28));
  EXPECT_EQ(back.Track, 7);
}

TEST(ID3v1Save, TrackZeroLeavesBytes125And126ToTheComment) {
  TempDir dir;
  const std::string comment30 = "0123456789ABCDEFGHIJKLMNOPQRST";
  // Both lengths must load as version 1, each for its own reason. The long comment puts 'S' in
  // byte 125, which is neither zero nor a space; the short one leaves both bytes zero, which also
  // counts as no track.
  for (const std::string& comment : {comment30, std::string("short")}) {
    std::string path = dir.File("s.mp3");
    WriteAll(path, Audio());
    TID3v1 t;
    t.SetComment(comment);
    t.Version = 2;  // Version plays no part in Save
    ASSERT_TRUE(t.Save(path));
    std::string block = ReadAll(path).substr(1000);
    ASSERT_EQ(block.size(), 128u);
    EXPECT_EQ(static_cast<unsigned char>(block[127]), 255);
    if (comment.size() == 30) {
      EXPECT_EQ(block[125], 'S');
      EXPECT_EQ(block[126], 'T');
    } else {
      EXPECT_EQ(block[125], '\0');
      EXPECT_EQ(block[126], '\0');
    }
    TID3v1 back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Version, 1);
    EXPECT_EQ(back.Comment, comment);
    EXPECT_EQ(back.Track, 0);
    EXPECT_EQ(back.GenreIndex, 255);
  }
}

// Both ways of saving end at 1000 + 128 bytes: an untagged file grows by one block, and a tagged
// one has its block overwritten.
TEST(ID3v1Save, AppendsWithoutATagAndReplacesInPlaceWithOne) {
  TempDir dir;
  std::string path = dir.File("s.mp3");
  V1Fields old;
  old.title = "Old title that is rather long";
  old.comment = "old comment";
  old.genre = 3;
  WriteAll(path, Audio());

  TID3v1 t;
  t.SetTitle("New");
  t.SetGenreIndex(9);
  ASSERT_TRUE(t.Save(path));
  EXPECT_EQ(ReadAll(path).size(), 1128u);

  // The old texts are longer than the new ones, so anything not padded over would show.
  WriteAll(path, Audio() + Block(old));
  ASSERT_TRUE(t.Save(path));
  std::string file = ReadAll(path);
  // The expected block below takes title to comment as a single field: 3 bytes of magic, 122 for
  // "New" and its padding, two zeros for bytes 125 and 126, and the genre, 128 in all.
  ASSERT_EQ(file.size(), 1128u);
  EXPECT_EQ(file.substr(0, 1000), Audio());
  // No byte of the old tag survives.
  EXPECT_EQ(file.substr(1000), Bytes().ascii("TAG").field("New", 125 - 3).zeros(2).u8(9).str());

  // Saving again on the tagged file keeps the size.
  ASSERT_TRUE(t.Save(path));
  EXPECT_EQ(ReadAll(path).size(), 1128u);
}

// The block starts at offset 0 here, and the file must stay at 128 bytes instead of growing to
// 256.
TEST(ID3v1Save, ExactlyOneBlockFileIsReplaced) {
  TempDir dir;
  std::string path = dir.File("s.mp3");
  WriteAll(path, Block(V1Fields{}));
  TID3v1 t;
  t.SetArtist("A");
  ASSERT_TRUE(t.Save(path));
  std::string file = ReadAll(path);
  ASSERT_EQ(file.size(), 128u);
  TID3v1 back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.Artist, "A");
}

// The counterpart of the case above: the same size, but the bytes do not start with "TAG", so they
// are audio and must be kept in front of the new block.
TEST(ID3v1Save, FileOf128BytesWithoutTagGetsOneAppended) {
  TempDir dir;
  std::string path = dir.File("s.mp3");
  WriteAll(path, Audio(128));
  TID3v1 t;
  t.SetAlbum("B");
  ASSERT_TRUE(t.Save(path));
  EXPECT_EQ(ReadAll(path).size(), 256u);
  EXPECT_EQ(ReadAll(path).substr(0, 128), Audio(128));
}

// Save neither sets Present nor adjusts Version to what it wrote; a caller who wants the state of
// the file has to load it again. Remove leaves the texts in the object too, so they can still be
// saved.
TEST(ID3v1Save, LeavesTheObjectUnchanged) {
  TempDir dir;
  std::string path = dir.File("s.mp3");
  WriteAll(path, Audio());
  TID3v1 t;
  t.SetTitle("T");
  t.Version = 2;
  t.Present = false;
  ASSERT_TRUE(t.Save(path));
  EXPECT_FALSE(t.Present);
  EXPECT_EQ(t.Version, 2);
  EXPECT_EQ(t.Title, "T");
  ASSERT_TRUE(t.Remove(path));
  EXPECT_EQ(t.Title, "T");
}

// Save works on files that exist and must not leave a new one holding nothing but a tag.
TEST(ID3v1Save, MissingFileFailsAndIsNotCreated) {
  TempDir dir;
  std::string path = dir.File("none.mp3");
  TID3v1 t;
  t.SetTitle("T");
  EXPECT_FALSE(t.Save(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(t.Remove(path));
}

TEST(ID3v1Save, ReadOnlyFileSucceedsAndLosesItsAttributes) {
  TempDir dir;
  // Appending and replacing are both tried, since each has to get past the read-only state. The
  // file stays writable afterwards: Save does not put the attribute back.
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "tagged" : "untagged");
    std::string path = dir.File(tagged ? "ro1.mp3" : "ro0.mp3");
    WriteAll(path, Audio() + (tagged ? Block(V1Fields{}) : ""));
    MakeReadOnly(path);
    TID3v1 t;
    t.SetTitle("RO");
    ASSERT_TRUE(t.Save(path));
    EXPECT_TRUE(IsWritable(path));
    EXPECT_EQ(ReadAll(path).size(), 1128u);
    TID3v1 back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Title, "RO");
  }
}

// The cases avoid losses that the format forces: those with a track keep the comment within 28
// bytes, and "Full", with 30, has track 0. A 30-byte comment with a track would come back two
// bytes shorter.
TEST(ID3v1Save, RoundTripOfEveryField) {
  struct Case {
    const char* name;
    std::string title, artist, album, year, comment;
    uint8_t track, genre;
  } cases[] = {
      {"Plain", "Song", "Band", "Record", "1984", "Nice", 0, 17},
      {"Full", std::string(30, 'a'), std::string(30, 'b'), std::string(30, 'c'), "2024",
       std::string(30, 'd'), 0, 147},
      {"Track", "t", "a", "l", "1", "c", 12, 0},
      {"TrackMax", "", "", "", "", std::string(28, 'e'), 255, 148},
      {"HighBytes", "\xE9t\xE9", "\xFF", "\x80\x81", "\xA0", "x", 1, 254},
      {"InnerZero", std::string("a\0b", 3), "", "", "", "", 2, 255},
      {"Empty", "", "", "", "", "", 0, 255},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File("rt.mp3");
    WriteAll(path, Audio());
    TID3v1 t;
    t.SetTitle(c.title);
    t.SetArtist(c.artist);
    t.SetAlbum(c.album);
    t.SetYear(c.year);
    t.SetComment(c.comment);
    t.SetTrack(c.track);
    t.SetGenreIndex(c.genre);
    ASSERT_TRUE(t.Save(path));
    TID3v1 back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_TRUE(back.Present);
    // The object being saved still has Version 1; the 2 is worked out by Load from the bytes that
    // the track left.
    EXPECT_EQ(back.Version, c.track > 0 ? 2 : 1);
    // A text ends at its first zero byte when it is read back.
    EXPECT_EQ(back.Title, t.Title.substr(0, t.Title.find('\0')));
    EXPECT_EQ(back.Artist, t.Artist);
    EXPECT_EQ(back.Album, t.Album);
    EXPECT_EQ(back.Year, t.Year);
    EXPECT_EQ(back.Comment, t.Comment);
    EXPECT_EQ(back.Track, c.track);
    EXPECT_EQ(back.GenreIndex, c.genre);
    // Saving what was loaded gives the same bytes again (a text with a zero
    // byte was read back shorter: its tail is not saved again).
    std::string first = ReadAll(path);
    // Saves over the tag just loaded, so this round also goes through the replacing path.
    ASSERT_TRUE(back.Save(path));
    if (c.title.find('\0') == std::string::npos) {
      EXPECT_EQ(ReadAll(path), first);
    } else {
      // For the title "a", zero, "b" the first save stored all three bytes, but Load gave only
      // "a", so the second save writes a different block. What must be stable is the loaded title.
      TID3v1 again;
      ASSERT_TRUE(again.Load(path));
      EXPECT_EQ(again.Title, back.Title);
    }
  }
}

// Assigning the fields directly goes round the setters and their cuts, so MakeBlock has to enforce
// the widths itself.
TEST(ID3v1Save, DirectlyAssignedOverlongFieldsAreCutInTheBlock) {
  TID3v1 t;
  t.Title = std::string(40, 'x');
  t.Year = "123456";
  t.Comment = std::string(35, 'c');
  TagBlock b = t.MakeBlock();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 3, 30), std::string(30, 'x'));
  // First byte of the empty artist: a title longer than 30 would have run into it.
  EXPECT_EQ(b[33], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 93, 4), "1234");
  // The 35-byte comment may fill bytes 97 to 126, the last one here, but must not reach the genre
  // at 127.
  EXPECT_EQ(b[126], 'c');
  EXPECT_EQ(b[127], 255);
}

// ---------------------------------------------------------------- Remove

TEST(ID3v1Remove, CutsExactlyTheTag) {
  TempDir dir;
  std::string path = dir.File("r.mp3");
  WriteAll(path, Audio() + Block(V1Fields{}));
  TID3v1 t;
  // The object was never loaded: Remove looks at the file itself and does not rely on Present.
  ASSERT_TRUE(t.Remove(path));
  EXPECT_EQ(ReadAll(path), Audio());
  // Nothing more to remove: the audio stays.
  ASSERT_TRUE(t.Remove(path));
  EXPECT_EQ(ReadAll(path), Audio());
}

// Remove has to clear the attribute before it can cut, and it leaves the file writable as Save
// does.
TEST(ID3v1Remove, ReadOnlyTaggedFileIsCutAndLosesItsAttributes) {
  TempDir dir;
  std::string path = dir.File("r.mp3");
  WriteAll(path, Audio() + Block(V1Fields{}));
  MakeReadOnly(path);
  TID3v1 t;
  ASSERT_TRUE(t.Remove(path));
  EXPECT_TRUE(IsWritable(path));
  EXPECT_EQ(ReadAll(path), Audio());
}

// The attribute is cleared only once a tag has been found. With nothing to cut, Remove succeeds
// without changing the file or its permissions.
TEST(ID3v1Remove, UntaggedReadOnlyFileKeepsItsAttributes) {
  TempDir dir;
  std::string path = dir.File("r.mp3");
  WriteAll(path, Audio());
  MakeReadOnly(path);
  TID3v1 t;
  ASSERT_TRUE(t.Remove(path));
  EXPECT_FALSE(IsWritable(path));
}

// These routines work on the last 128 bytes whatever they hold. ReadTagBlock returns plain audio,
// from 300 - 128 = 172 on, and CutTagBlock takes off a block that does not begin with "TAG". The
// check for a tag is therefore the caller's duty, and cutting without it would lose audio.
TEST(ID3v1Routines, ReadCutAppend) {
  TempDir dir;
  std::string path = dir.File("x.mp3");
  WriteAll(path, Audio(300));
  TagBlock block{};
  ASSERT_TRUE(ReadTagBlock(path, block));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), 128), Audio(300).substr(172));
  TagBlock mine{};
  for (size_t i = 0; i < mine.size(); ++i) mine[i] = static_cast<unsigned char>(i);
  ASSERT_TRUE(AppendTagBlock(path, mine));
  EXPECT_EQ(ReadAll(path).size(), 428u);
  ASSERT_TRUE(ReadTagBlock(path, block));
  EXPECT_EQ(block, mine);
  ASSERT_TRUE(CutTagBlock(path));
  EXPECT_EQ(ReadAll(path), Audio(300));
  // Five bytes cannot hold a block: both routines fail, and the cut must not shorten the file on
  // the way.
  WriteAll(path, "short");
  EXPECT_FALSE(CutTagBlock(path));
  EXPECT_FALSE(ReadTagBlock(path, block));
  EXPECT_EQ(ReadAll(path), "short");
  EXPECT_FALSE(AppendTagBlock(dir.File("missing"), mine));
  EXPECT_FALSE(FileExists(dir.File("missing")));
}

// ---------------------------------------------------------------- faults

// Every file operation of Save and Remove, failing in turn: the result is
// false, and the file is either untouched or fully changed; Save never
// leaves a file that had a tag without one.
TEST(ID3v1Faults, SaveAndRemoveAreAllOrNothing) {
  TempDir dir;
  std::string path = dir.File("f.mp3");
  V1Fields oldf;
  oldf.title = "Old";
  TID3v1 t;
  t.SetTitle("New");
  t.SetTrack(3);
  // MakeBlock returns a temporary that lives until the end of this statement, so its bytes are
  // copied into the string at once and no pointer to them is kept.
  const std::string new_block(reinterpret_cast<const char*>(t.MakeBlock().data()), 128);

  struct Start {
    const char* name;
    std::string data;
  } starts[] = {{"Tagged", Audio() + Block(oldf)}, {"Untagged", Audio()}};
  for (const auto& start : starts) {
    for (const char* op : {"Save", "Remove"}) {
      // No count of operations is written down here. k grows until a run ends with no failure
      // fired, which means that each operation has had its turn; that last run must succeed in
      // full.
      for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(start.name) + " " + op + " fail at " + std::to_string(k));
        // Written afresh in each round, because the round before may have changed the file. It
        // happens before Arm, so that the numbering starts with the call under test.
        WriteAll(path, start.data);
        fault::Arm(k);
        bool ok = std::string(op) == "Save" ? t.Save(path) : t.Remove(path);
        // Read before Disarm, which clears the flag.
        bool fired = fault::Fired();
        fault::Disarm();
        std::string after = ReadAll(path);
        const std::string audio = Audio();
        std::string done = std::string(op) == "Save" ? audio + new_block : audio;
        if (!fired) {
          EXPECT_TRUE(ok);
          EXPECT_EQ(after, done);
          break;
        }
        // A failing attribute reset is ignored; any other failure is reported.
        if (ok) {
          EXPECT_EQ(after, done);
        } else {
          // A reported failure does not promise an untouched file: the change may already be
          // complete when a later operation fails. Anything between the two states is an error.
          EXPECT_TRUE(after == start.data || after == done);
        }
        if (std::string(op) == "Save" && std::string(start.name) == "Tagged") {
          // Both permitted contents end in a tag, the old one or the new one, so a tagged file
          // cannot come out without any.
          EXPECT_TRUE(after == start.data || after == done);
        }
        // Stops the loop if the failures never run out, for example if the operations were
        // repeated after each one.
        ASSERT_LT(k, 50);
      }
    }
  }
}

// Unlike Save, Load has no operation whose failure is ignored: whichever one fails, the result is
// false and nothing of the tag, or of the stale title, stays in the object.
TEST(ID3v1Faults, FailedLoadLeavesResetValues) {
  TempDir dir;
  std::string path = dir.File("f.mp3");
  WriteAll(path, Audio() + Block11("c", 0, 4, 3));
  for (int k = 1;; ++k) {
    TID3v1 t;
    t.SetTitle("stale");
    fault::Arm(k);
    bool ok = t.Load(path);
    bool fired = fault::Fired();
    fault::Disarm();
    if (!fired) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(t.Track, 4);
      break;
    }
    EXPECT_FALSE(ok) << k;
    ExpectReset(t);
    ASSERT_LT(k, 20);
  }
}

// ---------------------------------------------------------------- interop

#ifdef _WIN32
#define SKIP_ON_WINDOWS() GTEST_SKIP() << "interop with taggers runs natively only"
#else
// Gives the macro's call a valid statement that does nothing. The Windows form returns from the
// enclosing function, so it has to stand in the test body itself, ahead of the work to be skipped.
#define SKIP_ON_WINDOWS() (void)0
#endif

// The id3v2 program (id3lib) writes an ID3v1.1 tag that we read.
TEST(ID3v1Interop, ReadsWhatId3libWrote) {
  SKIP_ON_WINDOWS();
  if (!testing::HaveTool("id3v2")) GTEST_SKIP() << "id3v2 not installed";
  TempDir dir;
  std::string path = dir.File("id3lib.mp3");
  WriteAll(path, Audio());
  // The option -1 asks for an ID3v1 tag only. The track given with -T is what makes the tag
  // ID3v1.1, and so Version 2 below.
  ASSERT_EQ(testing::RunShell("id3v2 -1 -a 'The Artist' -t 'A Title' -A 'An Album' -y 1997 "
                              "-c 'A comment' -T 5 -g 17 " +
                              testing::ShellQuote(path) + " >/dev/null 2>&1"),
            0);
  TID3v1 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_TRUE(t.Present);
  EXPECT_EQ(t.Title, "A Title");
  EXPECT_EQ(t.Artist, "The Artist");
  EXPECT_EQ(t.Album, "An Album");
  EXPECT_EQ(t.Year, "1997");
  EXPECT_EQ(t.Comment, "A comment");
  EXPECT_EQ(t.Version, 2);
  EXPECT_EQ(t.Track, 5);
  EXPECT_EQ(t.GenreIndex, 17);
}

// mutagen reads back what Save wrote, and we read what mutagen wrote.
TEST(ID3v1Interop, MutagenRoundTrip) {
  SKIP_ON_WINDOWS();
  std::string py = testing::PythonWithModule("mutagen");
  // A missing tool skips the test instead of failing it, so the suite also runs on machines
  // without Python or mutagen.
  if (py.empty()) GTEST_SKIP() << "python3 with mutagen not available";
  TempDir dir;
  std::string ours = dir.File("ours.mp3");
  WriteAll(ours, Audio());
  TID3v1 t;
  t.SetTitle("Our Title");
  t.SetArtist("Our Artist");
  t.SetAlbum("Our Album");
  t.SetYear("2003");
  t.SetComment("Our comment");
  t.SetTrack(9);
  t.SetGenreIndex(31);
  ASSERT_TRUE(t.Save(ours));
  // The script hands mutagen only the last 128 bytes, so the values can come from nothing but the
  // block that Save wrote. It prints them in a fixed order, which lets the whole output be
  // compared as one string. Genre 31 comes back as its name, Trance, and so checks the numbering
  // against mutagen's table as well.
  const std::string read_script =
      "import sys\n"
      "from mutagen.id3 import ParseID3v1\n"
      "data = open(sys.argv[1], 'rb').read()[-128:]\n"
      "f = ParseID3v1(data)\n"
      "for k in ['TIT2','TPE1','TALB','TDRC','TRCK','COMM']:\n"
      "    print(k + '=' + str(f[k]))\n"
      "print('TCON=' + f['TCON'].genres[0])\n";
  std::string out;
  ASSERT_TRUE(testing::RunCapture(py + " -c " + testing::ShellQuote(read_script) + " " +
                                      testing::ShellQuote(ours),
                                  out));
  EXPECT_EQ(out,
            "TIT2=Our Title\nTPE1=Our Artist\nTALB=Our Album\nTDRC=2003\nTRCK=9\n"
            "COMM=Our comment\nTCON=Trance\n");

  std::string theirs = dir.File("theirs.mp3");
  WriteAll(theirs, Audio());
  // v1=2 makes mutagen write an ID3v1 tag even though the file has none yet. The comment is stored
  // under the plain key 'COMM' because mutagen looks there when it builds the ID3v1 block, while
  // add() would file it under a longer key with the language.
  const std::string write_script =
      "import sys\n"
      "from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, COMM\n"
      "t = ID3()\n"
      "t.add(TIT2(encoding=0, text='Their Title'))\n"
      "t.add(TPE1(encoding=0, text='Their Artist'))\n"
      "t.add(TALB(encoding=0, text='Their Album'))\n"
      "t.add(TDRC(encoding=0, text='1988'))\n"
      "t.add(TRCK(encoding=0, text='11'))\n"
      "t.add(TCON(encoding=0, text='Jazz'))\n"
      "t['COMM'] = COMM(encoding=0, lang='eng', desc='', text='Their comment')\n"
      "t.save(sys.argv[1], v1=2)\n";
  ASSERT_EQ(testing::RunShell(py + " -c " + testing::ShellQuote(write_script) + " " +
                              testing::ShellQuote(theirs)),
            0);
  TID3v1 m;
  ASSERT_TRUE(m.Load(theirs));
  EXPECT_TRUE(m.Present);
  EXPECT_EQ(m.Title, "Their Title");
  EXPECT_EQ(m.Artist, "Their Artist");
  EXPECT_EQ(m.Album, "Their Album");
  EXPECT_EQ(m.Year, "1988");
  EXPECT_EQ(m.Comment, "Their comment");
  EXPECT_EQ(m.Track, 11);
  EXPECT_EQ(m.GenreIndex, 8);  // Jazz
  // And Remove takes exactly mutagen's 128 bytes off.
  std::string before = ReadAll(theirs);
  // mutagen has also put an ID3v2 tag at the front, so the result is compared with the file as it
  // was, less 128 bytes, and not with Audio().
  ASSERT_TRUE(m.Remove(theirs));
  EXPECT_EQ(ReadAll(theirs), before.substr(0, before.size() - 128));
}

}  // namespace
}  // namespace lirobox
