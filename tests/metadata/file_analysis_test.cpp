// One file's analysis through one open: the same readers' results as each
// reader's own Load, for files with and without frames, the tags of a file
// without frames, audio alone, and a file that does not open.
#include "metadata/file_analysis.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/plugin/mp3_bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::CbrMp3;
using testing::TempDir;
using testing::WriteAll;
using testing::XingMp3;

void Tag(const std::string& path) {
  TID3v2 v2;
  v2.SetTitleUtf8("Gr\xC3\xBC\xC3\x9F" "e");
  v2.SetArtistUtf8("Artist two");
  ASSERT_TRUE(v2.Save(path));
  TID3v1 v1;
  v1.SetTitle("Title one");
  v1.SetTrack(7);
  ASSERT_TRUE(v1.Save(path));
}

TEST(FileAnalysis, TheSameAsEachReaderOnItsOwnThroughOneOpen) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    bool frames;
  } cases[] = {
      {"cbr", CbrMp3(16000), true},
      {"xing", XingMp3(100), true},
      {"no frames", std::string(5000, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".mp3");
    WriteAll(path, c.bytes);
    Tag(path);
    TID3v1 v1;
    TID3v2 v2;
    TMPEGaudio mpeg;
    const bool v1_loaded = v1.Load(path);
    const bool v2_loaded = v2.Load(path);
    const bool mpeg_loaded = mpeg.Load(path);

    fault::Arm(0);  // counts, fails nothing
    const Mp3Analysis a = AnalyseMp3(path, Mp3Parts::TagsAndAudio);
    EXPECT_EQ(fault::Opens(), 1);
    fault::Disarm();
    EXPECT_EQ(a.mpeg.FirstFrame.Found, c.frames);
    EXPECT_EQ(a.id3v1_loaded, v1_loaded);
    EXPECT_EQ(a.id3v2_loaded, v2_loaded);
    EXPECT_EQ(a.mpeg_loaded, mpeg_loaded);
    // The tags, from TMPEGaudio or read beside it.
    EXPECT_TRUE(a.Id3v1().Present);
    EXPECT_EQ(a.Id3v1().Title, v1.Title);
    EXPECT_EQ(a.Id3v1().Track, 7);
    EXPECT_TRUE(a.Id3v2().Present);
    EXPECT_EQ(a.Id3v2().TitleUtf8(), v2.TitleUtf8());
    EXPECT_EQ(a.Id3v2().Title, v2.Title);
    EXPECT_EQ(a.Id3v2().ArtistUtf8(), "Artist two");
    EXPECT_EQ(a.mpeg.Duration(), mpeg.Duration());
    EXPECT_EQ(a.mpeg.BitRate(), mpeg.BitRate());
    // Without frames TMPEGaudio keeps no tags: they are read beside it.
    EXPECT_EQ(&a.Id3v1() == &a.id3v1, !c.frames);

    // Audio alone: no tag reader runs beside TMPEGaudio.
    const Mp3Analysis audio = AnalyseMp3(path, Mp3Parts::Audio);
    EXPECT_EQ(audio.mpeg_loaded, mpeg_loaded);
    EXPECT_FALSE(audio.id3v1_loaded);
    EXPECT_FALSE(audio.id3v2_loaded);
    EXPECT_FALSE(audio.id3v1.Present);
    EXPECT_EQ(audio.mpeg.Duration(), mpeg.Duration());

    // UTF-8 only: the ID3v2 reader leaves its ANSI fields empty.
    const Mp3Analysis utf8 = AnalyseMp3(path, Mp3Parts::TagsAndAudio, TextForms::Utf8Only);
    EXPECT_EQ(utf8.Id3v2().TitleUtf8(), v2.TitleUtf8());
    EXPECT_EQ(utf8.Id3v2().Title, "");
  }
}

TEST(FileAnalysis, AFileThatDoesNotOpenLoadsNothing) {
  TempDir dir;
  const Mp3Analysis a = AnalyseMp3(dir.File("missing.mp3"), Mp3Parts::TagsAndAudio);
  EXPECT_FALSE(a.id3v1_loaded);
  EXPECT_FALSE(a.id3v2_loaded);
  EXPECT_FALSE(a.mpeg_loaded);
  EXPECT_FALSE(a.mpeg.FirstFrame.Found);
  EXPECT_FALSE(a.Id3v1().Present);
}

}  // namespace
}  // namespace lirobox
