// Editing tags of many files from the file manager, end to end under Wine:
// the stand-in file manager does what "Change attributes" does with the
// plugins' editable fields (per file the fields in order, the first and the
// last flagged, then the end call) through the panel (FsContentSetValue,
// offered because the panel has FsSetAttr) and through the content plugin
// (ContentSetValue), with the Unicode and with the ANSI entry points.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/file_io.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_frames.h"
#include "tests/e2e/end_to_end_win.h"

namespace lirobox {
namespace {

using namespace lirobox::testing;

enum class EntrySet { Unicode, Ansi };

// A song with an ID3v2 tag of its own (a title, and an artist that no set
// touches), then the audio, then an ID3v1 tag when asked.
std::string TaggedSong(const std::string& title, bool withId3v1) {
  TempDir scratch;
  const std::string path = scratch.File("t.mp3");
  WriteAll(path, CbrMp3(48000));
  TID3v2 tag;
  tag.SetTitleUtf8(title);
  tag.SetArtistUtf8("Old artist");
  EXPECT_TRUE(tag.Save(path));
  if (withId3v1) {
    TID3v1 v1;
    v1.SetTitle("Old");
    EXPECT_TRUE(v1.Save(path));
  }
  return ReadAll(path);
}

// A file's ID3v2 frames and its audio (the bytes after the tag, without an
// ID3v1 block at the end).
struct FileParts {
  std::vector<TagFrame> frames;
  std::string audio;
};

FileParts PartsOf(const std::string& path) {
  const std::string file = ReadAll(path);
  FileParts parts;
  size_t start = 0;
  if (file.size() >= 10 && file.compare(0, 3, "ID3") == 0) {
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i) size = size << 7 | (static_cast<unsigned char>(file[i]) & 0x7F);
    parts.frames = ReadWholeFrames(std::string_view(file).substr(10, size), static_cast<uint8_t>(file[3]),
                                   static_cast<uint8_t>(file[5]));
    start = 10 + size;
  }
  size_t end = file.size();
  if (end - start >= 128 && file.compare(end - 128, 3, "TAG") == 0) end -= 128;
  parts.audio = file.substr(start, end - start);
  return parts;
}

// The frames of the file other than those of the given ids.
std::vector<TagFrame> OtherFrames(const std::string& path, const std::vector<std::string>& ids) {
  std::vector<TagFrame> out;
  for (const TagFrame& f : PartsOf(path).frames) {
    if (std::find(ids.begin(), ids.end(), f.Id) == ids.end()) out.push_back(f);
  }
  return out;
}

std::string Audio(const std::string& path) { return PartsOf(path).audio; }

class Sets : public EndToEnd, public ::testing::WithParamInterface<EntrySet> {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    ansiOnly = GetParam() == EntrySet::Ansi;
  }
  // A title each entry set can carry: Japanese through the Unicode set,
  // Latin-1 through the code page.
  std::string NewTitle() const {
    return ansiOnly ? "Caf\xC3\xA9 Nuit" : "\xE5\xA4\x9C\xE3\x81\xAE\xE6\xAD\x8C";
  }
};

TEST_P(Sets, ChangeAttributesOnPanelEntries) {
  std::vector<std::string> songs;
  for (int i = 0; i < 3; ++i) songs.push_back(Song("s" + std::to_string(i) + ".mp3", TaggedSong("Song " + std::to_string(i), i == 1)));
  std::vector<std::string> audio;
  for (const auto& s : songs) audio.push_back(Audio(s));
  Playlist(songs);
  const size_t journalBefore = PlayerJournal().size();
  Lines lines = Host({"list", "fields", "setfield Title=" + NewTitle(), "setfield Album=Night Works",
                      "setfield Track=7", "setfiles " + songs[0] + "|" + songs[1] + "|" + songs[2]});
  Lines want;
  for (const auto& s : songs) {
    for (const char* f : {"Title", "Album", "Track"}) want.push_back("set\t0\t" + std::string(f) + "\t" + s);
  }
  EXPECT_EQ(Starting(lines, "set\t"), want) << lastOutput;
  EXPECT_EQ(Starting(lines, "setend\t"), (Lines{"setend\t0"})) << lastOutput;
  for (size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i]);
    TID3v2 tag;
    ASSERT_TRUE(tag.Load(songs[i]));
    EXPECT_EQ(tag.TitleUtf8(), NewTitle());
    EXPECT_EQ(tag.AlbumUtf8(), "Night Works");
    EXPECT_EQ(tag.TrackTextUtf8(), "7");
    EXPECT_EQ(tag.ArtistUtf8(), "Old artist");
    EXPECT_EQ(Audio(songs[i]), audio[i]);
  }
  // The file with an ID3v1 tag has the same fields there, as far as its code
  // page holds them.
  TID3v1 v1;
  ASSERT_TRUE(v1.Load(songs[1]));
  EXPECT_EQ(v1.Title, Utf8ToAnsi(NewTitle()));
  EXPECT_EQ(v1.Album, "Night Works");
  EXPECT_EQ(v1.Track, 7);
  // After the end call the player reads its titles again, once.
  Lines journal = PlayerJournal();
  Lines after(journal.begin() + static_cast<long>(std::min(journalBefore, journal.size())), journal.end());
  EXPECT_EQ(Starting(after, "ipc 247").size(), 1u);
  // A get answers the new value at once.
  lines = Host({"list", "columns one"});
  EXPECT_FALSE(Starting(lines, "column\t" + songs[0] + "\tTitle\tfg\t").empty()) << lastOutput;
  bool shown = false;
  for (const auto& l : Starting(lines, "column\t" + songs[0] + "\tTitle\tfg\t")) {
    shown = shown || l.find("\t" + NewTitle()) != std::string::npos ||
            (ansiOnly && l.find("\t" + AnsiToUtf8(Utf8ToAnsi(NewTitle()))) != std::string::npos);
  }
  EXPECT_TRUE(shown) << lastOutput;
}

