// The playlist edits: the add (FsPutFile in its brackets) and the delete
// (FsDeleteFile in its brackets), against a current player (changed in
// place) and an older one (work playlists, "/ADD" and reloads).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/environment.h"
#include "tests/plugin/panel_fixture.h"

namespace lirobox {
namespace {

using namespace testing;

class PlaylistEdits : public PanelTest {
 protected:
  // The work files of this process left in the temporary folder.
  std::vector<std::string> WorkFilesLeft() {
    std::vector<std::string> out;
    const std::string prefix = "lirobox-" + std::to_string(ProcessNumber()) + "-";
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) out.push_back(name);
    }
    return out;
  }
  // The names of the "/ADD" playlists in the player's journal.
  bool HandedAWorkFile(const std::string& extension) {
    for (const auto& line : PlayerJournal()) {
      if (line.starts_with("/ADD ") && line.find("lirobox-") != std::string::npos &&
          line.ends_with(extension)) {
        return true;
      }
    }
    return false;
  }
  bool Sent(const std::string& line) {
    return std::find(PlayerJournal().begin(), PlayerJournal().end(), line) != PlayerJournal().end();
  }
  bool SentStartingWith(const std::string& prefix) {
    for (const auto& line : PlayerJournal()) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }
};

struct PlayerKind {
  const char* name;
  bool playlistWindow;
};
const PlayerKind kKinds[] = {{"CurrentPlayer", true}, {"OlderPlayer", false}};

// ---- Add ----

TEST_F(PlaylistEdits, AddTakesFilteredFilesAndRefreshes) {
  for (const PlayerKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    platform.player.playlistWindow = kind.playlistWindow;
    Entries() = {"C:\\in\\old.mp3"};
    platform.player.Write();
    PlayerJournal().clear();
    platform.refreshes = 0;
    std::vector<int32_t> results;
    Put({"C:\\x\\Song.MP3", "C:\\x\\a.wav", "C:\\in\\old.mp3", "C:\\IN\\OLD.MP3", "C:\\x\\noext",
         "C:\\x\\Song.MP3"},
        &results);
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
    // A path the playlist holds is not added again, nor one twice in the
    // same copy; other letter case is.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\in\\old.mp3", "C:\\x\\Song.MP3",
                                                   "C:\\IN\\OLD.MP3"}));
    // A current player takes the names without a process or a work file.
    EXPECT_EQ(Sent("1100 C:\\x\\Song.MP3"), kind.playlistWindow);
    EXPECT_EQ(HandedAWorkFile(".m3u"), !kind.playlistWindow);
    EXPECT_FALSE(Sent("101"));
    EXPECT_TRUE(WorkFilesLeft().empty());
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(platform.refreshes, 1);
  }
}

TEST_F(PlaylistEdits, AddHandsAUtf8PlaylistOnlyWhenANameNeedsIt) {
  platform.player.playlistWindow = false;
  platform.player.writesUtf8 = true;
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string extension;
    std::string bytes;  // of the handed playlist
  } const cases[] = {
      {"AsciiAndLatin", {"C:\\a.mp3", kLatin}, ".m3u",
       "#EXTM3U\r\nC:\\a.mp3\r\nC:\\Caf\xE9\\\xFC.mp3\r\n"},
      {"Cyrillic", {kLatin, kCyrillic}, ".m3u8",
       "#EXTM3U\r\n" + kLatin + "\r\n" + kCyrillic + "\r\n"},
      {"Japanese", {kJapanese}, ".m3u8", "#EXTM3U\r\n" + kJapanese + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entries().clear();
    platform.player.Write();
    PlayerJournal().clear();
    Put(c.files);
    EXPECT_EQ(Entries(), c.files);
    EXPECT_TRUE(HandedAWorkFile(c.extension));
    EXPECT_EQ(platform.player.lastAdded, c.bytes);
    EXPECT_TRUE(WorkFilesLeft().empty());
    // The duplicate test sees the names in the UTF-8 playlist.
    platform.player.Write();
    Put(c.files);
    EXPECT_EQ(Entries(), c.files);
  }
}

