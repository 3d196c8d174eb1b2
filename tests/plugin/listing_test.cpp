// The listing and its workers behind FsFindFirst, FsFindNext and FsFindClose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/panel_fixture.h"

namespace lirobox {
namespace {

using namespace testing;

class PanelListing : public PanelTest {};

// ---- Listing ----

TEST_F(PanelListing, ModeZeroListsNamesInOrderWithZeroFields) {
  Entries() = {"C:\\Music\\a.mp3", "C:\\Music\\b.mp3", "C:\\missing.mp3"};
  platform.files["C:\\Music\\a.mp3"] = Facts(0x20, 99);
  auto listed = List();
  EXPECT_EQ(Names(listed), Entries());
  for (const auto& r : listed) {
    EXPECT_EQ(r.Attributes, 0u);
    EXPECT_EQ(r.SizeLow, 0u);
    EXPECT_EQ(r.LastWriteTime, 0u);
    EXPECT_FALSE(r.FromFile);
  }
  // The start asks for a fresh file; the first entry asks for the length and
  // whether the player plays (a stopped player is not asked for its entry).
  EXPECT_EQ(PlayerJournal(), (Journal{"120", "124", "104"}));
  EXPECT_FALSE(PlaylistHeldOpen());
  // The progress of a play-time listing counts against the length asked.
  Settings().DisplayMode = 2;
  List();
  ASSERT_EQ(platform.progress.size(), 2u);
  EXPECT_EQ(platform.progress[0].percent, 67);
  EXPECT_EQ(platform.progress[1].percent, 100);
}

TEST_F(PanelListing, ModeOneTakesTheFileDataAndZeroesMissingFiles) {
  Settings().DisplayMode = 1;
  Entries() = {"C:\\a.mp3", "C:\\gone.mp3"};
  FindRecord& a = platform.files["C:\\a.mp3"];
  a = Facts(0x21, 2);
  a.CreationTime = 11;
  a.LastAccessTime = 12;
  a.LastWriteTime = 13;
  a.SizeHigh = 1;
  a.Reserved0 = 5;
  a.AlternateName = "A~1.MP3";
  a.FileName = "a.mp3";
  auto listed = List();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].FileName, "C:\\a.mp3");  // the full path, not Windows' name
  EXPECT_EQ(listed[0].Attributes, 0x21u);
  EXPECT_EQ(listed[0].CreationTime, 11u);
  EXPECT_EQ(listed[0].LastWriteTime, 13u);
  EXPECT_EQ(listed[0].SizeHigh, 1u);
  EXPECT_EQ(listed[0].SizeLow, 2u);
  EXPECT_EQ(listed[0].AlternateName, "A~1.MP3");
  EXPECT_TRUE(listed[0].FromFile);
  EXPECT_EQ(listed[1].FileName, "C:\\gone.mp3");
  EXPECT_EQ(listed[1].Attributes, 0u);
  EXPECT_EQ(listed[1].LastWriteTime, 0u);
  EXPECT_EQ(listed[1].SizeLow, 0u);
}

TEST_F(PanelListing, OtherDisplayModesListAsModeZero) {
  Entries() = {"C:\\a.mp3"};
  platform.files["C:\\a.mp3"] = Facts(0x20, 5);
  for (int mode : {3, 7, 255}) {
    SCOPED_TRACE(mode);
    Settings().DisplayMode = static_cast<uint8_t>(mode);
    auto listed = List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].FileName, "C:\\a.mp3");
    EXPECT_EQ(listed[0].Attributes, 0u);
    EXPECT_EQ(listed[0].SizeLow, 0u);
  }
}

