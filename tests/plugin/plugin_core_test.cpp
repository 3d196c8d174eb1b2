// The plugin logic behind the exports, driven with the host's brackets
// against a fake player and a fake platform.
#include "plugin/plugin_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lirobox_version.h"
#include "base/codepage.h"
#include "plugin/wfx.h"
#include "tests/plugin/fakes.h"
#include "tests/plugin/mp3_bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::FakePlatform;
using testing::FakePlayer;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
using Journal = std::vector<std::string>;

// What Windows would report for a file.
FindRecord Facts(uint32_t attributes, uint32_t sizeLow) {
  FindRecord r;
  r.Attributes = attributes;
  r.SizeLow = sizeLow;
  return r;
}

// Names outside code page 1252: Cyrillic and Japanese, in UTF-8.
const std::string kCyrillic = "C:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\\\xD0\xB0.mp3";
const std::string kJapanese = "C:\\\xE9\x9F\xB3\xE6\xA5\xBD\\\xE6\x9B\xB2.mp3";
const std::string kLatin = "C:\\Caf\xC3\xA9\\\xC3\xBC.mp3";

class PluginCore : public ::testing::Test {
 protected:
  void SetUp() override {
    TSettings& s = platform.settings;
    s.Valid = true;
    s.WinampFolder = dir.File("");
    s.WinampExe = dir.File("winamp.exe");
    s.TempPlaylist = dir.File("temp.m3u");
    s.EditorPath = "C:\\tools\\lirotag.exe";
    s.SettingsPath = "settings";
    s.DisplayMode = 0;
    s.ExtFilter = "mp3";
    s.BlockDead = false;
    s.DisableMulti = true;
    platform.player.playlistFile = dir.File("winamp.m3u");
    plugin.FsInit(7);
  }

  TSettings& Settings() { return platform.settings; }
  std::vector<std::string>& Entries() { return platform.player.entries; }
  Journal& PlayerJournal() { return platform.player.journal; }

  // A listing with the host's brackets: the entries, or nothing when the
  // first call fails.
  std::vector<FindRecord> List(const std::string& path = "\\") {
    plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_LIST);
    std::vector<FindRecord> out;
    FindRecord r;
    if (plugin.FsFindFirst(path, r)) {
      out.push_back(r);
      while (plugin.FsFindNext(r)) out.push_back(r);
      plugin.FsFindClose();
    }
    plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_LIST);
    return out;
  }

  std::vector<std::string> Names(const std::vector<FindRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.FileName);
    return out;
  }

  void Put(const std::vector<std::string>& files, std::vector<int32_t>* results = nullptr) {
    plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_PUT_MULTI);
    for (const auto& f : files) {
      int32_t r = plugin.FsPutFile(f);
      if (results) results->push_back(r);
    }
    plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_PUT_MULTI);
  }

  void Delete(const std::vector<std::string>& names) {
    plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
    for (const auto& n : names) EXPECT_TRUE(plugin.FsDeleteFile("\\" + n));
    plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  }

  // A file that exists, with the given bytes.
  std::string MakeFile(const std::string& name, const std::string& bytes = "x") {
    std::string path = dir.File(name);
    WriteAll(path, bytes);
    return path;
  }

  // A playlist of n small MP3 files of 1 to 50 s (made-up file data: size
  // 1000 + i, write time i), the fourth listed again and a missing file at
  // the end. More entries than the workers' window.
  std::vector<std::string> Mp3Playlist(int n = 600) {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
      paths.push_back(MakeFile("w" + std::to_string(i) + ".mp3", testing::XingMp3(39 * (1 + i % 50))));
      FindRecord& facts = platform.files[paths.back()];
      facts = Facts(0x20, 1000 + i);
      facts.LastWriteTime = i;
    }
    Entries() = paths;
    Entries().push_back(paths[3]);
    Entries().push_back(dir.File("missing.mp3"));
    return paths;
  }

  // What the host sees of each entry.
  static std::vector<std::string> Shown(const std::vector<FindRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
      out.push_back(r.FileName + "|" + std::to_string(r.Attributes) + "|" +
                    std::to_string(r.LastWriteTime) + "|" + std::to_string(r.SizeHigh) + ":" +
                    std::to_string(r.SizeLow) + (r.FromFile ? "|file" : ""));
    }
    return out;
  }

  // Checks that no worker calls the platform any more.
  void ExpectNothingRunning() {
    const int calls = platform.findDataCalls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform.findDataCalls.load(), calls);
  }

  TempDir dir;
  FakePlatform platform;
  Plugin plugin{platform};
};

// ---- Listing ----

