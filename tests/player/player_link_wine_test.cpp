// The real player link against the stand-in winamp.exe, under Wine: the
// messages arrive in order with their arguments, the start when the player
// is not running waits for its window, "/ADD" quotes its paths and is
// waited for, and the playlist file says what the player holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "player/player_link.h"
#include "player/playlist.h"
#include "tests/support/stand_ins_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::BuiltFile;
using testing::CloseAllPlayers;
using testing::FileLines;
using testing::Lines;
using testing::PlayerWindow;
using testing::ReadAll;
using testing::RunAndWait;
using testing::CopyStandInPlayer;
using testing::TempDir;
using testing::WriteAll;

class PlayerLinkWine : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseAllPlayers();
    ASSERT_EQ(PlayerWindow(), nullptr) << "a player from elsewhere is running";
    exe_ = CopyStandInPlayer(dir_.File(""), LIROBOX_WINAMP_EXE);
    ASSERT_FALSE(exe_.empty());
    folder_ = dir_.File("Win amp\\");
    journal_ = folder_ + "journal.txt";
    playlistFile_ = folder_ + "winamp.m3u";
  }
  void TearDown() override { CloseAllPlayers(); }

  TempDir dir_;
  std::string exe_, folder_, journal_, playlistFile_;
};

TEST_F(PlayerLinkWine, DrivesThePlayerInOrder) {
  WriteAll(playlistFile_,
           "#EXTM3U\r\n#EXTINF:61,First One\r\nC:\\m\\one.mp3\r\nC:\\m\\two.mp3\r\nC:\\m\\three.mp3\r\n");
  // The player makes its window only after a while: the link must wait.
  WriteAll(folder_ + "startdelay.txt", "700");
  std::filesystem::create_directory(dir_.Path() / "work dir");
  const std::string m3u = dir_.File("work dir\\temp.m3u");
  WriteAll(m3u, "#EXTM3U\r\nC:\\new\\four.mp3\r\n#EXTINF:12,Five\r\nC:\\new\\five.mp3\r\n");

  auto link = MakeWinampLink(exe_);
  EXPECT_FALSE(link->PlayerWindowFound());
  struct Step {
    const char* name;
    int32_t (*call)(PlayerLink&, const std::string&);
    int32_t result;  // -2: not looked at
  };
  const Step steps[] = {
      {"WritePlaylistStartsThePlayer", [](PlayerLink& l, const std::string&) { return l.WritePlaylist(); }, 0},
      {"GetListLength", [](PlayerLink& l, const std::string&) { return l.GetListLength(); }, 3},
      {"SetPlaylistPos", [](PlayerLink& l, const std::string&) { l.SetPlaylistPos(2); return -2; }, -2},
      {"WritePlaylistGivesThePosition", [](PlayerLink& l, const std::string&) { return l.WritePlaylist(); }, 2},
      {"AddToPlaylist", [](PlayerLink& l, const std::string& f) { l.AddToPlaylist(f); return -2; }, -2},
      // No wait here: AddToPlaylist returned after the player took the file.
      {"LengthAfterAdd", [](PlayerLink& l, const std::string&) { return l.GetListLength(); }, 5},
      {"Stop", [](PlayerLink& l, const std::string&) { l.Stop(); return -2; }, -2},
      {"Play", [](PlayerLink& l, const std::string&) { l.Play(); return -2; }, -2},
      {"SetPlaylistPosOutOfRange", [](PlayerLink& l, const std::string&) { l.SetPlaylistPos(-1); return -2; }, -2},
      {"PositionKept", [](PlayerLink& l, const std::string&) { return l.WritePlaylist(); }, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    int32_t r = s.call(*link, m3u);
    if (s.result != -2) {
      EXPECT_EQ(r, s.result);
    }
  }
  EXPECT_TRUE(link->PlayerWindowFound());
  EXPECT_EQ(ReadAll(playlistFile_),
            "#EXTM3U\r\n"
            "#EXTINF:61,First One\r\nC:\\m\\one.mp3\r\n"
            "#EXTINF:-1,two\r\nC:\\m\\two.mp3\r\n"
            "#EXTINF:-1,three\r\nC:\\m\\three.mp3\r\n"
            "#EXTINF:-1,four\r\nC:\\new\\four.mp3\r\n"
            "#EXTINF:12,Five\r\nC:\\new\\five.mp3\r\n");

  link->ClearPlaylist();
  EXPECT_EQ(link->GetListLength(), 0);
  EXPECT_EQ(link->WritePlaylist(), 0) << "an empty playlist reports position 0";
  EXPECT_EQ(ReadAll(playlistFile_), "#EXTM3U\r\n");

  const Lines expected = {
      "cmdline \"" + exe_ + "\"",
      "show 5",  // SW_SHOW for the plain start
      "ipc 120 -> 0",
      "ipc 124 -> 3",
      "ipc 121 wparam=2",
      "ipc 120 -> 2",
      "cmdline \"" + exe_ + "\" /ADD \"" + m3u + "\"",
      "show 1",  // SW_SHOWNORMAL for /ADD
      "copydata /ADD " + m3u,
      "ipc 124 -> 5",
      "command 40047",
      "command 40045",
      "ipc 121 wparam=-1",
      "ipc 120 -> 2",
      "ipc 101",
      "ipc 124 -> 0",
      "ipc 120 -> 0",
  };
  EXPECT_EQ(FileLines(journal_), expected);
}

TEST_F(PlayerLinkWine, AddWhenNotRunningBecomesThePlayer) {
  WriteAll(playlistFile_, "#EXTM3U\r\nC:\\m\\one.mp3\r\n");
  const std::string m3u = dir_.File("temp.m3u");
  WriteAll(m3u, "#EXTM3U\r\nC:\\new\\two.mp3\r\n");
  // The /ADD process becomes the player and does not end: the link waits no
  // longer than its bound and goes on.
  auto link = MakeWinampLink(exe_, {10000, 300});
  link->AddToPlaylist(m3u);
  // On a loaded machine the /ADD process may start after the plain one the
  // link starts when no window came in time; it then hands its file to
  // that one. Either way the file arrives, at once or a little later.
  int length = link->GetListLength();
  for (int i = 0; i < 50 && length != 2; ++i) {
    Sleep(200);
    length = link->GetListLength();
  }
  EXPECT_EQ(length, 2);
  Lines journal = FileLines(journal_);
  ASSERT_GE(journal.size(), 3u);
  // The two processes' lines may interleave.
  EXPECT_NE(std::find(journal.begin(), journal.end(),
                      "cmdline \"" + exe_ + "\" /ADD \"" + m3u + "\""),
            journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "show 1"), journal.end());
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "ipc 124 -> 2"), 1);
}

