// The commands behind FsExecuteFile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lirobox_version.h"
#include "tests/plugin/panel_fixture.h"

namespace lirobox {
namespace {

using namespace testing;

// Sends verbs to the plugin through FsExecuteFile and checks the return code together with the
// traces left in platform and PlayerJournal(): folder dialogs, copies, boxes, started programs and
// messages to the player. A test first sets Settings() or Entries(), calls FsInit(7) again when
// the settings changed, and calls List() when the verb acts on a panel entry. Listing leaves
// traces of its own, so tests clear the journal between List() and the verb under test. FS_EXEC_OK
// alone proves little, because ignored verbs return it too; the recorded traces tell the cases
// apart.
class PanelCommands : public PanelTest {};

// ---- Commands ----

TEST_F(PanelCommands, SaveVerbs) {
  // The word quote and its argument match in any case, and save also works alone. The spacing is
  // strict: a second blank or a trailing one makes the verb unknown, which still answers
  // FS_EXEC_OK but opens no dialog.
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
    // Both logs grow across calls, so without clearing them the 1u and 0u below would hold for the
    // first case only.
    platform.browses.clear();
    platform.copies.clear();
    EXPECT_EQ(plugin->FsExecuteFile("\\", c.verb), FS_EXEC_OK);
    EXPECT_EQ(platform.browses.size(), c.saves ? 1u : 0u);
    EXPECT_EQ(platform.copies.size(), c.saves ? 1u : 0u);
  }
}

TEST_F(PanelCommands, SaveCopiesIntoThePickedFolder) {
  Entries() = {"C:\\a.mp3"};
  const std::string folder = "C:\\out";
  // The answer ends in a separator here, unlike the plain C:\out of the other tests, so a save
  // that added its own would produce C:\out\\Lirobox.m3u.
  platform.browseAnswer = folder + "\\";
  // The trailing separator is kept, and none is added.
  EXPECT_EQ(plugin->FsExecuteFile("\\", "quote save"), FS_EXEC_OK);
  EXPECT_EQ(platform.browses, (std::vector<std::string>{"Save playlist"}));
  ASSERT_EQ(platform.copies.size(), 1u);
  // A copy is recorded as source|target. The source is the file the player wrote, and the target
  // name is fixed.
  EXPECT_EQ(platform.copies[0], platform.player.playlistFile + "|" + folder + "\\Lirobox.m3u");
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
}

TEST_F(PanelCommands, SaveCopiesTheUtf8PlaylistAsSuch) {
  std::filesystem::create_directory(dir.Path() / "profile");
  // The player's folder is given as a wide string and the expected paths as UTF-8, so this test
  // also covers the conversion between the two.
  const std::string profile = dir.File("profile") + "/";
  platform.player.m3uFolderW = Utf8ToWide(profile);
  platform.player.playlistFile = profile + "winamp.m3u";
  // playlistFile still names winamp.m3u, yet the copy must come from winamp.m3u8 and keep that
  // extension in the target, so the UTF-8 content is not passed off as a plain m3u.
  platform.player.writesUtf8 = true;
  Entries() = {kJapanese};
  const std::string folder = "C:\\\xE9\x9F\xB3\\";  // a folder with a Japanese name
  platform.browseAnswer = folder;
  EXPECT_EQ(plugin->FsExecuteFile("\\", "quote save"), FS_EXEC_OK);
  EXPECT_EQ(platform.copies, (std::vector<std::string>{profile + "winamp.m3u8|" + folder + "Lirobox.m3u8"}));
}

TEST_F(PanelCommands, SaveReportsAFailedCopy) {
  Entries() = {"C:\\a.mp3"};
  platform.browseAnswer = "C:\\out";
  platform.copySucceeds = false;
  EXPECT_EQ(plugin->FsExecuteFile("\\", "quote save"), FS_EXEC_ERROR);
  // The attempt is recorded even though it fails, which shows that the error comes from the copy
  // and not from an earlier step.
  EXPECT_EQ(platform.copies.size(), 1u);
}

TEST_F(PanelCommands, SaveCancelledCopiesNothing) {
  // With this answer no folder is picked. Giving up the dialog is not an error, so the verb still
  // returns FS_EXEC_OK.
  platform.browseAnswer = "?";
  EXPECT_EQ(plugin->FsExecuteFile("\\", "quote save"), FS_EXEC_OK);
  EXPECT_TRUE(platform.copies.empty());
}

TEST_F(PanelCommands, NothingRunsWithoutSettings) {
  // Default settings stand for a plugin that has none. Even the about verb, which needs no path,
  // must then fail, and none of the verbs may leave a box, a dialog or a started program.
  Settings() = TSettings{};
  plugin->FsInit(7);
  for (const char* verb : {"quote save", "open", "properties", "quote about"}) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(plugin->FsExecuteFile("\\", verb), FS_EXEC_ERROR);
  }
  EXPECT_TRUE(platform.browses.empty());
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.starts.empty());
}

