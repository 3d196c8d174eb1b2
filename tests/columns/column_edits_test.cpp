// The column engine's sets: the fields of many files set in the file
// manager's order and flags, each file written once, every frame that was
// not set kept byte for byte, the audio untouched; ID3v1 only where there is
// one; Japanese and Cyrillic texts; emptied fields; every kind of failure
// leaving the file as it was; values the tags hold already not written at
// all; the pending file written when the next file begins or at the end
// call.
#include "columns/column_edits.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/file_io.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_frames.h"
#include "tests/metadata/tag_fixtures.h"
#include "tests/support/bytes.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
using testing::PythonWithModule;
using testing::RunCapture;
using testing::ShellQuote;

const std::string kAudio = testing::Audio(3000);

Bytes Latin1(std::string_view text) { return Bytes::Latin1Text(text); }
Bytes Comment(std::string_view description, std::string_view text) {
  return Bytes().u8(0).ascii("eng").ascii(description).u8(0).ascii(text);
}

// Frames that real files carry beside the fields set here: iTunes' own
// comment, a picture, a user text, lyrics, a private frame.
Bytes ExtraFrames() {
  return Bytes()
      .frame("COMM", Comment("iTunNORM", " 00000A2C 00000B1D 000055F0"))
      .frame("APIC",
             Bytes().u8(0).ascii("image/png").u8({0, 3}).ascii("cover").u8(0).fill(400, 0xA5))
      .frame("TXXX", Bytes().u8(0).ascii("mood").u8(0).ascii("calm"))
      .frame("USLT", Bytes().u8(0).ascii("eng").u8(0).ascii("la la"))
      .frame("PRIV", Bytes().ascii("owner").u8(0).u8({1, 2, 3, 0xFF, 0}));
}

std::string Tag(unsigned major, const Bytes& frames, size_t padding) {
  return Bytes()
      .id3v2Header(major, 0, 0, static_cast<uint32_t>(frames.size() + padding))
      .append(frames)
      .zeros(padding)
      .str();
}

// An ID3v1.1 block.
std::string V1Block(std::string_view title, unsigned track, unsigned genre) {
  return Bytes()
      .ascii("TAG")
      .field(title, 30)
      .field("v1 artist", 30)
      .field("v1 album", 30)
      .field("1999", 4)
      .field("v1 comment", 28)
      .u8({0, track, genre})
      .str();
}

// A file as a test looks at it: the ID3v2 tag's version and frames, the
// audio after it and the ID3v1 block at its end.
struct FileParts {
  unsigned major = 0;  // 0: no ID3v2 tag
  std::vector<TagFrame> frames;
  std::string audio;
  std::string id3v1;  // the block, or empty
};

FileParts PartsOf(const std::string& file) {
  FileParts parts;
  size_t start = 0;
  if (file.size() >= 10 && file.compare(0, 3, "ID3") == 0) {
    parts.major = static_cast<unsigned char>(file[3]);
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i) size = size << 7 | (static_cast<unsigned char>(file[i]) & 0x7F);
    parts.frames = ReadWholeFrames(file.substr(10, size), static_cast<uint8_t>(parts.major),
                                   static_cast<uint8_t>(file[5]));
    start = 10 + size;
  }
  size_t end = file.size();
  if (end - start >= kTagBlockSize && file.compare(end - kTagBlockSize, 3, "TAG") == 0) {
    end -= kTagBlockSize;
    parts.id3v1 = file.substr(end);
  }
  parts.audio = file.substr(start, end - start);
  return parts;
}

// The frames a set of Title, Track and the comment does not touch.
std::vector<TagFrame> Untouched(const std::vector<TagFrame>& frames) {
  std::vector<TagFrame> out;
  for (const TagFrame& f : frames) {
    if (f.Id == "TIT2" || f.Id == "TRCK") continue;
    if (f.Id == "COMM" && CommentDescription(f.Content).empty()) continue;
    out.push_back(f);
  }
  return out;
}

struct FileKind {
  const char* name;
  std::string tag;  // the ID3v2 tag, or empty
  bool id3v1;
  unsigned saved_major;
};