TEST_F(PluginCore, InitStoresNumberAndReadsSettings) {
  EXPECT_EQ(plugin.PluginNumber, 7);
  EXPECT_TRUE(plugin.Settings.Valid);
  EXPECT_TRUE(PlayerJournal().empty());
}

TEST_F(PluginCore, ModeZeroListsNamesInOrderWithZeroFields) {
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
  // The start asks for a fresh file; the first entry asks for the length.
  EXPECT_EQ(PlayerJournal(), (Journal{"120", "124"}));
  EXPECT_EQ(plugin.ListLength, 3);
  EXPECT_FALSE(plugin.PlaylistIn.IsOpen());
}

TEST_F(PluginCore, ModeOneTakesTheFileDataAndZeroesMissingFiles) {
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

TEST_F(PluginCore, OtherDisplayModesListAsModeZero) {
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

TEST_F(PluginCore, ModeTwoShowsPlayTimesAndReportsProgress) {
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
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), 4);
}

TEST_F(PluginCore, CancelTurnsTheRestIntoModeOneForThisListingOnly) {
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

TEST_F(PluginCore, ProgressIsZeroWhenThePlayerGivesNoLength) {
  Settings().DisplayMode = 2;
  Entries() = {"C:\\a.mp3", "C:\\b.mp3"};
  List();  // writes winamp.m3u
  platform.player.running = false;
  platform.player.startable = false;  // every message now answers -1
  platform.progress.clear();
  FindRecord r;
  ASSERT_TRUE(plugin.FsFindFirst("\\", r));
  EXPECT_EQ(plugin.ListLength, -1);
  ASSERT_TRUE(plugin.FsFindNext(r));
  plugin.FsFindClose();
  ASSERT_EQ(platform.progress.size(), 1u);
  EXPECT_EQ(platform.progress[0].percent, 0);
}

TEST_F(PluginCore, ProgressStopsAtOneHundred) {
  Settings().DisplayMode = 2;
  Entries() = {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"};
  platform.player.Write();
  Entries().pop_back();  // the player now reports 2 entries, the file holds 3
  FindRecord r;
  ASSERT_TRUE(plugin.FsFindFirst("\\", r));
  while (plugin.FsFindNext(r)) {
  }
  plugin.FsFindClose();
  ASSERT_EQ(platform.progress.size(), 2u);
  EXPECT_EQ(platform.progress[0].percent, 100);
  EXPECT_EQ(platform.progress[1].percent, 100);
}

TEST_F(PluginCore, EmptyPlaylistFails) {
  Entries() = {};
  EXPECT_TRUE(List().empty());
  EXPECT_FALSE(plugin.PlaylistIn.IsOpen());
}

TEST_F(PluginCore, SettingsMissingShowTheBoxAndStartSettingsEveryTime) {
  Settings() = TSettings{};  // no WinampFolder
  Settings().WinampExe = "winamp.exe";
  plugin.FsInit(7);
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

TEST_F(PluginCore, SubPathFailsAndLeavesThePlaylistClosed) {
  Entries() = {"C:\\a.mp3"};
  platform.player.Write();
  FindRecord r;
  EXPECT_FALSE(plugin.FsFindFirst("\\Music", r));
  EXPECT_EQ(plugin.CurrentPath, "\\Music");
  EXPECT_FALSE(plugin.FsFindNext(r));
  EXPECT_EQ(plugin.FsFindClose(), 0);
  EXPECT_FALSE(plugin.PlaylistIn.IsOpen());
}

TEST_F(PluginCore, MissingPlaylistFileFailsWithoutABox) {
  platform.player.writes = false;
  Entries() = {"C:\\a.mp3"};
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(PluginCore, SettingsAreReadAgainAtEveryListing) {
  Entries() = {"C:\\a.mp3"};
  platform.files["C:\\a.mp3"] = Facts(0, 42);
  EXPECT_EQ(List().at(0).SizeLow, 0u);
  Settings().DisplayMode = 1;
  EXPECT_EQ(List().at(0).SizeLow, 42u);
}

TEST_F(PluginCore, PlaylistFilesOfOddShapes) {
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
    EXPECT_FALSE(plugin.PlaylistIn.IsOpen());
  }
}

TEST_F(PluginCore, ThePlaylistIsReadWhereThePlayerKeepsIt) {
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

TEST_F(PluginCore, AnyNameIsListedFromTheUtf8Playlist) {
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

TEST_F(PluginCore, AnyNameInEveryDisplayMode) {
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

TEST_F(PluginCore, WorkersListTheSameEntriesInTheSameOrder) {
  const auto paths = Mp3Playlist();
  const int files = static_cast<int>(paths.size()) + 1;  // the missing one too
  for (uint8_t mode : {1, 2}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Settings().DisplayMode = mode;
    plugin.ListingWorkers = 0;
    plugin.ForgetAnalyses();
    const auto alone = Shown(List());
    ASSERT_EQ(alone.size(), Entries().size());
    for (int workers : {1, 4}) {
      SCOPED_TRACE(workers);
      plugin.ListingWorkers = workers;
      plugin.ForgetAnalyses();
      const int before = plugin.Columns.Cache().Analyses();
      platform.findDataCalls = 0;
      EXPECT_EQ(Shown(List()), alone);
      // Each entry's file data is read once; each file analysed once, by
      // whichever thread came first.
      EXPECT_EQ(platform.findDataCalls.load(), static_cast<int>(Entries().size()));
      EXPECT_EQ(plugin.Columns.Cache().Analyses() - before, mode == 2 ? files : 0);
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
    EXPECT_EQ(plugin.FsContentGetValue("\\" + path, kFieldPosition, TextUnits::Ansi, &value,
                                       sizeof value, 0),
              ft_numeric_32);
    EXPECT_EQ(value, position);
  }
}

TEST_F(PluginCore, ModeTwoListedAgainAnalysesOnlyChangedFiles) {
  Settings().DisplayMode = 2;
  const auto paths = Mp3Playlist();
  const auto first = Shown(List());
  const int analysed = plugin.Columns.Cache().Analyses();
  EXPECT_EQ(analysed, static_cast<int>(paths.size()) + 1);
  EXPECT_EQ(Shown(List()), first);
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), analysed);

  // A file rewritten (another write time, the same size) and one grown.
  WriteAll(paths[10], testing::XingMp3(39 * 20));  // 20 s
  platform.files[paths[10]].LastWriteTime = 7777;
  WriteAll(paths[11], testing::XingMp3(39 * 30) + "more");  // 30 s
  platform.files[paths[11]].SizeLow += 4;
  const auto listed = List();
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), analysed + 2);
  EXPECT_EQ(listed[10].SizeLow, 20u);
  EXPECT_EQ(listed[11].SizeLow, 30u);
  EXPECT_EQ(listed[12].SizeLow, 13u);
}

TEST_F(PluginCore, CancelStopsTheWorkersAnalysing) {
  Settings().DisplayMode = 2;
  const auto paths = Mp3Playlist(1000);
  plugin.ListingWorkers = 4;
  platform.cancelAtReport = 50;  // the report of entry 50
  const auto listed = List();
  ASSERT_EQ(listed.size(), Entries().size());
  EXPECT_EQ(listed[50].SizeLow, 1u);  // still its play time
  for (std::size_t i = 51; i < paths.size(); ++i) ASSERT_EQ(listed[i].SizeLow, 1000 + i) << i;
  EXPECT_EQ(platform.progress.size(), 50u);
  // At most what the workers had taken before the cancel was analysed.
  EXPECT_LE(plugin.Columns.Cache().Analyses(), 51 + static_cast<int>(Plugin::kListingWindow) + 4);
  ExpectNothingRunning();
}

TEST_F(PluginCore, CloseNewListingOrEndMidwayLeavesNoWorkerRunning) {
  Settings().DisplayMode = 2;
  Mp3Playlist(2000);
  platform.player.Write();
  platform.findDataTime = std::chrono::microseconds(100);
  plugin.ListingWorkers = 4;
  FindRecord r;
  // Closed after a few entries.
  ASSERT_TRUE(plugin.FsFindFirst("\\", r));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(plugin.FsFindNext(r));
  plugin.FsFindClose();
  ExpectNothingRunning();
  EXPECT_LE(platform.findDataCalls.load(), 11 + static_cast<int>(Plugin::kListingWindow) + 4);
  EXPECT_FALSE(plugin.FsFindNext(r));

  // A new listing without a close: the first one's workers end, the new
  // one starts from the top.
  ASSERT_TRUE(plugin.FsFindFirst("\\", r));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(plugin.FsFindNext(r));
  std::vector<FindRecord> again(1);
  ASSERT_TRUE(plugin.FsFindFirst("\\", again[0]));
  for (FindRecord next; plugin.FsFindNext(next);) again.push_back(next);
  EXPECT_EQ(Names(again), Entries());
  plugin.FsFindClose();
  ExpectNothingRunning();

  // A plugin dropped during a listing.
  {
    Plugin other{platform};
    other.FsInit(7);
    other.ListingWorkers = 4;
    ASSERT_TRUE(other.FsFindFirst("\\", r));
  }
  ExpectNothingRunning();
}

// ---- Add ----

TEST_F(PluginCore, AddTakesFilteredFilesAndRefreshes) {
  Entries() = {"C:\\in\\old.mp3"};
  platform.player.Write();
  std::vector<int32_t> results;
  Put({"C:\\x\\Song.MP3", "C:\\x\\a.wav", "C:\\in\\old.mp3", "C:\\IN\\OLD.MP3", "C:\\x\\noext"},
      &results);
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 0}));
  // A path the playlist holds is not added again; other letter case is.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\in\\old.mp3", "C:\\x\\Song.MP3",
                                                 "C:\\IN\\OLD.MP3"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"/ADD " + Settings().TempPlaylist, "120"}));
  EXPECT_FALSE(FileExists(Settings().TempPlaylist));
  EXPECT_EQ(platform.refreshes, 1);
}

