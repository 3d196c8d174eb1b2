// Any file name end to end under Wine on code page 1252: a playlist of real
// MP3 files with Latin-1, Cyrillic and Japanese names, for the stand-in
// player in each of its modes and the host calling each entry-point set.
//
//   player mode  where the playlist is                       what it holds
//   program      winamp.m3u8 and winamp.m3u in the program   every name
//                folder
//   profile      both in a profile folder with a Cyrillic    every name; an old
//                name (only 338 names it right)              winamp.m3u is left in
//                                                            the program folder
//   old          winamp.m3u in the program folder; no        '?' for each character
//                folder answers                              the code page lacks
//
// Through the Unicode set the host passes and sees every name. Through the
// ANSI set the host sees what the real one would: each name in the code page,
// '?' for a character it lacks, and it hands that form back. A Latin-1 name
// works throughout; another name is listed with '?' (its size, date and play
// time still right, the plugin having read the real name from the playlist)
// and an operation on it fails cleanly: a delete, an open or a copy in finds
// no such entry or file, and nothing in the player's playlist is lost.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "base/codepage.h"
#include "tests/e2e/end_to_end_win.h"

namespace lirobox {
namespace {

using namespace lirobox::testing;

enum class PlayerMode { Program, Profile, Old };
enum class EntrySet { Unicode, Ansi };

// A name as the ANSI code page carries it.
std::string AnsiForm(const std::string& utf8) { return AnsiToUtf8(Utf8ToAnsi(utf8)); }

bool FitsCodePage(const std::string& utf8) { return AnsiForm(utf8) == utf8; }

// The songs of the playlist; each size is its own, so a listed size names
// its file. CbrMp3 plays bytes / 16,000 seconds.
struct SongSpec {
  const char* name;
  uint32_t bytes;
};
const SongSpec kSongs[] = {
    {"Café Déjà Vu.mp3", 48000},  // the code page holds it
    {"Песня.mp3", 64000},
    {"日本の歌.mp3", 80000},
    {"plain.mp3", 96000},
};
enum { kLatin, kCyrillic, kJapanese, kPlain };

// A file's last write time as tchost prints it.
std::string FileDate(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return "?";
  SYSTEMTIME s{};
  FileTimeToSystemTime(&data.ftLastWriteTime, &s);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", s.wYear, s.wMonth, s.wDay,
                s.wHour, s.wMinute, s.wSecond);
  return text;
}

// The paths of a playlist file (either form), information lines skipped.
std::vector<std::string> PlaylistPaths(const std::string& file, bool utf8) {
  std::vector<std::string> out;
  for (std::string line : FileLines(file)) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (line.empty() || line[0] == '#') continue;
    out.push_back(utf8 ? line : AnsiToUtf8(line));
  }
  return out;
}

