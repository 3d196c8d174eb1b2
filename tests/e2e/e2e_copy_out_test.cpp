// The panel as a folder of real files, end to end under Wine: the stand-in
// file manager copies entries out (FsGetFile) with the stand-in player's
// playlist, asks for the entries' local paths (FsGetLocalName) and for their
// icons (FsExtractCustomIcon) and for their thumbnails (FsGetPreviewBitmap),
// through the Unicode and through the ANSI entry points.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/file_io.h"
#include "metadata/id3v2.h"
#include "plugin/panel_icons.h"
#include "player/winamp_messages.h"
#include "tests/e2e/end_to_end_win.h"
#include "tests/support/test_images.h"

namespace lirobox {
namespace {

using namespace lirobox::testing;

enum class EntrySet { Unicode, Ansi };

constexpr char kMoveBox[] = "Moving out of the playlist is not supported: copy (F5) instead";

// Bytes of their own for each song, so a copy names its source.
std::string SongBytes(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251 + seed * 13) & 0xFF);
  return s;
}

int64_t WriteTime(const std::string& path) {
  FileStamp stamp;
  return FileStampOf(path, stamp) ? stamp.write_time : -1;
}

class CopyOut : public EndToEnd, public ::testing::WithParamInterface<EntrySet> {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (HasFatalFailure()) return;
    ansiOnly = GetParam() == EntrySet::Ansi;
    out = dir.File("out");
    CreateDirectoryA(out.c_str(), nullptr);
  }

  // The player's playlist files before it starts, as it would have written
  // them: winamp.m3u in the code page and winamp.m3u8 (the newer) in UTF-8.
  void StartPlaylist(const std::vector<std::string>& paths) {
    std::string text = "#EXTM3U\r\n";
    for (const auto& p : paths) text += p + "\r\n";
    WriteAll(playerFolder + "winamp.m3u", Utf8ToAnsi(text));
    WriteAll(playerFolder + "winamp.m3u8", "\xEF\xBB\xBF" + text);
  }

  // The boxes the host saw: caption and text (line breaks as "\n").
  Lines Boxes(const Lines& lines) {
    Lines boxes;
    for (const auto& b : Starting(lines, "box\t")) {
      auto f = Fields(b);
      boxes.push_back(f.size() >= 3 ? f[1] + "|" + f[2] : b);
    }
    return boxes;
  }

  std::string out;
};

TEST_P(CopyOut, ThreeEntriesToAFolder) {
  const std::vector<std::string> songs = {Song("one.mp3", SongBytes(3 * 1024 * 1024 + 17, 1)),
                                          Song("two.mp3", SongBytes(1000, 2)),
                                          Song("Caf\xC3\xA9.mp3", SongBytes(200000, 3))};
  // Each source with a last-write time of its own, in the past.
  for (std::size_t i = 0; i < songs.size(); ++i) {
    ASSERT_TRUE(SetWriteTime(songs[i], (int64_t{13000000000} + int64_t(i) * 86400) * 10000000));
  }
  StartPlaylist(songs);
  Lines lines = Host({"list", "getfiles " + out + "|" + songs[0] + "|" + songs[1] + "|" + songs[2]});
  EXPECT_EQ(Starting(lines, "getfile\t"),
            (Lines{"getfile\t0\t" + songs[0] + "\tyes", "getfile\t0\t" + songs[1] + "\tyes",
                   "getfile\t0\t" + songs[2] + "\tyes"}))
      << lastOutput;
  const std::vector<std::string> leaves = {"one.mp3", "two.mp3", "Caf\xC3\xA9.mp3"};
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const std::string copy = out + "\\" + leaves[i];
    EXPECT_EQ(ReadAll(copy), ReadAll(songs[i])) << copy;
    EXPECT_EQ(WriteTime(copy), WriteTime(songs[i])) << copy;
  }
  // The large one reports after each MiB and at 100 %, with its source and target.
  Lines reports;
  for (const auto& p : Starting(lines, "progress\t")) {
    auto f = Fields(p);
    if (f.size() >= 4 && f[2] == songs[0]) {
      EXPECT_EQ(f[3], out + "\\one.mp3");
      reports.push_back(f[1]);
    }
  }
  EXPECT_EQ(reports, (Lines{"0", "33", "66", "99", "100"})) << lastOutput;
  EXPECT_TRUE(Boxes(lines).empty()) << lastOutput;
}