TEST_F(PlaylistEdits, AddOfAnyNameAndLengthInPlace) {
  platform.player.writesUtf8 = true;
  platform.player.Write();
  // A name of 910 characters reaches the player whole.
  std::string longName = "C:\\";
  while (longName.size() < 900) longName += "\xD0\x94\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xBD\xD0\xBE\\";
  longName += "song.mp3";
  const std::vector<std::string> files = {kCyrillic, kJapanese, longName};
  Put(files);
  EXPECT_EQ(Entries(), files);
  EXPECT_FALSE(SentStartingWith("/ADD"));
  EXPECT_TRUE(platform.boxes.empty());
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

TEST_F(PlaylistEdits, TheCopiedFileIsNeverTouched) {
  // The file manager leaves deleting the source of a move (F6) to the
  // plugin, which never does: a move into the panel is a copy.
  const std::string file = MakeFile("moved.mp3", "music");
  for (const PlayerKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    platform.player.playlistWindow = kind.playlistWindow;
    Entries().clear();
    platform.player.Write();
    Put({file});
    EXPECT_EQ(Entries(), (std::vector<std::string>{file}));
    EXPECT_EQ(ReadAll(file), "music");
  }
}

TEST_F(PlaylistEdits, SingleCopyIsAnAddOfItsOwn) {
  for (const PlayerKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    platform.player.playlistWindow = kind.playlistWindow;
    Entries().clear();
    platform.player.Write();
    platform.refreshes = 0;
    plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_PUT_SINGLE);
    EXPECT_EQ(plugin->FsPutFile("C:\\x\\one.mp3"), FS_FILE_OK);
    plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_PUT_SINGLE);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\x\\one.mp3"}));
    EXPECT_TRUE(WorkFilesLeft().empty());
    EXPECT_EQ(platform.refreshes, 1);
  }
}

TEST_F(PlaylistEdits, SingleCopyOfAFilteredFileSendsNothing) {
  platform.player.Write();
  PlayerJournal().clear();
  EXPECT_EQ(plugin->FsPutFile("C:\\x\\a.wav"), FS_FILE_OK);
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_EQ(platform.refreshes, 0);
}

TEST_F(PlaylistEdits, WorkFilesNeverOverwriteAnother) {
  platform.player.playlistWindow = false;
  Entries() = {"C:\\a.mp3", "C:\\b.mp3"};
  platform.player.Write();
  // Files of the names this process would take next, another's.
  const std::string stem = "lirobox-" + std::to_string(ProcessNumber()) + "-";
  std::vector<std::string> others;
  for (int i = 0; i < 200; ++i) others.push_back(MakeFile(stem + std::to_string(i) + ".m3u", "mine"));
  Put({"C:\\c.mp3"});
  Delete({"C:\\a.mp3"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\b.mp3", "C:\\c.mp3"}));
  for (const auto& f : others) EXPECT_EQ(ReadAll(f), "mine") << f;
  EXPECT_EQ(WorkFilesLeft().size(), others.size());
}

TEST_F(PlaylistEdits, UnwritableWorkPlaylistKeepsThePlaylist) {
  platform.player.playlistWindow = false;
  Entries() = {"C:\\a.mp3"};
  platform.player.Write();
  PlayerJournal().clear();
  Settings().TempPlaylist = dir.File("no-such-folder/temp.m3u");
  plugin->FsInit(7);
  Put({"C:\\b.mp3"});
  Delete({"C:\\a.mp3"});
  EXPECT_FALSE(SentStartingWith("/ADD"));
  EXPECT_FALSE(Sent("101"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\a.mp3"}));
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_TRUE(platform.boxes[0].starts_with(std::string("Lirobox|") + kWorkFileFailed));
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
      {"DuplicatesBothGo", {"a", "x", "b", "x", "c"}, 4, {"x", "x"}, {"a", "b", "c"}, 2},
      {"DuplicateOnceTakesTheFirst", {"x", "a", "x"}, 2, {"x"}, {"a", "x"}, 1},
      {"SameEntryThriceWithTwoCopies", {"x", "x"}, 0, {"x", "x", "x"}, {}, 0},
  };
  for (const PlayerKind& kind : kKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + "/" + c.name);
      platform.player.playlistWindow = kind.playlistWindow;
      Entries() = c.playlist;
      platform.player.position = c.position;
      PlayerJournal().clear();
      platform.refreshes = 0;
      Delete(c.deleted);
      EXPECT_EQ(Entries(), c.left);
      EXPECT_EQ(platform.player.position, c.restored);
      // In place: the player is never cleared nor reloaded.
      EXPECT_EQ(Sent("101"), !kind.playlistWindow);
      EXPECT_EQ(SentStartingWith("/ADD"), !kind.playlistWindow);
      EXPECT_TRUE(platform.boxes.empty());
      EXPECT_TRUE(WorkFilesLeft().empty());
      EXPECT_EQ(platform.refreshes, 1);
      EXPECT_FALSE(PlaylistHeldOpen());
    }
  }
}

TEST_F(PlaylistEdits, DeleteInPlaceRemovesFromTheHighestIndexDown) {
  Entries() = {"a", "b", "c", "d", "e"};
  platform.player.position = 0;
  Delete({"b", "e", "d"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(PlayerJournal(), (Journal{"260", "pe 108", "120", "pe 107", "pe 101", "pe 104 4",
                                      "pe 104 3", "pe 104 1", "pe 101", "125"}));
}

TEST_F(PlaylistEdits, DeleteThatFindsNothingSendsNothing) {
  for (const PlayerKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    platform.player.playlistWindow = kind.playlistWindow;
    Entries() = {"a", "b"};
    platform.player.position = 1;
    PlayerJournal().clear();
    Delete({"zzz"});
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PlayerJournal().back(), "120");  // the request for the playlist, nothing after
    EXPECT_FALSE(Sent("101"));
  }
}

TEST_F(PlaylistEdits, DeleteOfAListChangedMeanwhileRemovesNothing) {
  Entries() = {"a", "b", "c"};
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  EXPECT_TRUE(plugin->FsDeleteFile("\\b"));
  // The user adds a song in the player before the delete ends.
  Entries().insert(Entries().begin(), "new");
  platform.player.changed = true;
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"new", "a", "b", "c"}));
  EXPECT_EQ(platform.boxes, (std::vector<std::string>{std::string("Lirobox|") + kPlaylistChanged}));
}