class Names : public EndToEnd,
              public ::testing::WithParamInterface<std::tuple<PlayerMode, EntrySet>> {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (HasFatalFailure()) return;
    mode = std::get<0>(GetParam());
    ansiOnly = std::get<1>(GetParam()) == EntrySet::Ansi;
    playlistFolder = playerFolder;
    std::string modeLine = mode == PlayerMode::Old ? "old" : "program";
    if (mode == PlayerMode::Profile) {
      playlistFolder = dir.File("Профиль\\Winamp\\");
      fs::create_directories(fs::path(std::u8string(playlistFolder.begin(), playlistFolder.end())));
      modeLine = "profile " + playlistFolder;
    }
    WriteAll(playerFolder + "mode.txt", modeLine + "\r\n");
    for (const SongSpec& s : kSongs) songs.push_back(Song(s.name, CbrMp3(s.bytes)));
    StartPlaylist(songs);
    if (mode == PlayerMode::Profile) {
      // What an older player left in its program folder, newer than the
      // player's own playlist: it must never reach the player.
      stale = Song("stale.mp3", CbrMp3(32000));
      WriteAll(playerFolder + "winamp.m3u", "#EXTM3U\r\n" + stale + "\r\n");
    }
  }

  // The player's playlist files before it starts, as it would have written
  // them (the UTF-8 one last, so it is not the older).
  void StartPlaylist(const std::vector<std::string>& paths) {
    std::string text = "#EXTM3U\r\n";
    for (const auto& p : paths) text += p + "\r\n";
    WriteAll(playlistFolder + "winamp.m3u", Utf8ToAnsi(text));
    if (mode != PlayerMode::Old) WriteAll(playlistFolder + "winamp.m3u8", "\xEF\xBB\xBF" + text);
  }

  // The path as the player's playlist holds it.
  std::string InPlaylist(const std::string& path) const {
    return mode == PlayerMode::Old ? AnsiForm(path) : path;
  }
  // The name as the host sees it, and hands it back.
  std::string Shown(const std::string& path) const {
    return ansiOnly ? AnsiForm(path) : InPlaylist(path);
  }
  std::vector<std::string> Shown(const std::vector<std::string>& paths) const {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(Shown(p));
    return out;
  }
  // Whether the name the host hands back finds the entry.
  bool Reaches(const std::string& path) const { return Shown(path) == InPlaylist(path); }
  // Whether the plugin can reach the file itself.
  bool HasData(const std::string& path) const { return InPlaylist(path) == path; }

  // The paths of the player's playlist as it last wrote it.
  std::vector<std::string> PlayersPlaylist() const {
    if (mode == PlayerMode::Old) return PlaylistPaths(playlistFolder + "winamp.m3u", false);
    return PlaylistPaths(playlistFolder + "winamp.m3u8", true);
  }

  // The position the player reported last.
  int LastPosition() {
    int position = -1;
    for (const auto& l : PlayerMessages()) {
      if (l.rfind("ipc 120 -> ", 0) == 0) position = std::stoi(l.substr(11));
    }
    return position;
  }

  // The old playlist in the program folder was neither listed nor handed to
  // the player: the player's journal names no load of it, and the player's
  // own playlist never held its entry.
  void ExpectStaleUntouched(const Lines& out) {
    if (stale.empty()) return;
    EXPECT_EQ(ReadAll(playerFolder + "winamp.m3u"), "#EXTM3U\r\n" + stale + "\r\n");
    for (const auto& p : PlayersPlaylist()) EXPECT_NE(p, stale);
    for (const auto& l : out) EXPECT_EQ(l.find("stale.mp3"), std::string::npos) << l;
    for (const auto& l : PlayerJournal()) {
      EXPECT_EQ(l.find(playerFolder + "winamp.m3u"), std::string::npos) << l;
    }
  }

  // After an add or a delete: the panel, re-read, lists these paths, the
  // player holds them (every name as the player can keep it), the work
  // playlists are gone, and the old playlist played no part.
  void ExpectChangedTo(const Lines& out, const std::vector<std::string>& paths) {
    auto listings = Listings(out);
    ASSERT_EQ(listings.size(), 2u) << lastOutput;
    EXPECT_EQ(NamesOf(listings[1]), Shown(paths));
    std::vector<std::string> held;
    for (const auto& p : paths) held.push_back(InPlaylist(p));
    EXPECT_EQ(PlayersPlaylist(), held);
    EXPECT_FALSE(FileExists(temp + "\\temp.m3u"));
    EXPECT_FALSE(FileExists(temp + "\\temp.m3u8"));
    ExpectStaleUntouched(out);
  }

  PlayerMode mode = PlayerMode::Program;
  std::string playlistFolder;
  std::string stale;  // the old playlist's one entry, in profile mode
  std::vector<std::string> songs;
};

TEST_P(Names, EveryDisplayModeShowsEachFilesData) {
  for (int m = 0; m <= 2; ++m) {
    Ini("DisplayMode=" + std::to_string(m) + "\r\n");
    ASSERT_TRUE(CopyFileA((pluginFolder + "lirobox.ini").c_str(),
                          dir.File("mode" + std::to_string(m) + ".ini").c_str(), FALSE));
  }
  std::vector<std::string> commands;
  for (int m = 0; m <= 2; ++m) {
    commands.push_back("copy " + dir.File("mode" + std::to_string(m) + ".ini") + "|" + pluginFolder +
                       "lirobox.ini");
    commands.push_back("list");
  }
  Lines out = Host(commands);
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 3u) << lastOutput;
  for (int m = 0; m <= 2; ++m) {
    SCOPED_TRACE("display mode " + std::to_string(m));
    ASSERT_EQ(NamesOf(listings[m]), Shown(songs)) << lastOutput;
    for (size_t i = 0; i < songs.size(); ++i) {
      SCOPED_TRACE(songs[i]);
      const Listed& e = listings[m].entries[i];
      const bool data = m > 0 && HasData(songs[i]);
      const uint32_t size = m == 1 ? kSongs[i].bytes : kSongs[i].bytes / 16000;
      EXPECT_EQ(e.size, data ? std::to_string(size) : "0");
      EXPECT_EQ(e.date, data ? FileDate(songs[i]) : "-");
      EXPECT_EQ(e.attributes, data ? "00000020" : "00000000");
    }
  }
  // The progress of the play-time listing names each entry as listed.
  Lines progress;
  for (size_t i = 2; i <= songs.size(); ++i) {
    const std::string name = Shown(songs[i - 1]);
    progress.push_back("progress\t" + std::to_string(i * 100 / songs.size()) + "\t" + name +
                       "\tLirobox" + name + "\tplugin=1");
  }
  EXPECT_EQ(Starting(out, "progress\t"), progress);
  ExpectStaleUntouched(out);
}