std::vector<FileKind> FileKinds() {
  const Bytes v23 = Bytes()
                        .frame("TIT2", Latin1("Old title"))
                        .append(ExtraFrames())
                        .frame("COMM", Comment("", "old comment"))
                        .frame("TRCK", Latin1("1/9"));
  const Bytes v24 = Bytes()
                        .frame4("TIT2", Latin1("Old title"))
                        .frame4("TXXX", Bytes().u8(3).ascii("key").u8(0).ascii("value"))
                        .frame4("TDRC", Latin1("2001-02-03"));
  return {
      {"ID3v2.3 with room, ID3v1", Tag(3, v23, 2000), true, 3},
      {"ID3v2.3 too small for the new texts", Tag(3, v23, 0), false, 3},
      {"ID3v2.4", Tag(4, v24, 500), true, 4},
      {"ID3v1 only", "", true, 3},
      {"no tag", "", false, 3},
  };
}

struct NewValues {
  std::string title, track, comment;
};

NewValues ValuesFor(int i) {
  const char* titles[] = {"Plain title", "日本語のタイトル", "Заголовок песни", "Ünïcödé"};
  return {titles[i % 4] + std::string(" ") + std::to_string(i), std::to_string(i + 1) + "/20",
          i % 2 ? "Комментарий " + std::to_string(i) : "comment " + std::to_string(i)};
}

// Three fields of twenty files, as the file manager sets them: each file
// written once, the values read back, every other frame and the audio as
// they were, ID3v1 only where there was one.
TEST(ColumnEdits, ThreeFieldsOfManyFilesAreWrittenOncePerFile) {
  constexpr int kFiles = 20;
  TempDir dir;
  const std::vector<FileKind> kinds = FileKinds();
  std::vector<std::string> paths, before;
  for (int i = 0; i < kFiles; ++i) {
    const FileKind& kind = kinds[i % kinds.size()];
    paths.push_back(dir.File("song " + std::to_string(i) + (i % 3 ? ".mp3" : ".MP3")));
    before.push_back(kind.tag + kAudio + (kind.id3v1 ? V1Block("v1 title", 5, 17) : ""));
    WriteAll(paths.back(), before.back());
  }
  std::vector<std::string> written;
  ColumnEdits edits([&](const std::string& path) { written.push_back(path); });
  for (int i = 0; i < kFiles; ++i) {
    const NewValues v = ValuesFor(i);
    EXPECT_EQ(edits.Set(paths[i], kFieldTitle, v.title, setflags_first_attribute), ft_setsuccess);
    EXPECT_EQ(edits.Set(paths[i], kFieldTrack, v.track, 0), ft_setsuccess);
    EXPECT_EQ(edits.Set(paths[i], kFieldComment, v.comment, setflags_last_attribute),
              ft_setsuccess);
    EXPECT_EQ(edits.Saves(), i + 1) << "written at its last field";
  }
  EXPECT_EQ(edits.Set("", -1, "", 0), ft_setsuccess);
  EXPECT_EQ(edits.Saves(), kFiles);
  EXPECT_EQ(written, paths);

  for (int i = 0; i < kFiles; ++i) {
    const FileKind& kind = kinds[i % kinds.size()];
    SCOPED_TRACE(paths[i] + ", " + kind.name);
    const NewValues v = ValuesFor(i);
    TID3v2 id3v2;
    ASSERT_TRUE(id3v2.Load(paths[i]));
    EXPECT_TRUE(id3v2.Present);
    EXPECT_EQ(id3v2.TitleUtf8(), v.title);
    EXPECT_EQ(id3v2.TrackTextUtf8(), v.track);
    EXPECT_EQ(id3v2.Track, i + 1);
    EXPECT_EQ(id3v2.CommentUtf8(), v.comment);

    const FileParts old_parts = PartsOf(before[i]);
    const FileParts new_parts = PartsOf(ReadAll(paths[i]));
    EXPECT_EQ(new_parts.major, kind.saved_major);
    EXPECT_EQ(Untouched(new_parts.frames), Untouched(old_parts.frames));
    EXPECT_TRUE(new_parts.audio == kAudio) << "the audio is untouched";

    TID3v1 id3v1;
    ASSERT_TRUE(id3v1.Load(paths[i]));
    ASSERT_EQ(id3v1.Present, kind.id3v1);
    if (kind.id3v1) {
      EXPECT_EQ(id3v1.Title, RightTrim(Utf8ToAnsi(v.title).substr(0, 30)));
      EXPECT_EQ(id3v1.Track, i + 1);
      EXPECT_EQ(id3v1.Comment, Utf8ToAnsi(v.comment));
      // What was not set stays.
      EXPECT_EQ(id3v1.Artist, "v1 artist");
      EXPECT_EQ(id3v1.Year, "1999");
      EXPECT_EQ(id3v1.GenreIndex, 17);
    }
  }
}