TEST_F(PlaylistEdits, DeleteOfAnyName) {
  platform.player.writesUtf8 = true;
  struct Case {
    const char* name;
    std::vector<std::string> deleted;
    std::vector<std::string> left;
    std::string extension;  // of the older player's reload
    int32_t restored;
  } const cases[] = {
      {"CyrillicGoesJapaneseStays", {kCyrillic}, {"a", kLatin, kJapanese}, ".m3u8", 2},
      {"OnlyCodePageNamesLeft", {kCyrillic, kJapanese}, {"a", kLatin}, ".m3u", 1},
      {"LatinBeforeCurrent", {kLatin}, {"a", kCyrillic, kJapanese}, ".m3u8", 2},
  };
  for (const PlayerKind& kind : kKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + "/" + c.name);
      platform.player.playlistWindow = kind.playlistWindow;
      Entries() = {"a", kLatin, kCyrillic, kJapanese};
      platform.player.position = 3;
      PlayerJournal().clear();
      Delete(c.deleted);
      EXPECT_EQ(Entries(), c.left);
      EXPECT_EQ(platform.player.position, c.restored);
      if (!kind.playlistWindow) {
        EXPECT_TRUE(HandedAWorkFile(c.extension));
      }
      EXPECT_TRUE(WorkFilesLeft().empty());
      EXPECT_TRUE(platform.boxes.empty());
    }
  }
}

TEST_F(PlaylistEdits, DeleteReadsOnlyAFileThePlayerJustWrote) {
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
    EXPECT_EQ(PlayerJournal(), (Journal{"260", "pe 108", "120"}));
    const std::string read = c.fileThere ? written : profile + "winamp.m3u";
    EXPECT_EQ(platform.boxes,
              (std::vector<std::string>{"Lirobox|The player's playlist could not be read: " + read}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{kCyrillic, "b"}));
    EXPECT_EQ(platform.refreshes, 1);  // only the first delete's
  }
}

TEST_F(PlaylistEdits, ReloadKeepsInformationLines) {
  platform.player.playlistWindow = false;
  platform.player.text =
      "#EXTM3U\r\n#EXTINF:5,A\r\nC:\\a.mp3\r\n#EXTINF:6,B\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n";
  platform.player.entries = {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"};
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  EXPECT_TRUE(plugin->FsDeleteFile("\\C:\\a.mp3"));
  platform.player.text.reset();  // from now on it writes what it holds
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  EXPECT_EQ(platform.player.lastAdded, "#EXTM3U\r\n#EXTINF:6,B\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\b.mp3", "C:\\c.mp3"}));
}