TEST_P(Names, AddTakesEveryNameTheHostCanPass) {
  const std::vector<std::string> added = {Song("Ñandú.mp3"), Song("Ёлка.mp3"), Song("東京タワー.mp3")};
  Lines out = Host({"list", "put " + added[0] + "|" + added[1] + "|" + added[2]});
  // Every file counts as copied; a name the host could not pass names no
  // file and is left out.
  EXPECT_EQ(Starting(out, "put\t"),
            (Lines{"put\t0\t" + added[0], "put\t0\t" + added[1], "put\t0\t" + added[2]}));
  std::vector<std::string> expected = songs;
  for (const auto& a : added) {
    if (!ansiOnly || FitsCodePage(a)) expected.push_back(a);
  }
  ExpectChangedTo(out, expected);
}

TEST_P(Names, DeleteKeepsThePositionAndLosesNoName) {
  const std::string latin = songs[kLatin], cyrillic = songs[kCyrillic], plain = songs[kPlain];
  Lines out = Host({"list", "open " + Shown(plain), "delete " + Shown(latin) + "|" + Shown(cyrillic)});
  Lines deletes = Starting(out, "delete\t");
  ASSERT_EQ(deletes.size(), 2u) << lastOutput;
  EXPECT_EQ(deletes[0], "delete\t-1\t" + Shown(latin));
  // An entry that the name does not reach stays.
  std::vector<std::string> remaining;
  for (const auto& s : songs) {
    if ((s != latin && s != cyrillic) || !Reaches(s)) remaining.push_back(s);
  }
  ExpectChangedTo(out, remaining);
  // The played entry is still the current one.
  const int plainAt = static_cast<int>(std::find(remaining.begin(), remaining.end(), plain) - remaining.begin());
  EXPECT_EQ(LastPosition(), plainAt) << lastOutput;
}

TEST_P(Names, OpenPlaysTheNamedEntry) {
  std::vector<std::string> commands = {"list"};
  for (const auto& s : songs) commands.push_back("open " + Shown(s));
  Lines out = Host(commands);
  Lines execs, moves;
  for (size_t i = 0; i < songs.size(); ++i) {
    execs.push_back("exec\t0\topen\t\\" + Shown(songs[i]));
    // A name that reaches no entry moves nothing: the player ignores -1.
    moves.push_back("ipc 121 wparam=" + std::to_string(Reaches(songs[i]) ? static_cast<int>(i) : -1));
  }
  EXPECT_EQ(Starting(out, "exec\t"), execs);
  EXPECT_EQ(Starting(PlayerMessages(), "ipc 121 "), moves);
  EXPECT_EQ(Starting(PlayerMessages(), "command 40045").size(), songs.size());
}

TEST_P(Names, PropertiesHandTheEditorTheName) {
  std::vector<std::string> commands = {"list"};
  for (const auto& s : songs) commands.push_back("props " + Shown(s));
  Lines out = Host(commands);
  Lines expected;
  for (const auto& s : songs) expected.push_back("lirotag [\\" + Shown(s) + "]");
  // The editors run on their own: their lines come in any order.
  WaitForLine(toolsFolder + "journal.txt", expected.back());
  Lines got;
  ASSERT_TRUE(WaitUntil([&] { return (got = FileLines(toolsFolder + "journal.txt")).size() >= expected.size(); }));
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

TEST_P(Names, SaveCopiesThePlaylistInItsOwnForm) {
  SaveFolder folder;
  Lines out = Host({"list", "browse " + folder.Path(), "quote save"});
  EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t0\tquote save\t\\"}));
  const bool utf8 = mode != PlayerMode::Old;
  const std::string saved = folder.Path() + (utf8 ? "\\Lirobox.m3u8" : "\\Lirobox.m3u");
  const std::string other = folder.Path() + (utf8 ? "\\Lirobox.m3u" : "\\Lirobox.m3u8");
  EXPECT_EQ(ReadAll(saved), ReadAll(playlistFolder + (utf8 ? "winamp.m3u8" : "winamp.m3u")));
  EXPECT_EQ(PlaylistPaths(saved, utf8).size(), songs.size());
  EXPECT_FALSE(FileExists(other));
  ExpectStaleUntouched(out);
}

std::string CaseName(const ::testing::TestParamInfo<Names::ParamType>& info) {
  const char* modes[] = {"Program", "Profile", "Old"};
  return std::string(modes[static_cast<int>(std::get<0>(info.param))]) +
         (std::get<1>(info.param) == EntrySet::Unicode ? "_W" : "_Ansi");
}

INSTANTIATE_TEST_SUITE_P(
    PlayerModesAndEntrySets, Names,
    ::testing::Combine(::testing::Values(PlayerMode::Program, PlayerMode::Profile, PlayerMode::Old),
                       ::testing::Values(EntrySet::Unicode, EntrySet::Ansi)),
    CaseName);

}  // namespace
}  // namespace lirobox