// Texts outside any code page come back from the ID3v2 tag exactly; ID3v1
// gets them through the code page, '?' for a character it lacks.
TEST(ColumnEdits, JapaneseAndCyrillicTextsComeBackExactly) {
  const std::vector<std::pair<int, std::string>> values = {
      {kFieldTitle, "東京の夜"},
      {kFieldArtist, "Кино"},
      {kFieldAlbum, "Группа крови 血液型"},
      {kFieldYear, "1988"},
      {kFieldGenre, "Русский рок"},
      {kFieldComment, "コメント — комментарий"},
  };
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  WriteAll(p, kAudio + V1Block("v1 title", 5, 17));
  ColumnEdits edits;
  for (size_t i = 0; i < values.size(); ++i) {
    const int flags = (i == 0 ? setflags_first_attribute : 0) |
                      (i + 1 == values.size() ? setflags_last_attribute : 0);
    EXPECT_EQ(edits.Set(p, values[i].first, values[i].second, flags), ft_setsuccess);
  }
  EXPECT_EQ(edits.Saves(), 1);
  TID3v2 id3v2;
  ASSERT_TRUE(id3v2.Load(p));
  EXPECT_EQ(id3v2.MajorVersion, 3) << "a file without an ID3v2 tag gets an ID3v2.3 one";
  EXPECT_EQ(id3v2.TitleUtf8(), "東京の夜");
  EXPECT_EQ(id3v2.ArtistUtf8(), "Кино");
  EXPECT_EQ(id3v2.AlbumUtf8(), "Группа крови 血液型");
  EXPECT_EQ(id3v2.YearUtf8(), "1988");
  EXPECT_EQ(id3v2.GenreUtf8(), "Русский рок");
  EXPECT_EQ(id3v2.CommentUtf8(), "コメント — комментарий");
  // Another tagger reads the same texts (mutagen, where it is installed).
  const std::string python = PythonWithModule("mutagen");
  if (!python.empty()) {
    const std::string script = dir.File("read.py");
    WriteAll(script,
             "import sys\nfrom mutagen.id3 import ID3\nsys.stdout.reconfigure(encoding='utf-8')\n"
             "t = ID3(sys.argv[1])\nprint(t['TIT2'].text[0]); print(t['TPE1'].text[0])\n");
    std::string out;
    ASSERT_TRUE(RunCapture(python + " " + ShellQuote(script) + " " + ShellQuote(p), out));
    EXPECT_EQ(out, "東京の夜\nКино\n");
  }
  TID3v1 id3v1;
  ASSERT_TRUE(id3v1.Load(p));
  ASSERT_TRUE(id3v1.Present);
  EXPECT_EQ(id3v1.Title, "????");
  EXPECT_EQ(id3v1.Artist, Utf8ToAnsi("Кино"));
  EXPECT_EQ(id3v1.Album, Utf8ToAnsi("Группа крови 血液型"));
  EXPECT_EQ(id3v1.GenreIndex, 255) << "a genre ID3v1 does not list";
  EXPECT_EQ(PartsOf(ReadAll(p)).audio, kAudio);
}