TEST_F(PanelListing, ModeTwoShowsPlayTimesAndReportsProgress) {
  Settings().DisplayMode = 2;
  std::string a = MakeFile("a.mp3", testing::XingMp3(9605));   // 250.91 s
  std::string b = MakeFile("b.mp3", testing::CbrMp3(48000));   // 3.0 s
  std::string c = MakeFile("c.txt", std::string(5000, 'z'));   // no MPEG audio
  Entries() = {a, b, c, "C:\\missing.mp3"};
  for (const auto& p : {a, b, c}) platform.files[p] = Facts(0x20, 1);
  auto listed = List();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].SizeLow, 250u);
  EXPECT_EQ(listed[1].SizeLow, 3u);
  EXPECT_EQ(listed[2].SizeLow, 0u);
  EXPECT_EQ(listed[3].SizeLow, 0u);
  for (const auto& r : listed) EXPECT_EQ(r.SizeHigh, 0u);
  EXPECT_EQ(listed[0].Attributes, 0x20u);
  // No report for the first entry; 50, 75, 100 for the others.
  ASSERT_EQ(platform.progress.size(), 3u);
  EXPECT_EQ(platform.progress[0].percent, 50);
  EXPECT_EQ(platform.progress[1].percent, 75);
  EXPECT_EQ(platform.progress[2].percent, 100);
  EXPECT_EQ(platform.progress[0].plugin, 7);
  EXPECT_EQ(platform.progress[0].source, b);
  EXPECT_EQ(platform.progress[0].target, "Lirobox" + b);
  // One analysis per file, kept for the columns and the next listing.
  EXPECT_EQ(plugin->Columns.Cache().Analyses(), 4);
}

TEST_F(PanelListing, CancelTurnsTheRestIntoModeOneForThisListingOnly) {
  Settings().DisplayMode = 2;
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(MakeFile("t" + std::to_string(i) + ".mp3", testing::CbrMp3(64000)));  // 4 s
    platform.files[paths.back()] = Facts(0, 64000);
  }
  Entries() = paths;
  platform.cancelAtReport = 2;  // the report of the third entry
  auto listed = List();
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0].SizeLow, 4u);
  EXPECT_EQ(listed[1].SizeLow, 4u);
  EXPECT_EQ(listed[2].SizeLow, 4u);      // still its play time
  EXPECT_EQ(listed[3].SizeLow, 64000u);  // file sizes from here on
  EXPECT_EQ(listed[4].SizeLow, 64000u);
  EXPECT_EQ(platform.progress.size(), 2u);  // no reports after the cancel

  platform.cancelAtReport = 0;
  listed = List();  // the settings are read again: mode 2
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[4].SizeLow, 4u);
}

TEST_F(PanelListing, ProgressIsZeroWhenThePlayerGivesNoLength) {
  Settings().DisplayMode = 2;
  Entries() = {"C:\\a.mp3", "C:\\b.mp3"};
  List();  // writes winamp.m3u
  platform.player.running = false;
  platform.player.startable = false;  // every message now answers -1
  platform.progress.clear();
  FindRecord r;
  ASSERT_TRUE(plugin->FsFindFirst("\\", r));
  ASSERT_TRUE(plugin->FsFindNext(r));
  plugin->FsFindClose();
  ASSERT_EQ(platform.progress.size(), 1u);
  EXPECT_EQ(platform.progress[0].percent, 0);
}