TEST_P(CopyOut, ExistingTargetNeedsOverwrite) {
  const std::string song = Song("song.mp3", SongBytes(5000, 4));
  StartPlaylist({song});
  const std::string target = out + "\\song.mp3";
  WriteAll(target, "what was there");
  Lines lines = Host({"list", "getfile " + song + "|" + target});
  EXPECT_EQ(Starting(lines, "getfile\t"), (Lines{"getfile\t1\t" + song + "\tyes"})) << lastOutput;
  EXPECT_EQ(ReadAll(target), "what was there");
  lines = Host({"list", "getfile " + song + "|" + target + "|overwrite"});
  EXPECT_EQ(Starting(lines, "getfile\t"), (Lines{"getfile\t0\t" + song + "\tyes"})) << lastOutput;
  EXPECT_EQ(ReadAll(target), ReadAll(song));
}

TEST_P(CopyOut, MissingSourceIsNamedInOneBox) {
  const std::string song = Song("here.mp3", SongBytes(5000, 5));
  const std::string gone1 = music + "gone one.mp3";
  const std::string gone2 = music + "gone two.mp3";
  StartPlaylist({gone1, song, gone2});
  Lines lines = Host({"list", "getfiles " + out + "|" + gone1 + "|" + song + "|" + gone2});
  EXPECT_EQ(Starting(lines, "getfile\t"),
            (Lines{"getfile\t2\t" + gone1 + "\tno", "getfile\t0\t" + song + "\tyes",
                   "getfile\t2\t" + gone2 + "\tno"}))
      << lastOutput;
  EXPECT_EQ(Boxes(lines), (Lines{"Lirobox|These files were not found and were not copied:\\n" + gone1 +
                                 "\\n" + gone2}))
      << lastOutput;
  EXPECT_FALSE(FileExists(out + "\\gone one.mp3"));
}

TEST_P(CopyOut, StopAtHalfLeavesNoTarget) {
  const std::string song = Song("long.mp3", SongBytes(4 * 1024 * 1024, 6));
  StartPlaylist({song});
  const std::string target = out + "\\long.mp3";
  Lines lines = Host({"list", "stopat 50", "getfile " + song + "|" + target});
  EXPECT_EQ(Starting(lines, "stopped\t"), (Lines{"stopped\t50"})) << lastOutput;
  EXPECT_EQ(Starting(lines, "getfile\t"), (Lines{"getfile\t5\t" + song + "\tno"})) << lastOutput;
  EXPECT_FALSE(FileExists(target));
  EXPECT_EQ(ReadAll(song), SongBytes(4 * 1024 * 1024, 6));
  EXPECT_TRUE(Boxes(lines).empty()) << lastOutput;
}

TEST_P(CopyOut, MoveIsRefusedAndKeepsFileAndEntry) {
  const std::string a = Song("a.mp3", SongBytes(5000, 7));
  const std::string b = Song("b.mp3", SongBytes(6000, 8));
  StartPlaylist({a, b});
  Lines lines = Host({"list", "getflags move", "getfiles " + out + "|" + a + "|" + b, "list"});
  EXPECT_EQ(Starting(lines, "getfile\t"),
            (Lines{"getfile\t6\t" + a + "\tno", "getfile\t6\t" + b + "\tno"}))
      << lastOutput;
  EXPECT_EQ(Boxes(lines), (Lines{std::string("Lirobox|") + kMoveBox})) << lastOutput;
  EXPECT_EQ(ReadAll(a), SongBytes(5000, 7));
  EXPECT_EQ(ReadAll(b), SongBytes(6000, 8));
  auto listings = Listings(lines);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{a, b}));
  // A single move has its own box too.
  lines = Host({"list", "getfile " + a + "|" + out + "\\a.mp3|move"});
  EXPECT_EQ(Starting(lines, "getfile\t"), (Lines{"getfile\t6\t" + a + "\tno"})) << lastOutput;
  EXPECT_EQ(Boxes(lines), (Lines{std::string("Lirobox|") + kMoveBox})) << lastOutput;
  EXPECT_TRUE(FileExists(a));
}