TEST_F(PlayerLinkWine, NoPlayerProgramGivesMinusOne) {
  auto link = MakeWinampLink(dir_.File("missing\\winamp.exe"), {2000, 2000});
  const std::string m3u = dir_.File("temp.m3u");
  WriteAll(m3u, "#EXTM3U\r\nC:\\a.mp3\r\n");
  EXPECT_EQ(link->WritePlaylist(), -1);
  EXPECT_EQ(link->GetListLength(), -1);
  link->AddToPlaylist(m3u);
  link->Stop();
  EXPECT_FALSE(link->PlayerWindowFound());
  EXPECT_EQ(ReadAll(m3u), "#EXTM3U\r\nC:\\a.mp3\r\n");
}

TEST_F(PlayerLinkWine, PlayerThatEndsWithoutWindowGivesMinusOne) {
  // A program that ends at once: the link stops waiting when it has ended.
  const std::string stub = dir_.File("Win amp\\quick.exe");
  ASSERT_TRUE(CopyFileA(BuiltFile(LIROBOX_FAKE_SETTINGS_EXE).c_str(), stub.c_str(), FALSE));
  auto link = MakeWinampLink(stub);
  EXPECT_EQ(link->WritePlaylist(), -1);
  EXPECT_EQ(FileLines(journal_), Lines{"settings [\"" + stub + "\"]"});
}