TEST_F(PlaylistEdits, DeleteOfASingleEntryOutsideABracket) {
  for (const PlayerKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    platform.player.playlistWindow = kind.playlistWindow;
    Entries() = {"a", "b", "c"};
    platform.player.position = 2;
    platform.refreshes = 0;
    EXPECT_TRUE(plugin->FsDeleteFile("\\b"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(platform.player.position, 1);
    EXPECT_EQ(platform.refreshes, 1);
  }
}

TEST_F(PlaylistEdits, DeleteWithUnreadablePlaylistLeavesThePlaylist) {
  Entries() = {"a", "b"};
  platform.player.writes = false;
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  EXPECT_FALSE(plugin->FsDeleteFile("\\a"));
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(SentStartingWith("pe 104"));
}

TEST_F(PlaylistEdits, LargeDeleteReadsThePlaylistOnce) {
  // 100,000 entries, every other one deleted: a quadratic look-up would take
  // minutes here.
  platform.player.playlistWindow = false;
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

// An older player whose "/ADD" fails while a delete of 1 of 4 entries
// runs: the list it ends with is the old one, and the user is told.
TEST_F(PlaylistEdits, FailingAddOfAReloadPutsTheOldListBack) {
  FakePlayer& p = platform.player;
  p.playlistWindow = false;
  Entries() = {"a", "b", "c", "d"};
  p.position = 2;
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  EXPECT_TRUE(plugin->FsDeleteFile("\\b"));
  // The next "/ADD" is the reload's: it fails.
  p.faultStep = p.steps + 1;
  p.fault = FakePlayer::Fault::Ignore;
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(p.position, 2);
  EXPECT_EQ(platform.boxes,
            (std::vector<std::string>{"Lirobox|The player did not take the changed playlist. Nothing "
                                      "was removed: the old playlist was put back."}));
  EXPECT_TRUE(WorkFilesLeft().empty());
}

// The player's program cannot be started while a window of its class
// answers (no winamp.exe in the settings' folder, or another player of the
// same class): an older player's list is never cleared then.
TEST_F(PlaylistEdits, NoReloadWhenTheProgramIsNotThePlayers) {
  FakePlayer& p = platform.player;
  p.playlistWindow = false;
  p.programRunsThePlayer = false;
  Entries() = {"a", "b", "c", "d"};
  Delete({"b"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(Sent("101"));
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_NE(platform.boxes[0].find("is not the program of the player that runs"), std::string::npos);
  // A current player is changed in place all the same.
  p.playlistWindow = true;
  Delete({"b"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "c", "d"}));
}

// ---- Faults ----

// Every operation against a player that fails at one step of its protocol,
// for every step and every kind of failure: afterwards the player holds the
// old list or the intended one, and the user was told when it is the old
// one. The one other outcome allowed: a player that stops answering for
// good between two removals (or appends) of one in-place change keeps the
// ones made, all of them changes the user asked for, and the box says how
// many.
TEST_F(PlaylistEdits, FaultAtAnyStepLeavesTheOldOrTheIntendedList) {
  using Fault = FakePlayer::Fault;
  const std::vector<std::string> before = {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3", "C:\\d.mp3"};
  struct Operation {
    const char* name;
    std::function<void(Plugin&)> run;
    std::vector<std::string> intended;
  };
  auto put = [](Plugin& p, std::vector<std::string> files) {
    p.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_PUT_MULTI);
    for (const auto& f : files) p.FsPutFile(f);
    p.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_PUT_MULTI);
  };
  auto del = [](Plugin& p, std::vector<std::string> names) {
    p.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
    for (const auto& n : names) p.FsDeleteFile("\\" + n);
    p.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  };
  const Operation operations[] = {
      {"add 2", [&](Plugin& p) { put(p, {"C:\\x.mp3", "C:\\y.mp3"}); },
       {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3", "C:\\d.mp3", "C:\\x.mp3", "C:\\y.mp3"}},
      {"delete 1 of 4", [&](Plugin& p) { del(p, {"C:\\b.mp3"}); },
       {"C:\\a.mp3", "C:\\c.mp3", "C:\\d.mp3"}},
      {"delete 2 of 4", [&](Plugin& p) { del(p, {"C:\\b.mp3", "C:\\d.mp3"}); },
       {"C:\\a.mp3", "C:\\c.mp3"}},
      {"open", [&](Plugin& p) { p.FsExecuteFile("\\C:\\c.mp3", "open"); }, before},
  };
  const std::pair<Fault, const char*> faults[] = {
      {Fault::Hang, "hang"}, {Fault::Stall, "stall"}, {Fault::Ignore, "ignore"}, {Fault::Late, "late"}};

  // One run: a fresh plugin and player; the fault at `step` of the
  // operation (-1: none). The steps the operation took.
  struct Outcome {
    std::vector<std::string> entries;
    std::vector<std::string> boxes;
    int steps = 0;
    bool workFilesLeft = false;
  };
  auto runOnce = [&](bool playlistWindow, bool stopped, const Operation& op, int step, Fault fault) {
    FakePlatform rig;
    rig.settings = Settings();
    FakePlayer& p = rig.player;
    p.playlistFile = platform.player.playlistFile;
    p.writesUtf8 = true;
    p.playlistWindow = playlistWindow;
    p.entries = before;
    p.position = 2;
    p.Write();
    Plugin plugin(rig, 0);
    plugin.FsInit(7);
    // A listing first, as the file manager shows the folder before any
    // operation on it.
    plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_LIST);
    FindRecord r;
    if (plugin.FsFindFirst("\\", r)) {
      while (plugin.FsFindNext(r)) {
      }
      plugin.FsFindClose();
    }
    plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_LIST);
    // A player closed since: the operation starts it (one more step).
    if (stopped) p.running = false;
    const int start = p.steps;
    if (step >= 0) {
      p.faultStep = start + step;
      p.fault = fault;
    }
    op.run(plugin);
    Outcome o;
    o.entries = p.entries;
    o.boxes = rig.boxes;
    o.steps = p.steps - start;
    o.workFilesLeft = !WorkFilesLeft().empty();
    for (const auto& f : WorkFilesLeft()) std::filesystem::remove(dir.Path() / f);
    return o;
  };

  int totalRuns = 0, otherRuns = 0, partialRuns = 0, keptRuns = 0;
  for (const PlayerKind& kind : kKinds) {
   for (const bool stopped : {false, true}) {
    for (const Operation& op : operations) {
      if (stopped && std::string(op.name) == "open") continue;  // open needs a listing of a running player
      const int steps = runOnce(kind.playlistWindow, stopped, op, -1, Fault::None).steps;
      int runs = 0, old = 0, intended = 0, partial = 0, kept = 0, other = 0;
      for (const auto& [fault, faultName] : faults) {
        for (int step = 0; step <= steps; ++step) {
          SCOPED_TRACE(std::string(kind.name) + (stopped ? " (not running) " : " ") + op.name + ", " +
                       faultName + " at step " + std::to_string(step));
          const Outcome o = runOnce(kind.playlistWindow, stopped, op, step, fault);
          ++runs;
          const bool told = !o.boxes.empty();
          if (o.entries == op.intended) {
            ++intended;
          } else if (o.entries == before) {
            ++old;
            EXPECT_TRUE(told) << "the old list, and the user was not told";
          } else {
            // Some of the change made: between the old list and the
            // intended one (the lists here are sorted), and the user told.
            auto within = [](const std::vector<std::string>& small, const std::vector<std::string>& mid,
                             const std::vector<std::string>& large) {
              return std::includes(mid.begin(), mid.end(), small.begin(), small.end()) &&
                     std::includes(large.begin(), large.end(), mid.begin(), mid.end());
            };
            const bool between = within(op.intended, o.entries, before) || within(before, o.entries, op.intended);
            if (between && told) {
              ++partial;
            } else if (told && o.boxes.back().find("kept in") != std::string::npos) {
              // A player that stops answering for good between the clear
              // and the reload of an older player's list: the list is in
              // the file the box names.
              ++kept;
            } else {
              ++other;
              ADD_FAILURE() << "the player ends with a list that is neither the old nor the intended one";
            }
          }
          // A work file stays only when a box names it.
          if (o.workFilesLeft) {
            EXPECT_TRUE(told && o.boxes.back().find("kept in") != std::string::npos);
          }
        }
      }
      std::printf("[ faults  ] %-13s %-11s %-14s %2d steps x 4 faults: %3d runs, %3d old, %3d "
                  "intended, %d part done, %d kept in a file, %d other\n",
                  kind.name, stopped ? "not running" : "running", op.name, steps + 1, runs, old,
                  intended, partial, kept, other);
      totalRuns += runs;
      otherRuns += other;
      partialRuns += partial;
      keptRuns += kept;
    }
   }
  }
  std::printf("[ faults  ] %d runs; ended neither old nor intended: %d part done and told, %d "
              "kept in a file the box names, %d other\n",
              totalRuns, partialRuns, keptRuns, otherRuns);
  EXPECT_EQ(otherRuns, 0);
}

}  // namespace
}  // namespace lirobox