TEST_P(CopyOut, LocalNames) {
  const std::string ascii = Song("plain.mp3", SongBytes(1000, 9));
  const std::string cyrillic = Song("\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3", SongBytes(1000, 10));
  const std::string japanese = Song("\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C.mp3", SongBytes(1000, 11));
  StartPlaylist({ascii, cyrillic, japanese});
  // The names as the host has them: every name through the Unicode set;
  // through the ANSI set '?' for what the code page lacks.
  const std::string cyrillicListed = ansiOnly ? AnsiToUtf8(Utf8ToAnsi(cyrillic)) : cyrillic;
  const std::string japaneseListed = ansiOnly ? AnsiToUtf8(Utf8ToAnsi(japanese)) : japanese;
  Lines lines = Host({"list", "links", "localname " + ascii, "localname " + cyrillicListed,
                      "localname " + japaneseListed, "localname ", "localname " + music + "other.mp3",
                      "localname " + ascii + "|" + std::to_string(ascii.size())});
  auto listings = Listings(lines);
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[0]), (std::vector<std::string>{ascii, cyrillicListed, japaneseListed}));
  EXPECT_EQ(Starting(lines, "links\t"), (Lines{"links\ttrue"}));
  Lines expected = {"localname\ttrue\t" + ascii};
  if (ansiOnly) {
    // The code page cannot name these files: the buffer is left as it was.
    expected.push_back("localname\tfalse\t\\" + cyrillicListed);
    expected.push_back("localname\tfalse\t\\" + japaneseListed);
  } else {
    expected.push_back("localname\ttrue\t" + cyrillic);
    expected.push_back("localname\ttrue\t" + japanese);
  }
  expected.push_back("localname\tfalse\t\\");                        // the root
  expected.push_back("localname\tfalse\t\\" + music + "other.mp3");  // no entry
  expected.push_back("localname\tfalse\t\\" + ascii);                // no room for the zero
  EXPECT_EQ(Starting(lines, "localname\t"), expected) << lastOutput;

  // A path as long as the file manager's names go (its remote name, with the
  // backslash, 1023 units and the zero): given whole in 1024 units and in
  // 1023, refused in one unit less than it needs.
  std::string deep = "C:\\";
  while (deep.size() < 1022 - 8) deep += "d12345678\\";
  deep = deep.substr(0, 1022 - 8) + "song.mp3";
  ASSERT_EQ(deep.size(), 1022u);
  CloseAllPlayers();  // the next player starts with the new playlist
  StartPlaylist({ascii, deep});
  lines = Host({"list", "localname " + deep + "|1024", "localname " + deep + "|1023",
                "localname " + deep + "|1022"});
  EXPECT_EQ(Starting(lines, "localname\t"),
            (Lines{"localname\ttrue\t" + deep, "localname\ttrue\t" + deep,
                   "localname\tfalse\t\\" + deep}))
      << lastOutput;
}