TEST_F(PanelListing, ProgressStopsAtOneHundred) {
  Settings().DisplayMode = 2;
  Entries() = {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"};
  platform.player.Write();
  Entries().pop_back();  // the player now reports 2 entries, the file holds 3
  FindRecord r;
  ASSERT_TRUE(plugin->FsFindFirst("\\", r));
  while (plugin->FsFindNext(r)) {
  }
  plugin->FsFindClose();
  ASSERT_EQ(platform.progress.size(), 2u);
  EXPECT_EQ(platform.progress[0].percent, 100);
  EXPECT_EQ(platform.progress[1].percent, 100);
}

TEST_F(PanelListing, EmptyPlaylistFails) {
  Entries() = {};
  EXPECT_TRUE(List().empty());
  EXPECT_FALSE(PlaylistHeldOpen());
}

TEST_F(PanelListing, SettingsMissingShowTheBoxAndStartSettingsEveryTime) {
  Settings() = TSettings{};  // no WinampFolder
  Settings().WinampExe = "winamp.exe";
  plugin->FsInit(7);
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(List().empty());
  const std::string box = "Lirobox|Main ini file not found or have incorrect Winamp path.";
  EXPECT_EQ(platform.boxes, (std::vector<std::string>{box, box}));
  const std::string start = "C:\\tc\\plugins\\settings.exe|";
  EXPECT_EQ(platform.starts, (std::vector<std::string>{start, start}));
  // No player named plain "winamp.exe" is started from the current folder.
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_TRUE(platform.playerExes.empty());
}

TEST_F(PanelListing, SubPathFailsAndLeavesThePlaylistClosed) {
  Entries() = {"C:\\a.mp3"};
  platform.player.Write();
  FindRecord r;
  EXPECT_FALSE(plugin->FsFindFirst("\\Music", r));
  EXPECT_FALSE(plugin->FsFindNext(r));
  EXPECT_EQ(plugin->FsFindClose(), 0);
  EXPECT_FALSE(PlaylistHeldOpen());
  // The folder listed was \Music: the entry commands do nothing.
  PlayerJournal().clear();
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\a.mp3", "open"), FS_EXEC_OK);
  EXPECT_TRUE(PlayerJournal().empty());
}

TEST_F(PanelListing, MissingPlaylistFileFailsWithoutABox) {
  platform.player.writes = false;
  Entries() = {"C:\\a.mp3"};
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(PanelListing, SettingsAreReadAgainAtEveryListing) {
  Entries() = {"C:\\a.mp3"};
  platform.files["C:\\a.mp3"] = Facts(0, 42);
  EXPECT_EQ(List().at(0).SizeLow, 0u);
  Settings().DisplayMode = 1;
  EXPECT_EQ(List().at(0).SizeLow, 42u);
}

TEST_F(PanelListing, PlaylistFilesOfOddShapes) {
  const std::string long300 = "C:\\" + std::string(297, 'x');
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> names;
  } const cases[] = {
      {"InfoLines", "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nC:\\a.mp3\r\nC:\\b.mp3\r\n",
       {"C:\\a.mp3", "C:\\b.mp3"}},
      {"LfOnly", "#EXTM3U\nC:\\a.mp3\nC:\\b.mp3", {"C:\\a.mp3", "C:\\b.mp3"}},
      {"LongLineCut", "#EXTM3U\r\n" + long300 + "\r\nC:\\b.mp3\r\n",
       {long300.substr(0, 255), "C:\\b.mp3"}},
      // Carriage returns alone end no line: all of it is the header line.
      {"CrOnly", "#EXTM3U\rC:\\a.mp3\rC:\\b.mp3\r", {}},
      {"CtrlZEndsTheFile", "#EXTM3U\r\nC:\\a.mp3\r\n\x1A" "C:\\b.mp3\r\n", {"C:\\a.mp3"}},
      // Blank lines and a trailing information line name no file.
      {"BlankLinesSkipped", "#EXTM3U\r\n\r\nC:\\a.mp3\r\n\r\n\r\nC:\\b.mp3\r\n#EXTINF:1,x\r\n",
       {"C:\\a.mp3", "C:\\b.mp3"}},
      {"HeaderOnly", "#EXTM3U\r\n", {}},
      {"Empty", "", {}},
      {"LowerCaseInfoIsAPath", "#EXTM3U\n#extinf:1,x\nC:\\a.mp3\n", {"#extinf:1,x", "C:\\a.mp3"}},
      {"Garbage", std::string("\x00\xff\xfe\x01garbage\n\x80\x01\x02\n", 16),
       {"\xE2\x82\xAC\x01\x02"}},  // the euro sign of code page 1252, in UTF-8
      // The host sees a name up to its first zero byte; nothing is left of this one.
      {"ZeroBytes", std::string("#EXTM3U\n\x00zz\nC:\\a\x00.mp3\n", 22), {"C:\\a"}},
  };
  platform.player.writes = false;  // the test writes the file itself
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(platform.player.playlistFile, c.file);
    EXPECT_EQ(Names(List()), c.names);
    EXPECT_FALSE(PlaylistHeldOpen());
  }
}