TEST_F(PluginCore, AddHandsAUtf8PlaylistOnlyWhenANameNeedsIt) {
  platform.player.writesUtf8 = true;
  const std::string temp = Settings().TempPlaylist;
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string handed;
    std::string bytes;  // of the handed playlist
  } const cases[] = {
      {"AsciiAndLatin", {"C:\\a.mp3", kLatin}, temp,
       "#EXTM3U\r\nC:\\a.mp3\r\nC:\\Caf\xE9\\\xFC.mp3\r\n"},
      {"Cyrillic", {kLatin, kCyrillic}, temp + "8",
       "#EXTM3U\r\n" + kLatin + "\r\n" + kCyrillic + "\r\n"},
      {"Japanese", {kJapanese}, temp + "8", "#EXTM3U\r\n" + kJapanese + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entries().clear();
    platform.player.Write();
    PlayerJournal().clear();
    Put(c.files);
    EXPECT_EQ(Entries(), c.files);
    EXPECT_EQ(PlayerJournal(), (Journal{"/ADD " + c.handed, "120"}));
    EXPECT_EQ(platform.player.lastAdded, c.bytes);
    EXPECT_FALSE(FileExists(temp));
    EXPECT_FALSE(FileExists(temp + "8"));
    // The duplicate test sees the names in the UTF-8 playlist.
    Put(c.files);
    EXPECT_EQ(Entries(), c.files);
  }
  // A single copy too.
  EXPECT_EQ(plugin.FsPutFile(kCyrillic + "2.mp3"), FS_FILE_OK);
  EXPECT_EQ(Entries().back(), kCyrillic + "2.mp3");
  EXPECT_EQ(PlayerJournal().back(), "120");
}