TEST_P(CopyOut, AnyNameInTheBackground) {
  // Copies run in a thread of the host's own, as the plugin allows; a name
  // outside the code page reaches the plugin only through the Unicode set.
  const std::string cyrillic = Song("\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3", SongBytes(70000, 13));
  const std::string japanese = Song("\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C.mp3", SongBytes(90000, 14));
  StartPlaylist({cyrillic, japanese});
  const std::string cyrillicListed = ansiOnly ? AnsiToUtf8(Utf8ToAnsi(cyrillic)) : cyrillic;
  const std::string japaneseListed = ansiOnly ? AnsiToUtf8(Utf8ToAnsi(japanese)) : japanese;
  Lines lines = Host({"background", "list", "getfiles " + out + "|" + cyrillicListed + "|" + japaneseListed});
  EXPECT_EQ(Starting(lines, "background\t"), (Lines{"background\t1"}));
  EXPECT_EQ(Starting(lines, "getfiles\t"), (Lines{"getfiles\tbackground"})) << lastOutput;
  const std::string cyrillicCopy = out + cyrillic.substr(cyrillic.find_last_of('\\'));
  const std::string japaneseCopy = out + japanese.substr(japanese.find_last_of('\\'));
  if (ansiOnly) {
    EXPECT_EQ(Starting(lines, "getfile\t"),
              (Lines{"getfile\t2\t" + cyrillicListed + "\tno", "getfile\t2\t" + japaneseListed + "\tno"}))
        << lastOutput;
    EXPECT_EQ(Boxes(lines).size(), 1u) << lastOutput;
  } else {
    EXPECT_EQ(Starting(lines, "getfile\t"),
              (Lines{"getfile\t0\t" + cyrillic + "\tyes", "getfile\t0\t" + japanese + "\tyes"}))
        << lastOutput;
    EXPECT_EQ(ReadAll(cyrillicCopy), ReadAll(cyrillic));
    EXPECT_EQ(ReadAll(japaneseCopy), ReadAll(japanese));
    EXPECT_TRUE(Boxes(lines).empty()) << lastOutput;
  }
}

TEST_P(CopyOut, IconsShowWhatPlaysAndWhatIsMissing) {
  Ini("DisplayMode=1\r\n");
  const std::string plain = Song("plain.mp3", SongBytes(1000, 15));
  const std::string cyrillic = Song("\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3", SongBytes(1000, 16));
  const std::string japanese = Song("\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C.mp3", SongBytes(1000, 17));
  const std::string gone = music + "gone.mp3";
  StartPlaylist({plain, cyrillic, japanese, gone});
  const std::string cyrillicListed = ansiOnly ? AnsiToUtf8(Utf8ToAnsi(cyrillic)) : cyrillic;
  const std::string japaneseListed = ansiOnly ? AnsiToUtf8(Utf8ToAnsi(japanese)) : japanese;
  // The entry played: one the entry set can name.
  const std::string played = ansiOnly ? plain : japanese;
  const std::string playing = std::to_string(IDI_ENTRY_PLAYING), paused = std::to_string(IDI_ENTRY_PAUSED),
                    missing = std::to_string(IDI_ENTRY_MISSING);
  auto expect = [&](const std::string& size, const std::string& marked, bool namesOnly) {
    // A name the code page cannot hold names no entry: the default icon.
    auto icon = [&](const std::string& path, const std::string& listed) {
      if (path == played) return "1\t" + marked + "\t" + size + "\t" + listed;
      if (path == gone) return std::string(namesOnly ? "3,1" : "1") + "\t" + missing + "\t" + size + "\t" + listed;
      if (listed != path) return "0\t-\t-\t" + listed;
      return std::string(namesOnly ? "3,0" : "0") + "\t-\t-\t" + listed;
    };
    return Lines{"icon\t" + icon(plain, plain), "icon\t" + icon(cyrillic, cyrillicListed),
                 "icon\t" + icon(japanese, japaneseListed), "icon\t" + icon(gone, gone)};
  };
  Lines lines = Host({"list", "open " + played, "list", "icons", "icons small"});
  Lines icons = Starting(lines, "icon\t");
  ASSERT_EQ(icons.size(), 8u) << lastOutput;
  EXPECT_EQ(Lines(icons.begin(), icons.begin() + 4), expect("32x32", playing, false)) << lastOutput;
  EXPECT_EQ(Lines(icons.begin() + 4, icons.end()), expect("16x16", playing, false)) << lastOutput;

  // The user pauses the player: the next listing shows it.
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(PlayerWindow(), WM_COMMAND, WINAMP_BUTTON3, 0, SMTO_NORMAL, 5000, &answer));
  lines = Host({"list", "icons"});
  EXPECT_EQ(Starting(lines, "icon\t"), expect("32x32", paused, false)) << lastOutput;

  // Names only: the listing read no file data, so an ordinary entry's icon
  // is looked for in the background; the player's entry is known at once.
  Ini("DisplayMode=0\r\n");
  lines = Host({"list", "icons"});
  EXPECT_EQ(Starting(lines, "icon\t"), expect("32x32", paused, true)) << lastOutput;
}

