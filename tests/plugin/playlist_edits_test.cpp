// The playlist edits: the add (FsPutFile in its brackets) and the delete
// (FsDeleteFile in its brackets).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/panel_fixture.h"

namespace lirobox {
namespace {

using namespace testing;

class PlaylistEdits : public PanelTest {};

// ---- Add ----

TEST_F(PlaylistEdits, AddTakesFilteredFilesAndRefreshes) {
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

TEST_F(PlaylistEdits, AddHandsAUtf8PlaylistOnlyWhenANameNeedsIt) {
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
  EXPECT_EQ(plugin->FsPutFile(kCyrillic + "2.mp3"), FS_FILE_OK);
  EXPECT_EQ(Entries().back(), kCyrillic + "2.mp3");
  EXPECT_EQ(PlayerJournal().back(), "120");
}

TEST_F(PlaylistEdits, AddFilterTable) {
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
    plugin->FsInit(7);
    Put({c.file});
    EXPECT_EQ(Entries().size(), c.added ? 1u : 0u);
  }
}

TEST_F(PlaylistEdits, DuplicatesAreAddedWhenAllowed) {
  Settings().DisableMulti = false;
  plugin->FsInit(7);
  Entries() = {"C:\\a.mp3"};
  platform.player.Write();
  Put({"C:\\a.mp3", "C:\\a.mp3"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\a.mp3", "C:\\a.mp3", "C:\\a.mp3"}));
}

TEST_F(PlaylistEdits, BlockDeadLeavesMissingFilesOut) {
  Settings().BlockDead = true;
  plugin->FsInit(7);
  platform.player.Write();
  std::string here = MakeFile("here.mp3");
  // Names are UTF-8; the file is found under its Unicode name.
  const std::string cafe = MakeFile("caf\xC3\xA9.mp3");
  // A folder is no file, whatever its name.
  std::filesystem::create_directory(dir.Path() / "folder.mp3");
  std::vector<int32_t> results;
  Put({here, dir.File("gone.mp3"), cafe, dir.File("folder.mp3")}, &results);
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{here, cafe}));
}

TEST_F(PlaylistEdits, SingleCopyIsAnAddOfItsOwn) {
  platform.player.Write();
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_PUT_SINGLE);
  EXPECT_EQ(plugin->FsPutFile("C:\\x\\one.mp3"), FS_FILE_OK);
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_PUT_SINGLE);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\x\\one.mp3"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"/ADD " + Settings().TempPlaylist, "120"}));
  EXPECT_FALSE(FileExists(Settings().TempPlaylist));
  EXPECT_EQ(platform.refreshes, 1);
}

TEST_F(PlaylistEdits, SingleCopyOfAFilteredFileSendsNothing) {
  platform.player.Write();
  PlayerJournal().clear();
  EXPECT_EQ(plugin->FsPutFile("C:\\x\\a.wav"), FS_FILE_OK);
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_EQ(platform.refreshes, 0);
}

TEST_F(PlaylistEdits, UnwritableWorkPlaylistFailsTheCopyAndKeepsThePlaylist) {
  Entries() = {"C:\\a.mp3"};
  platform.player.Write();
  PlayerJournal().clear();
  Settings().TempPlaylist = dir.File("no-such-folder/temp.m3u");
  plugin->FsInit(7);
  std::vector<int32_t> results;
  Put({"C:\\b.mp3", "C:\\c.wav"}, &results);
  // The taken file could not be written; the filtered one is fine.
  EXPECT_EQ(results, (std::vector<int32_t>{FS_FILE_WRITEERROR, FS_FILE_OK}));
  EXPECT_EQ(plugin->FsPutFile("C:\\d.mp3"), FS_FILE_WRITEERROR);  // single copy too
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\a.mp3"}));
}

TEST_F(PlaylistEdits, UnreadablePlaylistFailsTheDuplicateTest) {
  std::vector<int32_t> results;
  Put({"C:\\b.mp3"}, &results);  // winamp.m3u was never written
  EXPECT_EQ(results, (std::vector<int32_t>{FS_FILE_WRITEERROR}));
  EXPECT_TRUE(Entries().empty());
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

TEST_F(PlaylistEdits, DeleteKeepsTheCurrentEntry) {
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
    EXPECT_FALSE(PlaylistHeldOpen());
  }
}

TEST_F(PlaylistEdits, DeleteOfAnyName) {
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

TEST_F(PlaylistEdits, DeleteReloadsThePlayerOnlyFromAFileItJustWrote) {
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
    plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
    EXPECT_FALSE(plugin->FsDeleteFile("\\b"));
    plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
    EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
    const std::string read = c.fileThere ? written : profile + "winamp.m3u";
    EXPECT_EQ(platform.boxes,
              (std::vector<std::string>{"Lirobox|The player's playlist could not be read: " + read}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{kCyrillic, "b"}));
    EXPECT_EQ(platform.refreshes, 1);  // only the first delete's
  }
}

TEST_F(PlaylistEdits, DeleteKeepsInformationLines) {
  platform.player.text =
      "#EXTM3U\r\n#EXTINF:5,A\r\nC:\\a.mp3\r\n#EXTINF:6,B\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n";
  Delete({"C:\\a.mp3"});
  EXPECT_EQ(platform.player.lastAdded, "#EXTM3U\r\n#EXTINF:6,B\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n");
}

TEST_F(PlaylistEdits, DeleteOfASingleEntryOutsideABracket) {
  Entries() = {"a", "b", "c"};
  platform.player.position = 2;
  EXPECT_TRUE(plugin->FsDeleteFile("\\b"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(platform.player.position, 1);
  EXPECT_EQ(platform.refreshes, 1);
}

TEST_F(PlaylistEdits, DeleteWithUnwritableWorkPlaylistLeavesThePlaylist) {
  Entries() = {"a", "b"};
  Settings().TempPlaylist = dir.File("no-such-folder/temp.m3u");
  plugin->FsInit(7);
  Delete({"a"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));  // never cleared
  EXPECT_EQ(platform.refreshes, 0);
}

TEST_F(PlaylistEdits, DeleteWithUnreadablePlaylistLeavesThePlaylist) {
  Entries() = {"a", "b"};
  platform.player.writes = false;
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  EXPECT_FALSE(plugin->FsDeleteFile("\\a"));
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
}

TEST_F(PlaylistEdits, LargeDeleteReadsThePlaylistOnce) {
  // 100,000 entries, every other one deleted: a quadratic look-up would take
  // minutes here.
  for (int i = 0; i < 100000; ++i) Entries().push_back("C:\\m\\" + std::to_string(i) + ".mp3");
  platform.player.position = 99999;
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  for (int i = 0; i < 100000; i += 2) {
    ASSERT_TRUE(plugin->FsDeleteFile("\\C:\\m\\" + std::to_string(i) + ".mp3"));
  }
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  ASSERT_EQ(Entries().size(), 50000u);
  EXPECT_EQ(Entries().front(), "C:\\m\\1.mp3");
  EXPECT_EQ(platform.player.position, 49999);
}

}  // namespace
}  // namespace lirobox