TEST_F(PluginCore, AddFilterTable) {
  struct Case {
    const char* name;
    std::string filter;
    std::string file;
    bool added;
  } const cases[] = {
      {"Mp3TakesUpperCase", "mp3", "C:\\x\\Song.MP3", true},
      {"Mp3RefusesWav", "mp3", "C:\\x\\a.wav", false},
      {"TwoItems", "mp3:wav", "C:\\x\\a.wav", true},
      {"UpperFilter", "MP3", "C:\\x\\song.mp3", true},
      {"NoExtensionRefused", "mp3:wav", "C:\\x\\README", false},
      {"NoExtensionEmptyItem", "mp3::wav", "C:\\x\\README", true},
      {"NoExtensionEmptyFilter", "", "C:\\x\\README", true},
      {"DotInFolder", "mp3", "C:\\x.mp3\\README", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entries().clear();
    platform.player.Write();
    Settings().ExtFilter = c.filter;
    plugin.FsInit(7);
    Put({c.file});
    EXPECT_EQ(Entries().size(), c.added ? 1u : 0u);
  }
}

TEST_F(PluginCore, DuplicatesAreAddedWhenAllowed) {
  Settings().DisableMulti = false;
  plugin.FsInit(7);
  Entries() = {"C:\\a.mp3"};
  platform.player.Write();
  Put({"C:\\a.mp3", "C:\\a.mp3"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\a.mp3", "C:\\a.mp3", "C:\\a.mp3"}));
}

TEST_F(PluginCore, BlockDeadLeavesMissingFilesOut) {
  Settings().BlockDead = true;
  plugin.FsInit(7);
  platform.player.Write();
  std::string here = MakeFile("here.mp3");
  // Names are UTF-8; the file is found under its Unicode name.
  const std::string cafe = MakeFile("caf\xC3\xA9.mp3");
  std::vector<int32_t> results;
  Put({here, dir.File("gone.mp3"), cafe}, &results);
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{here, cafe}));
}

TEST_F(PluginCore, SingleCopyIsAnAddOfItsOwn) {
  platform.player.Write();
  plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_PUT_SINGLE);
  EXPECT_EQ(plugin.FsPutFile("C:\\x\\one.mp3"), FS_FILE_OK);
  plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_PUT_SINGLE);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\x\\one.mp3"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"/ADD " + Settings().TempPlaylist, "120"}));
  EXPECT_FALSE(FileExists(Settings().TempPlaylist));
  EXPECT_EQ(platform.refreshes, 1);
}