TEST_F(PanelListing, ThePlaylistIsReadWhereThePlayerKeepsIt) {
  // The player answers the folder questions or not; an old winamp.m3u in
  // the program folder is read only when it answers none.
  std::filesystem::create_directory(dir.Path() / "profile");
  const std::string profile = dir.File("profile") + "/";
  WriteAll(dir.File("winamp.m3u"), "#EXTM3U\r\nC:\\old.mp3\r\n");
  struct Case {
    const char* name;
    bool w, a, ini;
    std::vector<int32_t> asked;
    bool fromProfile;
  } const cases[] = {
      {"Unicode", true, true, true, {IPC_GETM3UDIRECTORYW}, true},
      {"AnsiOnly", false, true, true, {IPC_GETM3UDIRECTORYW, IPC_GETM3UDIRECTORY}, true},
      {"SettingsFolderOnly", false, false, true,
       {IPC_GETM3UDIRECTORYW, IPC_GETM3UDIRECTORY, IPC_GETINIDIRECTORY}, true},
      {"OldPlayerProgramFolder", false, false, false,
       {IPC_GETM3UDIRECTORYW, IPC_GETM3UDIRECTORY, IPC_GETINIDIRECTORY}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlayer& p = platform.player;
    p.m3uFolderW = c.w ? Utf8ToWide(profile) : u"";
    p.m3uFolder = c.a ? profile : "";
    p.iniFolder = c.ini ? profile : "";
    p.playlistFile = c.fromProfile ? profile + "winamp.m3u" : dir.File("winamp.m3u");
    p.writes = c.fromProfile;
    Entries() = {"C:\\new.mp3"};
    p.asked.clear();
    EXPECT_EQ(Names(List()), (std::vector<std::string>{c.fromProfile ? "C:\\new.mp3" : "C:\\old.mp3"}));
    ASSERT_GE(p.asked.size(), c.asked.size());
    EXPECT_EQ(std::vector<int32_t>(p.asked.begin(), p.asked.begin() + c.asked.size()), c.asked);
    // The program folder is what the player link was asked with.
    EXPECT_EQ(platform.playerExes.back(), Settings().WinampExe);
  }
}

TEST_F(PanelListing, AnyNameIsListedFromTheUtf8Playlist) {
  platform.player.writesUtf8 = true;
  Entries() = {kLatin, kCyrillic, kJapanese};
  EXPECT_EQ(Names(List()), Entries());
  // A player that writes only winamp.m3u: names outside the code page come as '?'.
  platform.player.writesUtf8 = false;
  std::filesystem::remove(dir.File("winamp.m3u8"));
  const auto names = Names(List());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], kLatin);
  EXPECT_EQ(names[1], "C:\\??????\\?.mp3");
  EXPECT_EQ(names[2], "C:\\??\\?.mp3");
}