// Under the Cyrillic code page the ID3v1 texts are its bytes.
TEST(ColumnEdits, CyrillicIntoId3v1UnderItsCodePage) {
  if (!SelectCodePage(1251)) GTEST_SKIP() << "code page 1251 not available";
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  WriteAll(p, kAudio + V1Block("v1 title", 5, 17));
  ColumnEdits edits;
  EXPECT_EQ(edits.Set(p, kFieldArtist, "Кино", setflags_first_attribute | setflags_last_attribute),
            ft_setsuccess);
  TID3v1 id3v1;
  const bool loaded = id3v1.Load(p);
  SelectCodePage(0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(id3v1.Artist, "\xCA\xE8\xED\xEE");
}

// What ID3v1 can hold of each value.
TEST(ColumnEdits, Id3v1TakesWhatItCanHold) {
  ASSERT_STREQ(GenreNames[8], "Jazz");
  const struct Case {
    int field;
    std::string value;
    std::function<void(const TID3v1&)> check;
  } cases[] = {
      {kFieldTitle, "東京", [](const TID3v1& t) { EXPECT_EQ(t.Title, "??"); }},
      {kFieldTitle, "Café", [](const TID3v1& t) { EXPECT_EQ(t.Title, Utf8ToAnsi("Café")); }},
      {kFieldTitle, std::string(40, 'x'),
       [](const TID3v1& t) { EXPECT_EQ(t.Title, std::string(30, 'x')); }},
      // Trimmed as the ID3v2 tag has it.
      {kFieldTitle, "  short  " + std::string(300, ' '),
       [](const TID3v1& t) { EXPECT_EQ(t.Title, "short"); }},
      {kFieldYear, "2024-05-06", [](const TID3v1& t) { EXPECT_EQ(t.Year, "2024"); }},
      {kFieldTrack, "7/12", [](const TID3v1& t) { EXPECT_EQ(t.Track, 7); }},
      {kFieldTrack, "255", [](const TID3v1& t) { EXPECT_EQ(t.Track, 255); }},
      {kFieldTrack, "300", [](const TID3v1& t) { EXPECT_EQ(t.Track, 5) << "stays"; }},
      {kFieldTrack, "", [](const TID3v1& t) { EXPECT_EQ(t.Track, 0); }},
      {kFieldTrack, "side A", [](const TID3v1& t) { EXPECT_EQ(t.Track, 0); }},
      {kFieldGenre, "jazz", [](const TID3v1& t) { EXPECT_EQ(t.GenreIndex, 8); }},
      {kFieldGenre, "Chiptune", [](const TID3v1& t) { EXPECT_EQ(t.GenreIndex, 255); }},
      {kFieldGenre, "", [](const TID3v1& t) { EXPECT_EQ(t.GenreIndex, 255); }},
      {kFieldComment, "", [](const TID3v1& t) { EXPECT_EQ(t.Comment, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " = '" + c.value + "'");
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, kAudio + V1Block("v1 title", 5, 17));
    ColumnEdits edits;
    EXPECT_EQ(edits.Set(p, c.field, c.value, setflags_first_attribute | setflags_last_attribute),
              ft_setsuccess);
    TID3v1 id3v1;
    ASSERT_TRUE(id3v1.Load(p));
    ASSERT_TRUE(id3v1.Present);
    c.check(id3v1);
    EXPECT_EQ(id3v1.Artist, "v1 artist") << "the other fields stay";
    EXPECT_EQ(PartsOf(ReadAll(p)).audio, kAudio);
  }
}

// An empty value takes the field's frame out; the other frames stay.
TEST(ColumnEdits, EmptyValuesRemoveTheirFrames) {
  const Bytes frames = Bytes()
                           .frame("TIT2", Latin1("Old title"))
                           .append(ExtraFrames())
                           .frame("COMM", Comment("", "old comment"))
                           .frame("TRCK", Latin1("1/9"));
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  const std::string before = Tag(3, frames, 300) + kAudio + V1Block("v1 title", 5, 17);
  WriteAll(p, before);
  ColumnEdits edits;
  EXPECT_EQ(edits.Set(p, kFieldTitle, "", setflags_first_attribute), ft_setsuccess);
  EXPECT_EQ(edits.Set(p, kFieldTrack, "", 0), ft_setsuccess);
  EXPECT_EQ(edits.Set(p, kFieldComment, "", setflags_last_attribute), ft_setsuccess);
  EXPECT_EQ(edits.Saves(), 1);
  const FileParts parts = PartsOf(ReadAll(p));
  EXPECT_EQ(parts.frames, Untouched(PartsOf(before).frames)) << "only the three frames are gone";
  EXPECT_EQ(parts.audio, kAudio);
  TID3v2 id3v2;
  ASSERT_TRUE(id3v2.Load(p));
  EXPECT_EQ(id3v2.TitleUtf8(), "");
  EXPECT_EQ(id3v2.Track, 0);
  TID3v1 id3v1;
  ASSERT_TRUE(id3v1.Load(p));
  EXPECT_EQ(id3v1.Title, "");
  EXPECT_EQ(id3v1.Track, 0);
  EXPECT_EQ(id3v1.Comment, "");
}

constexpr int S = ft_setsuccess;
constexpr int E = ft_fileerror;

// Every failure answers ft_fileerror and leaves the file byte for byte as it
// was: those known at the first call at every call, those found at the
// write at the last; nothing is counted as saved.
TEST(ColumnEdits, FailuresLeaveTheFileAsItWas) {
  const Bytes v22_frames = Bytes()
                               .frame2("TT2", Latin1("T"))
                               .frame2("CRM", Bytes().ascii("o").u8(0).ascii("x").u8(0).ascii("e"));
  const std::string v1 = V1Block("v1 title", 5, 17);
  struct Case {
    const char* name;
    const char* file_name;
    std::string content;  // empty: no file is made
    std::array<int, 3> answers;
    bool read_only = false;
    // Done after the first call.
    std::function<void(const std::string& path)> between = {};
  };
  const Case cases[] = {
      {"missing", "a.mp3", "", {E, E, E}},
      {"missing at the first call, made before the next",
       "a.mp3",
       "",
       {E, E, E},
       false,
       [&](const std::string& p) { WriteAll(p, kAudio + v1); }},
      {"read-only", "a.mp3", kAudio + v1, {E, E, E}, true},
      {"not an MP3", "a.wav", kAudio + v1, {E, E, E}},
      {"an MP3's backup", "a.mp3.bak", kAudio + v1, {E, E, E}},
      {"no extension", "a", kAudio + v1, {E, E, E}},
      {"ID3v2.2 with a frame ID3v2.3 lacks", "a.mp3", Tag(2, v22_frames, 20) + kAudio + v1,
       {S, S, E}},
      // ID3v1 is written first and put back when the ID3v2 write fails.
      {"ID3v2 of a version not read", "a.mp3", Tag(5, Latin1("x"), 20) + kAudio + v1, {S, S, E}},
      {"ID3v2 tag longer than the file", "a.mp3",
       Bytes().id3v2Header(3, 0, 0, 100000).frame("TIT2", Latin1("x")).str() + kAudio + v1,
       {S, S, E}},
      {"shorter than a tag header", "a.mp3", "\xFF\xFB\x90", {S, S, E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File(c.file_name);
    if (!c.content.empty()) WriteAll(p, c.content);
    if (c.read_only) std::filesystem::permissions(p, std::filesystem::perms::owner_read);
    ColumnEdits edits([](const std::string& path) { ADD_FAILURE() << path << " written"; });
    EXPECT_EQ(edits.Set(p, kFieldTitle, "New", setflags_first_attribute), c.answers[0]);
    std::string made;
    if (c.between) {
      c.between(p);
      made = ReadAll(p);
    }
    EXPECT_EQ(edits.Set(p, kFieldArtist, "New", 0), c.answers[1]);
    EXPECT_EQ(edits.Set(p, kFieldAlbum, "New", setflags_last_attribute), c.answers[2]);
    EXPECT_EQ(edits.Set("", -1, "", 0), S) << "nothing is left for the end call";
    EXPECT_EQ(edits.Saves(), 0);
    if (c.between) {
      EXPECT_EQ(ReadAll(p), made);
    } else if (c.content.empty()) {
      EXPECT_FALSE(std::filesystem::exists(p));
    } else {
      EXPECT_TRUE(ReadAll(p) == c.content) << "the file is as it was";
    }
    if (c.read_only) {
      EXPECT_TRUE(IsReadOnly(p)) << "the mark stays";
    }
    EXPECT_FALSE(std::filesystem::exists(p + "~"));
  }
}

// An ID3v2.2 tag whose frames ID3v2.3 can all hold becomes ID3v2.3 with
// them; one whose frames it cannot hold is left alone when no field of it
// changes (its ID3v1 is written all the same).
TEST(ColumnEdits, Id3v22TagsBecomeId3v23OnlyWithoutLoss) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  WriteAll(p, Tag(2, Bytes().frame2("TT2", Latin1("T")).frame2("TP1", Latin1("Artist")), 20) +
                  kAudio);
  ColumnEdits edits;
  EXPECT_EQ(edits.Set(p, kFieldTitle, "New", setflags_first_attribute | setflags_last_attribute),
            S);
  const FileParts parts = PartsOf(ReadAll(p));
  EXPECT_EQ(parts.major, 3u);
  ASSERT_EQ(parts.frames.size(), 2u);
  EXPECT_EQ(parts.frames[0].Id, "TIT2");
  EXPECT_EQ(parts.frames[1], (TagFrame{"TPE1", 0, 0, Latin1("Artist").str()}));
  EXPECT_EQ(parts.audio, kAudio);

  const std::string lossy =
      Tag(2, Bytes().frame2("TT2", Latin1("Same")).frame2("XY1", Bytes().ascii("?")), 20);
  WriteAll(p, lossy + kAudio + V1Block("Old", 5, 17));
  EXPECT_EQ(edits.Set(p, kFieldTitle, "Same", setflags_first_attribute | setflags_last_attribute),
            S);
  const std::string now = ReadAll(p);
  EXPECT_TRUE(now.compare(0, lossy.size(), lossy) == 0) << "the ID3v2.2 tag is as it was";
  TID3v1 id3v1;
  ASSERT_TRUE(id3v1.Load(p));
  EXPECT_EQ(id3v1.Title, "Same");
  // A change the ID3v2.2 tag would have to take is refused as a whole.
  const std::string before = ReadAll(p);
  EXPECT_EQ(edits.Set(p, kFieldYear, "2020", setflags_first_attribute | setflags_last_attribute),
            E);
  EXPECT_TRUE(ReadAll(p) == before);
  EXPECT_EQ(edits.Saves(), 2);
}

// The end call answers for a file that failed at its write.
TEST(ColumnEdits, TheEndCallAnswersForTheLastFile) {
  const Bytes v22_frames = Bytes().frame2("TT2", Latin1("T")).frame2("XY1", Bytes().ascii("?"));
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  const std::string before = Tag(2, v22_frames, 20) + kAudio;
  WriteAll(p, before);
  ColumnEdits edits;
  EXPECT_EQ(edits.Set(p, kFieldTitle, "New", setflags_first_attribute), S);
  EXPECT_EQ(edits.Set("", -1, "", 0), E);
  EXPECT_TRUE(ReadAll(p) == before);
  EXPECT_EQ(edits.Set("", -1, "", 0), S);
}

// A file the write cannot open or finish (locked by another program, a full
// disk): the file layer fails at every step of the write in turn; the
// answer is ft_fileerror and the file as it was, or ft_setsuccess and the
// file fully written, ID3v1 included.
TEST(ColumnEdits, AWriteFailingAtAnyStepLeavesTheFileOldOrNew) {
  const Bytes frames = Bytes().frame("TIT2", Latin1("Old title")).append(ExtraFrames());
  const struct {
    const char* name;
    std::string before;
  } cases[] = {
      {"in place", Tag(3, frames, 2000) + kAudio + V1Block("v1 title", 5, 17)},
      {"copied", Tag(3, frames, 0) + kAudio + V1Block("v1 title", 5, 17)},
      {"no ID3v2 tag", kAudio + V1Block("v1 title", 5, 17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    auto run = [&](int fail_at) {
      WriteAll(p, c.before);
      ColumnEdits edits;
      EXPECT_EQ(edits.Set(p, kFieldTitle, "新しいタイトル", setflags_first_attribute), S);
      EXPECT_EQ(edits.Set(p, kFieldComment, "a comment", 0), S);
      fault::Arm(fail_at);
      const int answer = edits.Set(p, kFieldArtist, "Artist", setflags_last_attribute);
      const bool fired = fault::Fired();
      fault::Disarm();
      EXPECT_EQ(edits.Saves(), answer == S ? 1 : 0);
      return std::make_pair(answer, fired);
    };
    ASSERT_EQ(run(0).first, S);
    const std::string after = ReadAll(p);
    ASSERT_NE(after, c.before);
    int failures = 0;
    int k = 1;
    for (; k < 1000; ++k) {
      SCOPED_TRACE("failing operation " + std::to_string(k));
      const auto [answer, fired] = run(k);
      if (!fired) break;
      const std::string now = ReadAll(p);
      if (answer == S) {
        EXPECT_TRUE(now == after) << "success means the new content";
      } else {
        ++failures;
        EXPECT_EQ(answer, E);
        EXPECT_TRUE(now == c.before) << "failure means the old content";
      }
    }
    EXPECT_LT(k, 1000);
    EXPECT_GT(failures, 3);
  }
}

// Fields the file manager cannot set are refused and not kept; the others
// of the same file are written.
TEST(ColumnEdits, FieldsThatCannotBeSetAreRefused) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  const std::string before = kAudio + V1Block("v1 title", 5, 17);
  WriteAll(p, before);
  ColumnEdits edits;
  for (int field : {int{kFieldLength}, int{kFieldSeconds}, int{kFieldBitrate}, int{kFieldVbr},
                    int{kFieldTags}, int{kFieldExactLength}, kContentFieldCount, -1, 100}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(edits.Set(p, field, "1", setflags_first_attribute | setflags_last_attribute),
              ft_nosuchfield);
  }
  EXPECT_EQ(edits.Saves(), 0);
  EXPECT_TRUE(ReadAll(p) == before);

  EXPECT_EQ(edits.Set(p, kFieldTitle, "Title", setflags_first_attribute), S);
  EXPECT_EQ(edits.Set(p, kFieldBitrate, "320", 0), ft_nosuchfield);
  EXPECT_EQ(edits.Set(p, kFieldLength, "1:00", setflags_last_attribute), ft_nosuchfield);
  EXPECT_EQ(edits.Saves(), 1);
  TID3v2 id3v2;
  ASSERT_TRUE(id3v2.Load(p));
  EXPECT_EQ(id3v2.TitleUtf8(), "Title");
  EXPECT_EQ(PartsOf(ReadAll(p)).audio, kAudio);
}

// Without its last flag a file is written when the next file begins, or at
// the end call; a first flag begins the same file anew.
TEST(ColumnEdits, APendingFileIsWrittenWhenTheNextBeginsAndAtTheEnd) {
  TempDir dir;
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  WriteAll(a, kAudio);
  WriteAll(b, kAudio);
  std::vector<std::string> written;
  ColumnEdits edits([&](const std::string& path) { written.push_back(path); });
  auto title = [](const std::string& path) {
    TID3v2 tag;
    return tag.Load(path) ? tag.TitleUtf8() : "<unreadable>";
  };
  EXPECT_EQ(edits.Set(a, kFieldTitle, "A title", setflags_first_attribute), S);
  EXPECT_EQ(edits.Set(a, kFieldArtist, "A artist", 0), S);
  EXPECT_EQ(edits.Saves(), 0);
  EXPECT_EQ(title(a), "") << "nothing written before the file is complete";

  EXPECT_EQ(edits.Set(b, kFieldTitle, "B title", 0), S);
  EXPECT_EQ(edits.Saves(), 1);
  EXPECT_EQ(title(a), "A title");
  EXPECT_EQ(title(b), "");

  EXPECT_EQ(edits.Set("", -1, "", 0), S);
  EXPECT_EQ(edits.Saves(), 2);
  EXPECT_EQ(title(b), "B title");
  EXPECT_EQ(edits.Set("", -1, "", 0), S);
  EXPECT_EQ(edits.Saves(), 2);

  EXPECT_EQ(edits.Set(a, kFieldTitle, "first", setflags_first_attribute), S);
  EXPECT_EQ(edits.Set(a, kFieldTitle, "second", setflags_first_attribute), S);
  EXPECT_EQ(edits.Saves(), 3);
  EXPECT_EQ(title(a), "first");
  EXPECT_EQ(edits.Set(a, kFieldArtist, "A artist 2", setflags_last_attribute), S);
  EXPECT_EQ(edits.Saves(), 4);
  EXPECT_EQ(title(a), "second");
  EXPECT_EQ(written, (std::vector<std::string>{a, b, a, a}));
}

// Values the tags hold already write nothing: an emptied field of a file
// without tags adds no empty tag.
TEST(ColumnEdits, ValuesTheTagsHoldAlreadyWriteNothing) {
  const std::string tagged =
      Tag(3, Bytes().frame("TIT2", Latin1("Same")), 100) + kAudio + V1Block("Same", 5, 17);
  const struct {
    const char* name;
    std::string before;
    int field;
    std::string value;
  } cases[] = {
      {"emptied title, no tags", kAudio, kFieldTitle, ""},
      {"emptied comment, no tags", kAudio, kFieldComment, "  "},
      {"the same title in both tags", tagged, kFieldTitle, "Same"},
      {"the same track in both tags",
       Tag(3, Bytes().frame("TRCK", Latin1("5")), 100) + kAudio + V1Block("t", 5, 17), kFieldTrack,
       "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, c.before);
    ColumnEdits edits([](const std::string& path) { ADD_FAILURE() << path << " written"; });
    EXPECT_EQ(edits.Set(p, c.field, c.value, setflags_first_attribute | setflags_last_attribute),
              S);
    EXPECT_EQ(edits.Saves(), 0);
    EXPECT_TRUE(ReadAll(p) == c.before);
  }
}

// Sets from several threads at once, each file in one call: every file is
// written once, with its own value.
TEST(ColumnEdits, SetsFromSeveralThreads) {
  constexpr int kThreads = 4, kFilesEach = 10;
  TempDir dir;
  auto path = [&](int t, int i) {
    return dir.File(std::to_string(t) + "-" + std::to_string(i) + ".mp3");
  };
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kFilesEach; ++i) WriteAll(path(t, i), kAudio);
  }
  ColumnEdits edits;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFilesEach; ++i) {
        const int answer = edits.Set(path(t, i), kFieldTitle, "title " + std::to_string(i),
                                     setflags_first_attribute | setflags_last_attribute);
        if (answer != S) ++failures[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(edits.Saves(), kThreads * kFilesEach);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kFilesEach; ++i) {
      TID3v2 tag;
      ASSERT_TRUE(tag.Load(path(t, i)));
      EXPECT_EQ(tag.TitleUtf8(), "title " + std::to_string(i));
    }
  }
}

// A pending file that fails when the next begins has no call to answer for
// it; the next file is written all the same.
TEST(ColumnEdits, APendingFileThatFailsDoesNotStopTheNext) {
  const Bytes v22_frames = Bytes().frame2("TT2", Latin1("T")).frame2("XY1", Bytes().ascii("?"));
  TempDir dir;
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  const std::string before = Tag(2, v22_frames, 20) + kAudio;
  WriteAll(a, before);
  WriteAll(b, kAudio);
  ColumnEdits edits;
  EXPECT_EQ(edits.Set(a, kFieldTitle, "A", setflags_first_attribute), S);
  EXPECT_EQ(edits.Set(b, kFieldTitle, "B", setflags_first_attribute | setflags_last_attribute), S);
  EXPECT_EQ(edits.Saves(), 1);
  EXPECT_TRUE(ReadAll(a) == before);
  TID3v2 tag;
  ASSERT_TRUE(tag.Load(b));
  EXPECT_EQ(tag.TitleUtf8(), "B");
}

}  // namespace
}  // namespace lirobox