// Thumbnails: each entry's cover (its front cover, else its first picture)
// scaled to fit the box, never enlarged; the file manager's own for an entry
// without a picture, with a picture that is no image, or with no file.
TEST_P(CopyOut, ThumbnailsShowEachEntrysCover) {
  Ini("DisplayMode=1\r\n");
  auto tagged = [&](const std::string& name, int seed, std::vector<NewPicture> pictures) {
    const std::string path = Song(name, SongBytes(3000, seed));
    TID3v2 tag;
    tag.SetTitle(name);
    for (NewPicture& p : pictures) tag.SetPicture(std::move(p));
    EXPECT_TRUE(tag.Save(path));
    return path;
  };
  const std::string green = PlainPng(300, 200, 0xFF00FF00u);
  const std::string blue = PlainPng(50, 50, 0xFF0000FFu);
  // Left half red, right half blue: on average half of each.
  const std::string jpeg = tagged("jpeg.mp3", 1, {{kFrontCover, "image/jpeg", "", SmallJpeg()}});
  const std::string png = tagged("Caf\xC3\xA9.mp3", 2,
                                 {{kBackCover, "image/png", "", blue}, {kFrontCover, "image/png", "", green}});
  const std::string backOnly = tagged("back.mp3", 3, {{kBackCover, "image/png", "", blue},
                                                      {kPictureArtist, "image/png", "", green}});
  const std::string none = tagged("none.mp3", 4, {});
  const std::string notImage = tagged("text.mp3", 5, {{kFrontCover, "image/jpeg", "", "not a picture"}});
  StartPlaylist({jpeg, png, backOnly, none, notImage, music + "gone.mp3"});
  const Lines lines = Host({"list", "thumbs 96|96", "thumb " + png + "|30|40", "thumb |16|16"});
  struct Thumb {
    std::string answer, size;
    uint32_t colour;  // 0xRRGGBB, within a few steps (a JPEG is not exact)
    std::string name;
  };
  const std::vector<Thumb> expected = {
      {"1", "32x8", 0x7F007F, jpeg},     {"1", "96x64", 0x00FF00, png},  {"1", "50x50", 0x0000FF, backOnly},
      {"0", "-", 0, none},               {"0", "-", 0, notImage},        {"0", "-", 0, music + "gone.mp3"},
      {"1", "30x20", 0x00FF00, png},     {"0", "-", 0, ""}};
  const Lines thumbs = Starting(lines, "thumb\t");
  ASSERT_EQ(thumbs.size(), expected.size()) << lastOutput;
  for (size_t i = 0; i < thumbs.size(); ++i) {
    SCOPED_TRACE(thumbs[i]);
    const Lines f = Fields(thumbs[i]);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[1], expected[i].answer);
    EXPECT_EQ(f[2], expected[i].size);
    EXPECT_EQ(f[4], expected[i].name);
    if (f[3] == "-") {
      EXPECT_EQ(expected[i].answer, "0");
      continue;
    }
    const uint32_t colour = std::stoul(f[3], nullptr, 16);
    for (int shift : {16, 8, 0}) {
      const int got = (colour >> shift) & 0xFF, want = (expected[i].colour >> shift) & 0xFF;
      EXPECT_LE(std::abs(got - want), 6) << f[3];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EntrySets, CopyOut, ::testing::Values(EntrySet::Unicode, EntrySet::Ansi),
                         [](const auto& info) {
                           return std::string(info.param == EntrySet::Unicode ? "W" : "Ansi");
                         });

}  // namespace
}  // namespace lirobox