TEST_F(PlayerLinkWine, ForwardedAddWithUnquotedPath) {
  WriteAll(playlistFile_, "#EXTM3U\r\n");
  const std::string m3u = dir_.File("temp.m3u");  // no blank in this one
  WriteAll(m3u, "#EXTM3U\r\nC:\\new\\a.mp3\r\n");
  auto link = MakeWinampLink(exe_);
  EXPECT_EQ(link->GetListLength(), 0);
  ASSERT_GE(RunAndWait(exe_, "winamp.exe /add " + m3u + "  "), 0);
  EXPECT_EQ(link->GetListLength(), 1);
  ASSERT_GE(RunAndWait(exe_, "winamp.exe"), 0);  // a plain second start just ends
  EXPECT_EQ(link->GetListLength(), 1);
  const Lines expected = {
      "cmdline \"" + exe_ + "\"", "show 5", "ipc 124 -> 0",
      "cmdline winamp.exe /add " + m3u + "  ", "show default", "copydata /ADD " + m3u,
      "ipc 124 -> 1",
      "cmdline winamp.exe", "show default",
      "ipc 124 -> 1",
  };
  EXPECT_EQ(FileLines(journal_), expected);
}

// The player's playlist folder and its files in each mode of the stand-in,
// with Latin-1, Cyrillic and Japanese names: only winamp.m3u8 holds them
// all, winamp.m3u has '?' for what code page 1252 lacks.
TEST_F(PlayerLinkWine, PlaylistFolderAndFilesInEachMode) {
  const std::string latin = "C:\\M\xC3\xBCsik\\Caf\xC3\xA9.mp3";
  const std::string cyrillic = "C:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0.mp3";
  const std::string japanese = "C:\\\xE9\x9F\xB3\xE6\xA5\xBD.mp3";
  const std::string latinAnsi = "C:\\M\xFCsik\\Caf\xE9.mp3";
  const std::string profile = dir_.File("Profile \xD0\x9F\xE6\x97\xA5\\");  // "Profile П日"
  struct Case {
    const char* name;
    std::string mode;      // mode.txt; empty: none
    std::string folder;    // the playlist folder the link should find
    std::string answered;  // the journal's answer to 338; empty: unknown
    bool utf8;             // winamp.m3u8 is written and read
  };
  const Case cases[] = {
      {"Profile", "profile " + profile, profile, profile.substr(0, profile.size() - 1), true},
      {"Program", "", folder_, folder_.substr(0, folder_.size() - 1), true},
      {"Old", "old", folder_, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAllPlayers();
    DeleteFileAt(journal_);
    DeleteFileAt(folder_ + "winamp.m3u8");
    DeleteFileAt(folder_ + "mode.txt");
    if (!c.mode.empty()) WriteAll(folder_ + "mode.txt", c.mode + "\r\n");
    // An old playlist in the program folder, which the profile player no
    // longer reads or writes.
    const std::string stale = "#EXTM3U\r\nC:\\stale.mp3\r\n";
    WriteAll(playlistFile_, c.folder == folder_ ? "#EXTM3U\r\n" + latinAnsi + "\r\n" : stale);
    if (c.folder != folder_) {
      std::filesystem::create_directories(std::filesystem::path(std::u8string(
          reinterpret_cast<const char8_t*>(c.folder.data()), c.folder.size())));
      WriteAll(c.folder + "winamp.m3u8", "#EXTM3U\r\n" + latin + "\r\n");
    }
    // "/ADD" goes through the ANSI command line: the file's own name is ASCII.
    const std::string added = dir_.File("work dir\\temp.m3u8");
    std::filesystem::create_directories(dir_.Path() / "work dir");
    WriteAll(added, "\xEF\xBB\xBF#EXTM3U\r\n" + cyrillic + "\r\n#EXTINF:3,\xE6\x97\xA5\r\n" + japanese + "\r\n");

    auto link = MakeWinampLink(exe_);
    EXPECT_EQ(link->PlaylistFolder(folder_), folder_) << "no player runs: the program folder";
    EXPECT_EQ(link->GetListLength(), 1);  // starts the player
    EXPECT_EQ(link->PlaylistFolder(folder_), c.folder);
    link->AddToPlaylist(added);
    EXPECT_EQ(link->WritePlaylist(), 0);

    const PlayerPlaylist file = PlayerPlaylistFile(c.folder);
    EXPECT_EQ(file.utf8, c.utf8);
    PlaylistSnapshot read;
    ASSERT_TRUE(read.Load(file.path, file.TextForm()));
    std::vector<std::string> paths;
    for (const auto& e : read.Entries()) paths.push_back(e.path);
    const std::vector<std::string> all = {latin, cyrillic, japanese};
    const std::vector<std::string> asAnsi = {latin, "C:\\??????.mp3", "C:\\??.mp3"};
    ASSERT_EQ(paths, c.utf8 ? all : asAnsi);
    EXPECT_EQ(read.Entry(2).info, c.utf8 ? "#EXTINF:3,\xE6\x97\xA5" : "#EXTINF:3,?");
    EXPECT_EQ(ReadAll(c.folder + "winamp.m3u"),
              "#EXTM3U\r\n#EXTINF:-1,Caf\xE9\r\n" + latinAnsi +
                  "\r\n#EXTINF:-1,??????\r\nC:\\??????.mp3\r\n#EXTINF:3,?\r\nC:\\??.mp3\r\n");
    if (c.folder != folder_) {
      EXPECT_EQ(ReadAll(playlistFile_), stale);
    }
    if (!c.utf8) {
      EXPECT_FALSE(FileExists(folder_ + "winamp.m3u8"));
    }

    const Lines journal = FileLines(journal_);
    for (const char* q : {"338", "337", "335"}) {
      const std::string unknown = std::string("ipc ") + q + " wparam=0 -> 0";
      const bool asked = std::find(journal.begin(), journal.end(), unknown) != journal.end();
      EXPECT_EQ(asked, c.answered.empty()) << q;
    }
    if (!c.answered.empty()) {
      EXPECT_NE(std::find(journal.begin(), journal.end(), "ipc 338 -> " + c.answered), journal.end());
    }
  }
}

TEST(JournalStubs, RecordTheirCommandLines) {
  TempDir dir;
  const std::string editor = dir.File("lirotag.exe");
  const std::string settings = dir.File("settings.exe");
  ASSERT_TRUE(CopyFileA(BuiltFile(LIROBOX_FAKE_LIROTAG_EXE).c_str(), editor.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(BuiltFile(LIROBOX_FAKE_SETTINGS_EXE).c_str(), settings.c_str(), FALSE));
  struct Start {
    const std::string* exe;
    std::string commandLine;
  };
  const Start starts[] = {
      {&editor, "\\C:\\Music\\Song One.mp3"},
      {&settings, ""},
      {&editor, "\\C:\\x.mp3"},
  };
  for (const auto& s : starts) {
    SCOPED_TRACE(s.commandLine);
    ASSERT_GE(RunAndWait(*s.exe, s.commandLine), 0);
  }
  Lines journal = FileLines(dir.File("journal.txt"));
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0], "lirotag [\\C:\\Music\\Song One.mp3]");
  // Wine hands a program started with an empty command line its own quoted
  // path instead.
  EXPECT_TRUE(journal[1] == "settings []" || journal[1] == "settings [\"" + settings + "\"]")
      << journal[1];
  EXPECT_EQ(journal[2], "lirotag [\\C:\\x.mp3]");
}

}  // namespace
}  // namespace lirobox