#ifdef LIROBOX_WDX_FILE
TEST_P(Sets, ChangeAttributesThroughTheContentPlugin) {
  const std::string wdx = pluginFolder + BuiltFile(LIROBOX_WDX_FILE).substr(
                                             BuiltFile(LIROBOX_WDX_FILE).find_last_of('\\') + 1);
  Copy(LIROBOX_WDX_FILE, wdx);
  const std::string empty = dir.File("empty");
  CreateDirectoryA(empty.c_str(), nullptr);
  std::vector<std::string> songs;
  for (int i = 0; i < 3; ++i) songs.push_back(Song("w" + std::to_string(i) + ".mp3", TaggedSong("Wdx " + std::to_string(i), i == 2)));
  // The errors: a read-only file, a missing one, one that is not an MP3 file.
  const std::string readOnly = Song("readonly.mp3", TaggedSong("Kept", false));
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::string missing = music + "missing.mp3";
  const std::string text = Song("notes.txt", TaggedSong("Text", false));
  std::vector<std::string> before;
  for (const auto& f : {readOnly, text}) before.push_back(ReadAll(f));
  std::vector<TagFrame> others;
  for (const auto& s : songs) {
    const std::vector<TagFrame> o = OtherFrames(s, {"TIT2", "TCON", "COMM"});
    others.insert(others.end(), o.begin(), o.end());
  }
  Playlist({});
  std::string all;
  for (const auto& f : {songs[0], readOnly, songs[1], missing, text, songs[2]}) all += (all.empty() ? "" : "|") + f;
  Lines lines = Host({"wdx " + wdx + "|" + empty, "setfield Title=" + NewTitle(), "setfield Genre=Jazz",
                      "setfield Comment=", "wdxsetfiles " + all});
  for (const auto& f : {readOnly, missing, text}) {
    for (const char* field : {"Title", "Genre", "Comment"}) {
      EXPECT_FALSE(Starting(lines, "set\t-2\t" + std::string(field) + "\t" + f).empty()) << f << "\n" << lastOutput;
    }
  }
  for (const auto& s : songs) {
    for (const char* field : {"Title", "Genre", "Comment"}) {
      EXPECT_FALSE(Starting(lines, "set\t0\t" + std::string(field) + "\t" + s).empty()) << s << "\n" << lastOutput;
    }
    TID3v2 tag;
    ASSERT_TRUE(tag.Load(s));
    EXPECT_EQ(tag.TitleUtf8(), NewTitle());
    EXPECT_EQ(tag.GenreUtf8(), "Jazz");
    EXPECT_EQ(tag.CommentUtf8(), "");
  }
  EXPECT_EQ(Starting(lines, "setend\t"), (Lines{"setend\t0"})) << lastOutput;
  EXPECT_EQ(ReadAll(readOnly), before[0]);
  EXPECT_EQ(ReadAll(text), before[1]);
  EXPECT_FALSE(FileExists(missing));
  std::vector<TagFrame> now;
  for (const auto& s : songs) {
    const std::vector<TagFrame> o = OtherFrames(s, {"TIT2", "TCON", "COMM"});
    now.insert(now.end(), o.begin(), o.end());
  }
  EXPECT_EQ(now, others);
  TID3v1 v1;
  ASSERT_TRUE(v1.Load(songs[2]));
  EXPECT_EQ(v1.Title, Utf8ToAnsi(NewTitle()).substr(0, 30));
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

INSTANTIATE_TEST_SUITE_P(EntrySets, Sets, ::testing::Values(EntrySet::Unicode, EntrySet::Ansi),
                         [](const auto& info) {
                           return std::string(info.param == EntrySet::Unicode ? "W" : "Ansi");
                         });

}  // namespace
}  // namespace lirobox