TEST_F(PluginCore, SingleCopyOfAFilteredFileSendsNothing) {
  platform.player.Write();
  PlayerJournal().clear();
  EXPECT_EQ(plugin.FsPutFile("C:\\x\\a.wav"), FS_FILE_OK);
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_EQ(platform.refreshes, 0);
}

TEST_F(PluginCore, UnwritableWorkPlaylistFailsTheCopyAndKeepsThePlaylist) {
  Entries() = {"C:\\a.mp3"};
  platform.player.Write();
  PlayerJournal().clear();
  Settings().TempPlaylist = dir.File("no-such-folder/temp.m3u");
  plugin.FsInit(7);
  std::vector<int32_t> results;
  Put({"C:\\b.mp3", "C:\\c.wav"}, &results);
  // The taken file could not be written; the filtered one is fine.
  EXPECT_EQ(results, (std::vector<int32_t>{FS_FILE_WRITEERROR, FS_FILE_OK}));
  EXPECT_EQ(plugin.FsPutFile("C:\\d.mp3"), FS_FILE_WRITEERROR);  // single copy too
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\a.mp3"}));
}

TEST_F(PluginCore, UnreadablePlaylistFailsTheDuplicateTest) {
  std::vector<int32_t> results;
  Put({"C:\\b.mp3"}, &results);  // winamp.m3u was never written
  EXPECT_EQ(results, (std::vector<int32_t>{FS_FILE_WRITEERROR}));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(PluginCore, StatusPairsWithoutMeaningDoNothing) {
  for (int startEnd : {0, 1, 2, -1}) {
    for (int op : {0, 4, 6, 7, 9}) plugin.FsStatusInfo(startEnd, op);
  }
  plugin.FsStatusInfo(2, FS_STATUS_OP_DELETE);
  plugin.FsStatusInfo(2, FS_STATUS_OP_PUT_MULTI);
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_FALSE(FileExists(Settings().TempPlaylist));
}

TEST_F(PluginCore, GetFileCopiesNothing) {
  EXPECT_EQ(plugin.FsGetFile(), FS_FILE_NOTSUPPORTED);
}

// ---- Delete ----

struct DeleteCase {
  const char* name;
  std::vector<std::string> playlist;
  int32_t position;
  std::vector<std::string> deleted;
  std::vector<std::string> left;
  int32_t restored;
};

TEST_F(PluginCore, DeleteKeepsTheCurrentEntry) {
  const DeleteCase cases[] = {
      {"BeforeCurrent", {"a", "b", "c", "d"}, 2, {"a"}, {"b", "c", "d"}, 1},
      {"AfterCurrent", {"a", "b", "c", "d"}, 1, {"d"}, {"a", "b", "c"}, 1},
      {"TwoBefore", {"a", "b", "c", "d", "e"}, 4, {"b", "a"}, {"c", "d", "e"}, 2},
      {"CurrentItselfTakesTheNext", {"a", "b", "c", "d"}, 1, {"b"}, {"a", "c", "d"}, 1},
      {"CurrentLastTakesTheNewLast", {"a", "b", "c"}, 2, {"c"}, {"a", "b"}, 1},
      {"Everything", {"a", "b"}, 1, {"a", "b"}, {}, 0},
      {"NoPosition", {"a", "b"}, -1, {"a"}, {"b"}, -1},
      {"DuplicatesBothGo", {"a", "x", "b", "x", "c"}, 4, {"x", "x"}, {"a", "b", "c"}, 2},
      {"DuplicateOnceTakesTheFirst", {"x", "a", "x"}, 2, {"x"}, {"a", "x"}, 1},
      {"UnknownEntryChangesNothing", {"a", "b"}, 1, {"zzz"}, {"a", "b"}, 1},
      {"SameEntryThriceWithTwoCopies", {"x", "x"}, 0, {"x", "x", "x"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entries() = c.playlist;
    platform.player.position = c.position;
    PlayerJournal().clear();
    platform.refreshes = 0;
    Delete(c.deleted);
    EXPECT_EQ(Entries(), c.left);
    const std::string temp = Settings().TempPlaylist;
    EXPECT_EQ(PlayerJournal(), (Journal{"120", "101", "120", "/ADD " + temp,
                                        "121 " + std::to_string(c.restored), "120"}));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(platform.refreshes, 1);
    EXPECT_FALSE(plugin.PlaylistIn.IsOpen());
  }
}

TEST_F(PluginCore, DeleteOfAnyName) {
  platform.player.writesUtf8 = true;
  const std::string temp = Settings().TempPlaylist;
  struct Case {
    const char* name;
    std::vector<std::string> deleted;
    std::vector<std::string> left;
    std::string handed;
    int32_t restored;
  } const cases[] = {
      {"CyrillicGoesJapaneseStays", {kCyrillic}, {"a", kLatin, kJapanese}, temp + "8", 2},
      {"OnlyCodePageNamesLeft", {kCyrillic, kJapanese}, {"a", kLatin}, temp, 1},
      {"LatinBeforeCurrent", {kLatin}, {"a", kCyrillic, kJapanese}, temp + "8", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entries() = {"a", kLatin, kCyrillic, kJapanese};
    platform.player.position = 3;
    PlayerJournal().clear();
    Delete(c.deleted);
    EXPECT_EQ(Entries(), c.left);
    EXPECT_EQ(PlayerJournal(), (Journal{"120", "101", "120", "/ADD " + c.handed,
                                        "121 " + std::to_string(c.restored), "120"}));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_FALSE(FileExists(temp + "8"));
    EXPECT_TRUE(platform.boxes.empty());
  }
}

TEST_F(PluginCore, DeleteReloadsThePlayerOnlyFromAFileItJustWrote) {
  // The player keeps its playlist in its profile folder; an old winamp.m3u
  // in the program folder is never read.
  std::filesystem::create_directory(dir.Path() / "profile");
  const std::string profile = dir.File("profile") + "/";
  const std::string old = "#EXTM3U\r\nC:\\old1.mp3\r\nC:\\old2.mp3\r\n";
  WriteAll(dir.File("winamp.m3u"), old);
  FakePlayer& p = platform.player;
  p.m3uFolderW = Utf8ToWide(profile);
  p.playlistFile = profile + "winamp.m3u";
  p.writesUtf8 = true;
  Entries() = {"a", kCyrillic, "b"};
  p.Write();
  const std::string written = profile + "winamp.m3u8";
  const uint64_t lastWrite = p.writeTimes[written];
  Delete({"a"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{kCyrillic, "b"}));
  EXPECT_EQ(ReadAll(dir.File("winamp.m3u")), old);
  // Before asking, the plugin let the clock pass the file's last write.
  EXPECT_NE(std::find(platform.waits.begin(), platform.waits.end(), lastWrite), platform.waits.end());

  // Now the player leaves its file as it was: the file is not read and
  // nothing is sent after the request; the user is told why.
  struct Case {
    const char* name;
    bool fileThere;
  } const cases[] = {{"FileNotRewritten", true}, {"NoFileAtAll", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.fileThere) {
      std::filesystem::remove(std::filesystem::u8path(profile + "winamp.m3u"));
      std::filesystem::remove(std::filesystem::u8path(written));
    }
    p.writes = false;
    PlayerJournal().clear();
    platform.boxes.clear();
    plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
    EXPECT_FALSE(plugin.FsDeleteFile("\\b"));
    plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
    EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
    const std::string read = c.fileThere ? written : profile + "winamp.m3u";
    EXPECT_EQ(platform.boxes,
              (std::vector<std::string>{"Lirobox|The player's playlist could not be read: " + read}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{kCyrillic, "b"}));
    EXPECT_EQ(platform.refreshes, 1);  // only the first delete's
  }
}

TEST_F(PluginCore, DeleteKeepsInformationLines) {
  platform.player.text =
      "#EXTM3U\r\n#EXTINF:5,A\r\nC:\\a.mp3\r\n#EXTINF:6,B\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n";
  Delete({"C:\\a.mp3"});
  EXPECT_EQ(platform.player.lastAdded, "#EXTM3U\r\n#EXTINF:6,B\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n");
}

TEST_F(PluginCore, DeleteOfASingleEntryOutsideABracket) {
  Entries() = {"a", "b", "c"};
  platform.player.position = 2;
  EXPECT_TRUE(plugin.FsDeleteFile("\\b"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(platform.player.position, 1);
  EXPECT_EQ(platform.refreshes, 1);
}

TEST_F(PluginCore, DeleteWithUnwritableWorkPlaylistLeavesThePlaylist) {
  Entries() = {"a", "b"};
  Settings().TempPlaylist = dir.File("no-such-folder/temp.m3u");
  plugin.FsInit(7);
  Delete({"a"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));  // never cleared
  EXPECT_EQ(platform.refreshes, 0);
}

TEST_F(PluginCore, DeleteWithUnreadablePlaylistLeavesThePlaylist) {
  Entries() = {"a", "b"};
  platform.player.writes = false;
  plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  EXPECT_FALSE(plugin.FsDeleteFile("\\a"));
  plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
}

TEST_F(PluginCore, LargeDeleteReadsThePlaylistOnce) {
  // 100,000 entries, every other one deleted: a quadratic look-up would take
  // minutes here.
  for (int i = 0; i < 100000; ++i) Entries().push_back("C:\\m\\" + std::to_string(i) + ".mp3");
  platform.player.position = 99999;
  plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  for (int i = 0; i < 100000; i += 2) {
    ASSERT_TRUE(plugin.FsDeleteFile("\\C:\\m\\" + std::to_string(i) + ".mp3"));
  }
  plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  ASSERT_EQ(Entries().size(), 50000u);
  EXPECT_EQ(Entries().front(), "C:\\m\\1.mp3");
  EXPECT_EQ(platform.player.position, 49999);
}

// ---- Commands ----

TEST_F(PluginCore, SaveVerbs) {
  struct Case {
    const char* name;
    const char* verb;
    bool saves;
  } const cases[] = {
      {"Quote", "quote save", true},   {"QuoteUpper", "quote SAVE", true},
      {"AllMixed", "QUOTE Save", true}, {"Alone", "save", true},
      {"TwoBlanks", "quote  save", false}, {"Other", "quote play", false},
      {"Trailing", "quote save ", false},
  };
  Entries() = {"C:\\a.mp3"};
  platform.browseAnswer = "C:\\out";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.browses.clear();
    platform.copies.clear();
    EXPECT_EQ(plugin.FsExecuteFile("\\", c.verb), FS_EXEC_OK);
    EXPECT_EQ(platform.browses.size(), c.saves ? 1u : 0u);
    EXPECT_EQ(platform.copies.size(), c.saves ? 1u : 0u);
  }
}

TEST_F(PluginCore, SaveCopiesIntoThePickedFolder) {
  Entries() = {"C:\\a.mp3"};
  const std::string folder = "C:\\out";
  platform.browseAnswer = folder + "\\";
  // The trailing separator is kept, and none is added.
  EXPECT_EQ(plugin.FsExecuteFile("\\", "quote save"), FS_EXEC_OK);
  EXPECT_EQ(platform.browses, (std::vector<std::string>{"Save playlist"}));
  ASSERT_EQ(platform.copies.size(), 1u);
  EXPECT_EQ(platform.copies[0], platform.player.playlistFile + "|" + folder + "\\Lirobox.m3u");
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
}

TEST_F(PluginCore, SaveCopiesTheUtf8PlaylistAsSuch) {
  std::filesystem::create_directory(dir.Path() / "profile");
  const std::string profile = dir.File("profile") + "/";
  platform.player.m3uFolderW = Utf8ToWide(profile);
  platform.player.playlistFile = profile + "winamp.m3u";
  platform.player.writesUtf8 = true;
  Entries() = {kJapanese};
  const std::string folder = "C:\\\xE9\x9F\xB3\\";  // a folder with a Japanese name
  platform.browseAnswer = folder;
  EXPECT_EQ(plugin.FsExecuteFile("\\", "quote save"), FS_EXEC_OK);
  EXPECT_EQ(platform.copies, (std::vector<std::string>{profile + "winamp.m3u8|" + folder + "Lirobox.m3u8"}));
}

TEST_F(PluginCore, SaveReportsAFailedCopy) {
  Entries() = {"C:\\a.mp3"};
  platform.browseAnswer = "C:\\out";
  platform.copySucceeds = false;
  EXPECT_EQ(plugin.FsExecuteFile("\\", "quote save"), FS_EXEC_ERROR);
  EXPECT_EQ(platform.copies.size(), 1u);
}

TEST_F(PluginCore, SaveCancelledCopiesNothing) {
  platform.browseAnswer = "?";
  EXPECT_EQ(plugin.FsExecuteFile("\\", "quote save"), FS_EXEC_OK);
  EXPECT_TRUE(platform.copies.empty());
}

TEST_F(PluginCore, NothingRunsWithoutSettings) {
  Settings() = TSettings{};
  plugin.FsInit(7);
  for (const char* verb : {"quote save", "open", "properties", "quote about"}) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(plugin.FsExecuteFile("\\", verb), FS_EXEC_ERROR);
  }
  EXPECT_TRUE(platform.browses.empty());
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.starts.empty());
}

TEST_F(PluginCore, OpenPlaysTheEntry) {
  Entries() = {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"};
  List();
  PlayerJournal().clear();
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\b.mp3", "open"), FS_EXEC_OK);
  EXPECT_EQ(PlayerJournal(), (Journal{"120", "121 1", "40047", "40045"}));
  PlayerJournal().clear();
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\zzz.mp3", "open"), FS_EXEC_OK);
  EXPECT_EQ(PlayerJournal(), (Journal{"120", "121 -1", "40047", "40045"}));
  EXPECT_FALSE(plugin.PlaylistIn.IsOpen());
}

TEST_F(PluginCore, OpenAndPropertiesOfAnyName) {
  platform.player.writesUtf8 = true;
  Entries() = {"C:\\a.mp3", kLatin, kCyrillic, kJapanese};
  List();
  for (int32_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    PlayerJournal().clear();
    platform.starts.clear();
    EXPECT_EQ(plugin.FsExecuteFile("\\" + Entries()[i], "open"), FS_EXEC_OK);
    EXPECT_EQ(PlayerJournal(), (Journal{"120", "121 " + std::to_string(i), "40047", "40045"}));
    EXPECT_EQ(plugin.FsExecuteFile("\\" + Entries()[i], "properties"), FS_EXEC_OK);
    EXPECT_EQ(platform.starts, (std::vector<std::string>{"C:\\tools\\lirotag.exe|\\" + Entries()[i]}));
  }
}

TEST_F(PluginCore, OpenWithUnreadablePlaylistSendsNothingMore) {
  Entries() = {"C:\\a.mp3"};
  List();
  std::filesystem::remove(platform.player.playlistFile);
  platform.player.writes = false;
  PlayerJournal().clear();
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\a.mp3", "open"), FS_EXEC_OK);
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
}

TEST_F(PluginCore, EntryCommandsNeedTheRootListed) {
  Entries() = {"C:\\a.mp3"};
  List("\\Music");
  PlayerJournal().clear();
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\a.mp3", "open"), FS_EXEC_OK);
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\a.mp3", "properties"), FS_EXEC_OK);
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_TRUE(platform.starts.empty());
}

TEST_F(PluginCore, PropertiesStartsTheEditorWithTheRemoteName) {
  Entries() = {"C:\\Music\\Song.mp3"};
  List();
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\Music\\Song.mp3", "properties"), FS_EXEC_OK);
  EXPECT_EQ(platform.starts,
            (std::vector<std::string>{"C:\\tools\\lirotag.exe|\\C:\\Music\\Song.mp3"}));
  // Verbs are compared exactly.
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\Music\\Song.mp3", "Properties"), FS_EXEC_OK);
  EXPECT_EQ(platform.starts.size(), 1u);
}

TEST_F(PluginCore, PropertiesWithoutEditorStartsNothing) {
  Settings().EditorPath = "";
  plugin.FsInit(7);
  Entries() = {"C:\\a.mp3"};
  List();
  EXPECT_EQ(plugin.FsExecuteFile("\\C:\\a.mp3", "properties"), FS_EXEC_OK);
  EXPECT_TRUE(platform.starts.empty());
}

TEST_F(PluginCore, PropertiesOnTheRootStartsTheSettingsBesideThePlugin) {
  Settings().SettingsPath = "C:\\elsewhere\\other.exe";
  plugin.FsInit(7);
  EXPECT_EQ(plugin.FsExecuteFile("\\", "properties"), FS_EXEC_OK);
  EXPECT_EQ(platform.starts, (std::vector<std::string>{"C:\\tc\\plugins\\settings.exe|"}));
  Settings().SettingsPath = "";
  plugin.FsInit(7);
  EXPECT_EQ(plugin.FsExecuteFile("\\", "properties"), FS_EXEC_ERROR);
  EXPECT_EQ(platform.starts.size(), 1u);
}

TEST_F(PluginCore, AboutShowsNameVersionAndPurpose) {
  for (const char* verb : {"quote about", "QUOTE About", "about"}) {
    SCOPED_TRACE(verb);
    platform.boxes.clear();
    EXPECT_EQ(plugin.FsExecuteFile("\\", verb), FS_EXEC_OK);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0], "Lirobox|" + Plugin::AboutText());
  }
  EXPECT_NE(Plugin::AboutText().find(std::string("Lirobox ") + LIROBOX_VERSION), std::string::npos);
  EXPECT_TRUE(PlayerJournal().empty());
}

TEST_F(PluginCore, OtherVerbsDoNothing) {
  Entries() = {"C:\\a.mp3"};
  List();
  PlayerJournal().clear();
  for (const char* verb : {"", "chmod 777", "quote", "Open", "quote open"}) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(plugin.FsExecuteFile("\\C:\\a.mp3", verb), FS_EXEC_OK);
  }
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_TRUE(platform.starts.empty());
}

}  // namespace
}  // namespace lirobox