TEST_F(PanelListing, AnyNameInEveryDisplayMode) {
  platform.player.writesUtf8 = true;
  const std::string cyrillic = MakeFile("\xD0\xB0.mp3", testing::CbrMp3(48000));  // 3.0 s
  const std::string japanese = MakeFile("\xE6\x9B\xB2.mp3", testing::CbrMp3(64000));  // 4 s
  Entries() = {cyrillic, japanese};
  platform.files[cyrillic] = Facts(0x20, 48000);
  platform.files[japanese] = Facts(0x20, 64000);
  struct Case {
    uint8_t mode;
    uint32_t sizes[2];
  } const cases[] = {{0, {0, 0}}, {1, {48000, 64000}}, {2, {3, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Settings().DisplayMode = c.mode;
    const auto listed = List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(Names(listed), Entries());
    EXPECT_EQ(listed[0].SizeLow, c.sizes[0]);
    EXPECT_EQ(listed[1].SizeLow, c.sizes[1]);
  }
  EXPECT_EQ(platform.progress.back().source, japanese);
}

// ---- Listing workers ----

TEST_F(PanelListing, WorkersListTheSameEntriesInTheSameOrder) {
  const auto paths = Mp3Playlist();
  const int files = static_cast<int>(paths.size()) + 1;  // the missing one too
  for (uint8_t mode : {1, 2}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Settings().DisplayMode = mode;
    Restart(0);
    plugin->ForgetAnalyses();
    const auto alone = Shown(List());
    ASSERT_EQ(alone.size(), Entries().size());
    for (int workers : {1, 4}) {
      SCOPED_TRACE(workers);
      Restart(workers);
      plugin->ForgetAnalyses();
      const int before = plugin->Columns.Cache().Analyses();
      platform.findDataCalls = 0;
      EXPECT_EQ(Shown(List()), alone);
      // Each entry's file data is read once; each file analysed once, by
      // whichever thread came first.
      EXPECT_EQ(platform.findDataCalls.load(), static_cast<int>(Entries().size()));
      EXPECT_EQ(plugin->Columns.Cache().Analyses() - before, mode == 2 ? files : 0);
    }
  }
  const auto listed = List();  // mode 2
  EXPECT_EQ(listed[0].SizeLow, 1u);
  EXPECT_EQ(listed[49].SizeLow, 50u);
  EXPECT_EQ(listed[600].SizeLow, listed[3].SizeLow);
  EXPECT_EQ(listed[601].SizeLow, 0u);  // missing
  // The Position column knows every entry, the first position of a path twice.
  for (const auto& [path, position] : {std::pair{paths[3], 4}, std::pair{Entries().back(), 602}}) {
    int32_t value = 0;
    EXPECT_EQ(plugin->FsContentGetValue("\\" + path, kFieldPosition, TextUnits::Ansi, &value,
                                       sizeof value, 0),
              ft_numeric_32);
    EXPECT_EQ(value, position);
  }
}

TEST_F(PanelListing, ModeTwoListedAgainAnalysesOnlyChangedFiles) {
  Settings().DisplayMode = 2;
  const auto paths = Mp3Playlist();
  const auto first = Shown(List());
  const int analysed = plugin->Columns.Cache().Analyses();
  EXPECT_EQ(analysed, static_cast<int>(paths.size()) + 1);
  EXPECT_EQ(Shown(List()), first);
  EXPECT_EQ(plugin->Columns.Cache().Analyses(), analysed);

  // A file rewritten (another write time, the same size) and one grown.
  WriteAll(paths[10], testing::XingMp3(39 * 20));  // 20 s
  platform.files[paths[10]].LastWriteTime = 7777;
  WriteAll(paths[11], testing::XingMp3(39 * 30) + "more");  // 30 s
  platform.files[paths[11]].SizeLow += 4;
  const auto listed = List();
  EXPECT_EQ(plugin->Columns.Cache().Analyses(), analysed + 2);
  EXPECT_EQ(listed[10].SizeLow, 20u);
  EXPECT_EQ(listed[11].SizeLow, 30u);
  EXPECT_EQ(listed[12].SizeLow, 13u);
}

TEST_F(PanelListing, CancelStopsTheWorkersAnalysing) {
  Settings().DisplayMode = 2;
  const auto paths = Mp3Playlist(1000);
  Restart(4);
  platform.cancelAtReport = 50;  // the report of entry 50
  const auto listed = List();
  ASSERT_EQ(listed.size(), Entries().size());
  EXPECT_EQ(listed[50].SizeLow, 1u);  // still its play time
  for (std::size_t i = 51; i < paths.size(); ++i) ASSERT_EQ(listed[i].SizeLow, 1000 + i) << i;
  EXPECT_EQ(platform.progress.size(), 50u);
  // At most what the workers had taken before the cancel was analysed.
  EXPECT_LE(plugin->Columns.Cache().Analyses(), 51 + static_cast<int>(Listing::kWindow) + 4);
  ExpectNothingRunning();
}

TEST_F(PanelListing, CloseNewListingOrEndMidwayLeavesNoWorkerRunning) {
  Settings().DisplayMode = 2;
  Mp3Playlist(2000);
  platform.player.Write();
  platform.findDataTime = std::chrono::microseconds(100);
  Restart(4);
  FindRecord r;
  // Closed after a few entries.
  ASSERT_TRUE(plugin->FsFindFirst("\\", r));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(plugin->FsFindNext(r));
  plugin->FsFindClose();
  ExpectNothingRunning();
  EXPECT_LE(platform.findDataCalls.load(), 11 + static_cast<int>(Listing::kWindow) + 4);
  EXPECT_FALSE(plugin->FsFindNext(r));

  // A new listing without a close: the first one's workers end, the new
  // one starts from the top.
  ASSERT_TRUE(plugin->FsFindFirst("\\", r));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(plugin->FsFindNext(r));
  std::vector<FindRecord> again(1);
  ASSERT_TRUE(plugin->FsFindFirst("\\", again[0]));
  for (FindRecord next; plugin->FsFindNext(next);) again.push_back(next);
  EXPECT_EQ(Names(again), Entries());
  plugin->FsFindClose();
  ExpectNothingRunning();

  // A plugin dropped during a listing.
  {
    Plugin other{platform, 4};
    other.FsInit(7);
    ASSERT_TRUE(other.FsFindFirst("\\", r));
  }
  ExpectNothingRunning();
}

}  // namespace
}  // namespace lirobox