TEST_F(PanelCommands, OpenPlaysTheEntry) {
  Entries() = {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"};
  List();
  PlayerJournal().clear();
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\b.mp3", "open"), FS_EXEC_OK);
  // The entry is found by name and sent as a zero-based index: b.mp3 is second of three, hence
  // "121 1".
  EXPECT_EQ(PlayerJournal(), (Journal{"120", "121 1", "40047", "40045"}));
  PlayerJournal().clear();
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\zzz.mp3", "open"), FS_EXEC_OK);
  // A name not in the playlist becomes index -1, and the two messages after it are sent all the
  // same.
  EXPECT_EQ(PlayerJournal(), (Journal{"120", "121 -1", "40047", "40045"}));
  EXPECT_FALSE(PlaylistHeldOpen());
}

TEST_F(PanelCommands, OpenAndPropertiesOfAnyName) {
  platform.player.writesUtf8 = true;
  Entries() = {"C:\\a.mp3", kLatin, kCyrillic, kJapanese};
  List();
  // Starts at 1 because entry 0 is the plain ASCII name; the other three need UTF-8 to survive the
  // trip from playlist to panel and back to an index.
  for (int32_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    PlayerJournal().clear();
    platform.starts.clear();
    EXPECT_EQ(plugin->FsExecuteFile("\\" + Entries()[i], "open"), FS_EXEC_OK);
    EXPECT_EQ(PlayerJournal(), (Journal{"120", "121 " + std::to_string(i), "40047", "40045"}));
    EXPECT_EQ(plugin->FsExecuteFile("\\" + Entries()[i], "properties"), FS_EXEC_OK);
    EXPECT_EQ(platform.starts, (std::vector<std::string>{"C:\\tools\\lirotag.exe|\\" + Entries()[i]}));
  }
}

TEST_F(PanelCommands, OpenWithUnreadablePlaylistSendsNothingMore) {
  Entries() = {"C:\\a.mp3"};
  List();
  // The old file has to go as well as the writing: if it stayed, the plugin could still read the
  // entries from it. The request "120" is sent, but with nothing to read no index or later message
  // may follow.
  std::filesystem::remove(platform.player.playlistFile);
  platform.player.writes = false;
  PlayerJournal().clear();
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\a.mp3", "open"), FS_EXEC_OK);
  EXPECT_EQ(PlayerJournal(), (Journal{"120"}));
}

TEST_F(PanelCommands, EntryCommandsNeedTheRootListed) {
  Entries() = {"C:\\a.mp3"};
  // Listing another folder leaves the root unlisted, so the entry cannot be resolved although the
  // playlist contains it. Both verbs are then ignored without even asking the player for its
  // playlist.
  List("\\Music");
  PlayerJournal().clear();
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\a.mp3", "open"), FS_EXEC_OK);
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\a.mp3", "properties"), FS_EXEC_OK);
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_TRUE(platform.starts.empty());
}

TEST_F(PanelCommands, PropertiesStartsTheEditorWithTheRemoteName) {
  Entries() = {"C:\\Music\\Song.mp3"};
  List();
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\Music\\Song.mp3", "properties"), FS_EXEC_OK);
  // A start is recorded as program|argument. The argument is the remote name with its leading
  // backslash, not the bare file path.
  EXPECT_EQ(platform.starts,
            (std::vector<std::string>{"C:\\tools\\lirotag.exe|\\C:\\Music\\Song.mp3"}));
  // Verbs are compared exactly.
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\Music\\Song.mp3", "Properties"), FS_EXEC_OK);
  EXPECT_EQ(platform.starts.size(), 1u);
}

TEST_F(PanelCommands, PropertiesWithoutEditorStartsNothing) {
  // An empty editor path switches the verb off quietly: the answer stays FS_EXEC_OK, unlike the
  // empty SettingsPath on the root, which is an error.
  Settings().EditorPath = "";
  plugin->FsInit(7);
  Entries() = {"C:\\a.mp3"};
  List();
  EXPECT_EQ(plugin->FsExecuteFile("\\C:\\a.mp3", "properties"), FS_EXEC_OK);
  EXPECT_TRUE(platform.starts.empty());
}

TEST_F(PanelCommands, PropertiesOnTheRootStartsTheSettingsBesideThePlugin) {
  // The configured path only has to be non-empty. The program started is settings.exe in the
  // plugin's own folder, whatever path is set here, and it gets no argument.
  Settings().SettingsPath = "C:\\elsewhere\\other.exe";
  plugin->FsInit(7);
  EXPECT_EQ(plugin->FsExecuteFile("\\", "properties"), FS_EXEC_OK);
  EXPECT_EQ(platform.starts, (std::vector<std::string>{"C:\\tc\\plugins\\settings.exe|"}));
  Settings().SettingsPath = "";
  plugin->FsInit(7);
  EXPECT_EQ(plugin->FsExecuteFile("\\", "properties"), FS_EXEC_ERROR);
  // Still the one start from the first call, so the failing call started nothing.
  EXPECT_EQ(platform.starts.size(), 1u);
}

TEST_F(PanelCommands, AboutShowsNameVersionAndPurpose) {
  for (const char* verb : {"quote about", "QUOTE About", "about"}) {
    SCOPED_TRACE(verb);
    platform.boxes.clear();
    EXPECT_EQ(plugin->FsExecuteFile("\\", verb), FS_EXEC_OK);
    ASSERT_EQ(platform.boxes.size(), 1u);
    // A box is recorded as title|text.
    EXPECT_EQ(platform.boxes[0], "Lirobox|" + Commands::AboutText());
  }
  EXPECT_NE(Commands::AboutText().find(std::string("Lirobox ") + LIROBOX_VERSION), std::string::npos);
  EXPECT_TRUE(PlayerJournal().empty());
}

TEST_F(PanelCommands, OtherVerbsDoNothing) {
  Entries() = {"C:\\a.mp3"};
  List();
  PlayerJournal().clear();
  // Unlike save and about, open is compared exactly and takes no quote prefix, so "Open" and
  // "quote open" on a listed entry must leave the player alone.
  for (const char* verb : {"", "chmod 777", "quote", "Open", "quote open"}) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(plugin->FsExecuteFile("\\C:\\a.mp3", verb), FS_EXEC_OK);
  }
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_TRUE(platform.starts.empty());
}

}  // namespace
}  // namespace lirobox
