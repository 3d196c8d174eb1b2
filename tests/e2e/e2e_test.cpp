// The real plugin end to end under Wine: tchost.exe loads lirobox.wfx (or
// .wfx64), the stand-in winamp.exe plays the player, and the stubs stand in
// for the editor and settings.exe, each test in its own folder (see
// end_to_end_win.h); the tests assert the host's output, the files and the
// player's journal.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lirobox_version.h"
#include "base/codepage.h"
#include "tests/e2e/end_to_end_win.h"

namespace lirobox {
namespace {

using namespace lirobox::testing;
namespace fs = std::filesystem;

// ---- Listing ----

TEST_F(EndToEnd, HostSeesTheRootNameAndInit) {
  Playlist({});
  Lines out = Host({"rootname 4", "rootname 1"});
  // Three root lines come back for two commands, so the host prints one of its own before them,
  // with the whole name. The number in the command is the room for the name with its end mark: 4
  // leaves three letters, "Lir", and 1 leaves an empty name.
  EXPECT_EQ(Starting(out, "root\t"), (Lines{"root\tLirobox", "root\tLir", "root\t"}));
  EXPECT_EQ(Starting(out, "init\t"), (Lines{"init\t0"}));
}

TEST_F(EndToEnd, ModeZeroListsNamesOnly) {
  std::string a = Song("a.mp3");
  // The same song stands first and last, with a missing file between, so the listing must keep
  // duplicates, order and dead entries alike.
  Playlist({a, "C:\\missing\\b.mp3", a});
  Ini("DisplayMode=0\r\n");
  Lines out = Host({"list"});
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[0]), (std::vector<std::string>{a, "C:\\missing\\b.mp3", a}));
  for (const auto& e : listings[0].entries) {
    // The song exists and has a size, yet it shows the same zeroed fields as the missing file: in
    // mode 0 no data of the files reaches the listing.
    EXPECT_EQ(e.size, "0");
    EXPECT_EQ(e.date, "-");
    EXPECT_EQ(e.attributes, "00000000");
  }
  // The player was not running: the first message started it.
  Lines journal = PlayerJournal();
  ASSERT_GE(journal.size(), 4u);
  EXPECT_EQ(journal[0], "cmdline \"" + playerFolder + "winamp.exe\"");
  EXPECT_EQ(journal[1], "show 5");
  // One listing costs three messages. The reply to 124 is the number of entries, 3 here with the
  // duplicate counted.
  EXPECT_EQ(PlayerMessages(), (Lines{"ipc 120 -> 0", "ipc 124 -> 3", "ipc 104 -> 0"}));
}

TEST_F(EndToEnd, ModeOneShowsEachFilesData) {
  std::string a = Song("a.mp3", std::string(12345, 'a'));
  Playlist({a, "C:\\missing\\b.mp3"});
  Ini("DisplayMode=1\r\n");
  auto listings = Listings(Host({"list"}));
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  ASSERT_EQ(listings[0].entries.size(), 2u);
  // 12345 bytes were written for this song, so the number below can come from nothing but the file
  // itself.
  EXPECT_EQ(listings[0].entries[0].name, a);
  EXPECT_EQ(listings[0].entries[0].size, "12345");
  EXPECT_NE(listings[0].entries[0].date, "-");
  EXPECT_EQ(listings[0].entries[0].attributes, "00000020");  // archive
  // A missing file is listed with zeroed fields.
  EXPECT_EQ(listings[0].entries[1].size, "0");
  EXPECT_EQ(listings[0].entries[1].date, "-");
  EXPECT_EQ(listings[0].entries[1].attributes, "00000000");
}

TEST_F(EndToEnd, ModeTwoShowsPlayTimesWithProgress) {
  std::string a = Song("long.mp3", XingMp3(9605));  // 250.91 s
  std::string b = Song("three.mp3", CbrMp3(48000)); // 3.0 s
  std::string c = Song("text.mp3", std::string(4000, 't'));
  Playlist({a, b, c, "C:\\missing.mp3"});
  Ini("DisplayMode=2\r\n");
  Lines out = Host({"list"});
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  ASSERT_EQ(listings[0].entries.size(), 4u);
  // In mode 2 the size column holds whole seconds, cut and not rounded: 250.91 s gives 250. A file
  // without MP3 audio and a missing file both give 0, while the attributes still come from the
  // file.
  EXPECT_EQ(listings[0].entries[0].size, "250");
  EXPECT_EQ(listings[0].entries[1].size, "3");
  EXPECT_EQ(listings[0].entries[2].size, "0");
  EXPECT_EQ(listings[0].entries[3].size, "0");
  EXPECT_EQ(listings[0].entries[0].attributes, "00000020");
  // The percentage is the entry's place in the list: with four entries, the second gives 2 * 100 /
  // 4 = 50, the third 75 and the last 100. No line is expected for the first entry, and a missing
  // file is reported like the others.
  EXPECT_EQ(Starting(out, "progress\t"),
            (Lines{"progress\t50\t" + b + "\tLirobox" + b + "\tplugin=1",
                   "progress\t75\t" + c + "\tLirobox" + c + "\tplugin=1",
                   "progress\t100\tC:\\missing.mp3\tLiroboxC:\\missing.mp3\tplugin=1"}));
}

TEST_F(EndToEnd, CancelTurnsTheRestIntoModeOne) {
  std::vector<std::string> songs;
  // 48000 bytes of this audio last 3 s, so 64000 bytes last 4 s. A play time (4) and a file size
  // (64000) can then be told apart at a glance in the list of sizes.
  for (int i = 0; i < 5; ++i) songs.push_back(Song("s" + std::to_string(i) + ".mp3", CbrMp3(64000)));
  Playlist(songs);
  Ini("DisplayMode=2\r\n");
  // Both listings run in one host, so the second one also shows that a cancel leaves nothing
  // behind in the loaded plugin. "cancel 0" switches the host's cancelling off before it.
  Lines out = Host({"cancel 3", "list", "cancel 0", "list"});
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  std::vector<std::string> sizes, again;
  for (const auto& e : listings[0].entries) sizes.push_back(e.size);
  for (const auto& e : listings[1].entries) again.push_back(e.size);
  // The third entry still shows its play time (4 s); the rest their sizes.
  EXPECT_EQ(sizes, (std::vector<std::string>{"4", "4", "4", "64000", "64000"}));
  EXPECT_EQ(Starting(out, "cancelled\t"), (Lines{"cancelled\t3"}));
  // The next listing reads the settings again: mode 2.
  EXPECT_EQ(again, (std::vector<std::string>{"4", "4", "4", "4", "4"}));
}

TEST_F(EndToEnd, SettingsAreReadAgainAtEachListing) {
  std::string a = Song("a.mp3", std::string(777, 'a'));
  Playlist({a});
  // This file replaces lirobox.ini whole while the host runs, so it must name the player's folder
  // itself. Without that line the second listing would fail for want of a player, not show mode 1.
  WriteAll(dir.File("mode1.ini"), "[Path]\r\nWinampFolder=" + playerFolder + "\r\n[Mode]\r\nDisplayMode=1\r\n");
  Ini("DisplayMode=0\r\n");
  auto listings = Listings(Host({"list", "copy " + dir.File("mode1.ini") + "|" + pluginFolder + "lirobox.ini", "list"}));
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  // The same song of 777 bytes shows 0 under mode 0 and its size under mode 1, which tells which
  // settings a listing used.
  EXPECT_EQ(listings[0].entries.at(0).size, "0");
  EXPECT_EQ(listings[1].entries.at(0).size, "777");
}

TEST_F(EndToEnd, EmptyPlaylistIsAnEmptyFolder) {
  Playlist({});
  auto listings = Listings(Host({"list"}));
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  EXPECT_TRUE(listings[0].entries.empty());
  // An empty list is reported through the error code that ends a file search, the same one a
  // refused folder gives in the tests below.
  EXPECT_EQ(listings[0].error, ERROR_NO_MORE_FILES);
}

TEST_F(EndToEnd, SubFolderCannotBeListed) {
  Playlist({"C:\\a.mp3"});
  // The root is not listed in this run, so the open that follows has no entries to look its name
  // up in.
  auto listings = Listings(Host({"list \\Music", "open C:\\a.mp3"}));
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  EXPECT_EQ(listings[0].error, ERROR_NO_MORE_FILES);
  // Entry commands act only after the root was listed.
  for (const auto& l : PlayerMessages()) EXPECT_EQ(l.find("command"), std::string::npos) << l;
}

TEST_F(EndToEnd, SettingsMissingShowTheBoxAndStartSettings) {
  struct Case {
    const char* name;
    bool writeIni;
    std::string ini;
  } const cases[] = {
      {"NoIniFile", false, ""},
      {"EmptyWinampFolder", true, "[Path]\r\nWinampFolder=\r\n[Mode]\r\nDisplayMode=2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one plugin folder. The settings file and the journal of settings.exe go
    // first, or the second case would find the line that the first one left.
    DeleteFileA((pluginFolder + "lirobox.ini").c_str());
    DeleteFileA((pluginFolder + "journal.txt").c_str());
    if (c.writeIni) WriteAll(pluginFolder + "lirobox.ini", c.ini);
    Playlist({"C:\\a.mp3"});
    Lines out = Host({"list", "quote save", "props"});
    // Three commands fail in this run, but one box is expected: the listing shows it, and the two
    // commands after it fail with exit code 1 and no box.
    EXPECT_EQ(Starting(out, "box\t"),
              (Lines{"box\tLirobox\tMain ini file not found or have incorrect Winamp path."}));
    auto listings = Listings(out);
    ASSERT_EQ(listings.size(), 1u) << lastOutput;
    EXPECT_EQ(listings[0].error, ERROR_NO_MORE_FILES);
    // Every command fails without settings, and no browser is shown.
    EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t1\tquote save\t\\", "exec\t1\tproperties\t\\"}));
    EXPECT_TRUE(Starting(out, "browser").empty());
    // settings.exe beside the plugin was started once, with no arguments.
    Lines started = WaitForLine(pluginFolder + "journal.txt",
                                "settings [\"" + pluginFolder + "settings.exe\"]");
    // The program runs on its own and may write its line after the host has ended, hence the wait.
    // The comparison is with the whole journal, so a second start would show here.
    EXPECT_EQ(started, (Lines{"settings [\"" + pluginFolder + "settings.exe\"]"}));
    // No player is started from a bare "winamp.exe".
    EXPECT_TRUE(PlayerJournal().empty());
  }
}

// ---- Add ----

TEST_F(EndToEnd, AddTakesFilteredExistingNewFiles) {
  // Six files are offered and two get in. old.mp3 is in the list already, other.ogg and README do
  // not match the filter, and missing.mp3 is not on the disk. Upper.MP3 is taken by the item
  // "mp3", so case does not count.
  std::string old = Song("old.mp3");
  std::string upper = Song("Upper.MP3");
  std::string wav = Song("sound.wav");
  std::string ogg = Song("other.ogg");
  std::string noExt = Song("README");
  Playlist({old});
  Ini("ExtFilter=mp3:wav\r\n");
  Lines out = Host({"list", "put " + old + "|" + upper + "|" + wav + "|" + ogg + "|" + noExt + "|" +
                                music + "missing.mp3"});
  // Every file counts as copied, taken or not.
  EXPECT_EQ(Starting(out, "put\t"),
            (Lines{"put\t0\t" + old, "put\t0\t" + upper, "put\t0\t" + wav, "put\t0\t" + ogg,
                   "put\t0\t" + noExt, "put\t0\t" + music + "missing.mp3"}));
  // One refresh serves the whole batch of six. It is also why two listings are expected below
  // although the commands hold one "list": the host lists again when asked to. The add and delete
  // tests that follow count on the same thing.
  EXPECT_EQ(Starting(out, "refresh"), (Lines{"refresh\t1075\t540"}));
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{old, upper, wav}));
  // The player took each name by message: no process, no work playlist.
  EXPECT_EQ(Starting(PlayerMessages(), "copydata"),
            (Lines{"copydata 1100 " + upper, "copydata 1100 " + wav}));
  // The journal gets a "cmdline" line when the player's program starts. A song handed over by a
  // second start would add another line, so one line means the messages did the work.
  EXPECT_TRUE(Starting(PlayerJournal(), "cmdline").size() == 1u) << lastOutput;
  EXPECT_TRUE(fs::is_empty(temp));
}

// lirobox.ini is written in the code page (1252 here): an item of ExtFilter
// with a letter outside ASCII takes the files of that extension.
TEST_F(EndToEnd, AddTakesANonAsciiExtensionOfTheFilter) {
  std::string old = Song("old.mp3");
  std::string summer = Song("summer.\xC3\xA9t\xC3\xA9");  // .ete with e-acute twice
  std::string wav = Song("sound.wav");
  Playlist({old});
  // The letter is the single byte E9 here and the two bytes C3 A9 in the song's name above, so the
  // two match only once both are in one encoding. sound.wav is offered as well to show that the
  // filter still refuses what it does not name.
  Ini("ExtFilter=mp3:\xE9t\xE9\r\n");
  auto listings = Listings(Host({"list", "put " + summer + "|" + wav}));
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{old, summer}));
}

TEST_F(EndToEnd, AddOfDuplicatesWhenAllowed) {
  std::string a = Song("a.mp3");
  Playlist({a});
  Ini("DisableMulti=0\r\n");
  auto listings = Listings(Host({"list", "put " + a + "|" + a}));
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  // One entry was there and the batch names the song twice. Neither the entry in the list nor the
  // first copy in the batch stops the next one, which makes three.
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{a, a, a}));
}

TEST_F(EndToEnd, SingleCopyIsAdded) {
  std::string a = Song("a.mp3");
  std::string b = Song("b.mp3");
  Playlist({a});
  Lines out = Host({"list", "put1 " + b});
  EXPECT_EQ(Starting(out, "put1\t"), (Lines{"put1\t0\t" + b}));
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{a, b}));
}

// ---- Delete ----

TEST_F(EndToEnd, DeleteKeepsTheCurrentEntry) {
  // Entry d has index 3, above both entries to delete, so its index must drop by two for it to
  // stay the current one.
  Playlist({"C:\\m\\a.mp3", "C:\\m\\b.mp3", "C:\\m\\c.mp3", "C:\\m\\d.mp3", "C:\\m\\e.mp3"});
  Lines out = Host({"list", "open C:\\m\\d.mp3", "delete C:\\m\\a.mp3|C:\\m\\b.mp3"});
  // The host prints -1 for a delete that was accepted: both names are gone from the next listing.
  EXPECT_EQ(Starting(out, "delete\t"), (Lines{"delete\t-1\tC:\\m\\a.mp3", "delete\t-1\tC:\\m\\b.mp3"}));
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[1]),
            (std::vector<std::string>{"C:\\m\\c.mp3", "C:\\m\\d.mp3", "C:\\m\\e.mp3"}));
  // From the start of the delete: the changed mark cleared, position 3,
  // the list checked unchanged, the entries removed in place from the
  // highest index down; the player kept d current itself (now at 1).
  // (The link asks for the playlist window once per call of the host.)
  Lines messages;
  for (const auto& l : PlayerMessages()) {
    if (l != "ipc 260 wparam=1 -> 1") messages.push_back(l);
  }
  // This command is the last message of an open, as OpenPlaysTheEntry shows, so what follows it
  // belongs to the delete. The end must be ruled out before the step to start + 1.
  auto start = std::find(messages.begin(), messages.end(), "command 40045");
  ASSERT_NE(start, messages.end()) << lastOutput;
  Lines fromDelete(start + 1, messages.end());
  // The messages after the ninth belong to the listing that follows the delete and are cut off.
  // The length is checked first because resize would fill a shorter list with empty lines and blur
  // the failure.
  ASSERT_GE(fromDelete.size(), 9u) << lastOutput;
  fromDelete.resize(9);
  // Index 1 goes before index 0: removing a first would move b from 1 to 0, and the second removal
  // would then hit c. The count falls from 5 to 3, and d moves from 3 to 3 - 2 = 1.
  EXPECT_EQ(fromDelete, (Lines{"pe 108", "ipc 120 -> 3", "pe 107 -> 0", "pe 101 -> 5", "pe 104 1",
                               "pe 104 0", "pe 101 -> 3", "ipc 125 -> 1", "ipc 120 -> 1"}));
  EXPECT_TRUE(Starting(messages, "ipc 101").empty());
}

TEST_F(EndToEnd, DeleteOfDuplicatesRemovesBoth) {
  Playlist({"C:\\a.mp3", "C:\\x.mp3", "C:\\b.mp3", "C:\\x.mp3"});
  // The host passes the name once per marked row, twice here. The entries at 1 and 3 must both go,
  // and the neighbours a and b must stay.
  auto listings = Listings(Host({"list", "delete C:\\x.mp3|C:\\x.mp3"}));
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
}

// ---- Commands ----

TEST_F(EndToEnd, OpenPlaysTheEntry) {
  Playlist({"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"});
  Lines out = Host({"list", "open C:\\b.mp3"});
  EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t0\topen\t\\C:\\b.mp3"}));
  // The first three messages are the listing's. The open has the player write its list once more,
  // then passes the index of b, counted from zero, before the two commands. The order matters,
  // since the commands act on the entry that is current at that moment.
  EXPECT_EQ(PlayerMessages(), (Lines{"ipc 120 -> 0", "ipc 124 -> 3", "ipc 104 -> 0", "ipc 120 -> 0",
                                     "ipc 121 wparam=1", "command 40047", "command 40045"}));
}

TEST_F(EndToEnd, PropertiesStartTheEditorAndTheSettings) {
  Playlist({"C:\\Music\\Song.mp3"});
  Lines out = Host({"list", "props C:\\Music\\Song.mp3", "props", "exec Properties|\\C:\\Music\\Song.mp3"});
  EXPECT_EQ(Starting(out, "exec\t"),
            (Lines{"exec\t0\tproperties\t\\C:\\Music\\Song.mp3", "exec\t0\tproperties\t\\",
                   "exec\t0\tProperties\t\\C:\\Music\\Song.mp3"}));
  // The editor's whole command line is the remote name.
  EXPECT_EQ(WaitForLine(toolsFolder + "journal.txt", "lirotag [\\C:\\Music\\Song.mp3]"),
            (Lines{"lirotag [\\C:\\Music\\Song.mp3]"}));
  // settings.exe gets its own quoted path as the command line and no argument, while the editor's
  // line above holds the remote name alone, with its leading backslash and without a program path.
  const std::string settings = "settings [\"" + pluginFolder + "settings.exe\"]";
  EXPECT_EQ(WaitForLine(pluginFolder + "journal.txt", settings), (Lines{settings}));
}

TEST_F(EndToEnd, PropertiesOnTheRootNeedsTheSettingsKey) {
  Playlist({"C:\\a.mp3"});
  // The file is written whole here, without the Ini helper, and holds a valid player folder and
  // nothing else. The failure below therefore comes from the missing key and not from an unknown
  // player.
  WriteAll(pluginFolder + "lirobox.ini", "[Path]\r\nWinampFolder=" + playerFolder + "\r\n");
  Lines out = Host({"list", "props"});
  EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t1\tproperties\t\\"}));
}

TEST_F(EndToEnd, SaveCopiesThePlaylistIntoThePickedFolder) {
  Playlist({"C:\\a.mp3", "C:\\b.mp3"});
  SaveFolder folder;
  // The player writes winamp.m3u8 beside winamp.m3u: the copy keeps that form.
  const std::string saved = folder.Path() + "\\Lirobox.m3u8";
  WriteAll(saved, "old contents");
  // The verb is in capitals here and in small letters in the next tests, and both forms reach the
  // save.
  Lines out = Host({"list", "browse " + folder.Path(), "quote SAVE"});
  EXPECT_EQ(Starting(out, "browser"), (Lines{"browser\tSave playlist\tpicked\t" + folder.Path()}));
  EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t0\tquote SAVE\t\\"}));
  // The old file is replaced by the playlist the player just wrote.
  EXPECT_EQ(ReadAll(saved), ReadAll(playerFolder + "winamp.m3u8"));
  // Looking for an entry as well keeps the comparison above from passing on two empty texts.
  EXPECT_NE(ReadAll(saved).find("C:\\b.mp3"), std::string::npos);
  EXPECT_FALSE(FileExists(folder.Path() + "\\Lirobox.m3u"));
}

TEST_F(EndToEnd, SaveOntoAReadOnlyFileReportsTheFailureAndKeepsIt) {
  Playlist({"C:\\a.mp3", "C:\\b.mp3"});
  SaveFolder folder;
  const std::string saved = folder.Path() + "\\Lirobox.m3u8";
  WriteAll(saved, "old contents");
  ASSERT_TRUE(SetFileAttributesA(saved.c_str(), FILE_ATTRIBUTE_READONLY));
  Lines out = Host({"list", "browse " + folder.Path(), "quote save"});
  // The attribute is taken off before the checks, so that the file can be deleted with its folder
  // whatever they find: Windows does not delete a read-only file.
  SetFileAttributesA(saved.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t1\tquote save\t\\"}));
  EXPECT_EQ(ReadAll(saved), "old contents");
}

TEST_F(EndToEnd, SaveCancelledCopiesNothing) {
  Playlist({"C:\\a.mp3"});
  SaveFolder folder;
  Lines out = Host({"list", "browse cancel", "quote save"});
  EXPECT_EQ(Starting(out, "browser"), (Lines{"browser\tSave playlist\tcancelled"}));
  // A cancelled choice is not an error, so the command still answers 0. The save onto a read-only
  // file above answers 1.
  EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t0\tquote save\t\\"}));
  EXPECT_FALSE(FileExists(folder.Path() + "\\Lirobox.m3u"));
  EXPECT_FALSE(FileExists(folder.Path() + "\\Lirobox.m3u8"));
}

TEST_F(EndToEnd, AboutShowsTheVersion) {
  Playlist({});
  Lines out = Host({"quote about"});
  Lines boxes = Starting(out, "box\t");
  ASSERT_EQ(boxes.size(), 1u) << lastOutput;
  auto f = Fields(boxes[0]);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1], "Lirobox");
  // rfind with position 0 tests for a beginning, so text after the version line is free to change.
  // The host prints a line break as a backslash and an n, which is why the expected text escapes
  // it.
  EXPECT_EQ(f[2].rfind(std::string("Lirobox ") + LIROBOX_VERSION + "\\n", 0), 0u) << f[2];
  EXPECT_EQ(Starting(out, "exec\t"), (Lines{"exec\t0\tquote about\t\\"}));
}

TEST_F(EndToEnd, CopyOutOfAMissingFileCopiesNothing) {
  Playlist({"C:\\a.mp3"});
  const std::string local = dir.File("copied.mp3");
  Lines out = Host({"list", "get C:\\a.mp3|" + local});
  // The entry is in the playlist but has no file behind it. The copy answers 2, and the names that
  // failed are gathered in one box.
  EXPECT_EQ(Starting(out, "get\t"), (Lines{"get\t2\tC:\\a.mp3\tno"}));
  EXPECT_FALSE(FileExists(local));
  EXPECT_EQ(Starting(out, "box\t"),
            (Lines{"box\tLirobox\tThese files were not found and were not copied:\\nC:\\a.mp3"}))
      << lastOutput;
}

TEST_F(EndToEnd, SlowPlayerIsWaitedFor) {
  Playlist({"C:\\a.mp3", "C:\\b.mp3"});
  WriteAll(playerFolder + "startdelay.txt", "1500");
  auto listings = Listings(Host({"list"}));
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[0]), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
  // These are the same three messages a player that starts at once receives, so the wait leaves no
  // extra ones in the journal.
  EXPECT_EQ(PlayerMessages(), (Lines{"ipc 120 -> 0", "ipc 124 -> 2", "ipc 104 -> 0"}));
}

// ---- Bad input ----

TEST_F(EndToEnd, PlaylistFilesOfOddShapes) {
  // Without a player program nothing rewrites winamp.m3u: the plugin reads
  // the file exactly as written here (and the player's length is -1).
  ASSERT_TRUE(DeleteFileA((playerFolder + "winamp.exe").c_str()));
  // 3 + 297 = 300 characters. The name is cut to 255, and the 45 left over must not turn up as an
  // entry of their own.
  const std::string long300 = "C:\\" + std::string(297, 'x');
  // The CtrlZ text is split in two literals because C is a hex digit and would otherwise join the
  // escape before it. Garbage gives its length, 17, since it holds zero bytes that would end the
  // string early. In CrOnly a lone CR ends no line, so the whole text is one line that starts with
  // "#" and names nothing.
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> names;  // empty: an empty folder
  } const cases[] = {
      {"LongLineCut", "#EXTM3U\r\n" + long300 + "\r\nC:\\b.mp3\r\n", {long300.substr(0, 255), "C:\\b.mp3"}},
      {"InfoLines", "#EXTM3U\r\n#EXTINF:12,A - B\r\nC:\\a.mp3\r\n#EXTINF:1,x\r\n", {"C:\\a.mp3"}},
      {"LfOnly", "#EXTM3U\nC:\\a.mp3\nC:\\b.mp3\n", {"C:\\a.mp3", "C:\\b.mp3"}},
      {"CrOnly", "#EXTM3U\rC:\\a.mp3\rC:\\b.mp3\r", {}},
      {"CtrlZ", std::string("#EXTM3U\r\nC:\\a.mp3\r\n\x1A" "C:\\b.mp3\r\n"), {"C:\\a.mp3"}},
      {"Empty", "", {}},
      // The host prints names in UTF-8: the bytes are the code page's.
      {"Garbage", std::string("\x01\xff\xfe\x00junk\n\x80\x81\x82\n\x00zz\n", 17), {AnsiToUtf8("\x80\x81\x82")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(playerFolder + "winamp.m3u", c.file);
    // Mode 0 takes the names alone, while mode 2 also tries each named file for a play time, so
    // odd names go through both paths.
    for (const char* mode : {"DisplayMode=0\r\n", "DisplayMode=2\r\n"}) {
      SCOPED_TRACE(mode);
      Ini(mode);
      auto listings = Listings(Host({"list"}));
      ASSERT_EQ(listings.size(), 1u) << lastOutput;
      EXPECT_EQ(NamesOf(listings[0]), c.names) << lastOutput;
      // A file that yields no name must look like an empty folder, with the same error code as an
      // empty playlist.
      EXPECT_EQ(listings[0].error, c.names.empty() ? ERROR_NO_MORE_FILES : 0);
    }
  }
}

TEST_F(EndToEnd, HundredThousandEntries) {
  // Read straight from the file (no player program), in both listing forms.
  ASSERT_TRUE(DeleteFileA((playerFolder + "winamp.exe").c_str()));
  // An info line before each name makes 200001 lines in all. The number in the name gives its
  // place, so the first and the last entry show that order was kept and nothing was dropped.
  std::string text = "#EXTM3U\r\n";
  for (int i = 0; i < 100000; ++i) text += "#EXTINF:1,t\r\nC:\\m\\" + std::to_string(i) + ".mp3\r\n";
  WriteAll(playerFolder + "winamp.m3u", text);
  for (const char* mode : {"DisplayMode=0\r\n", "DisplayMode=1\r\n"}) {
    SCOPED_TRACE(mode);
    Ini(mode);
    auto listings = Listings(Host({"list"}));
    ASSERT_EQ(listings.size(), 1u);
    ASSERT_EQ(listings[0].entries.size(), 100000u);
    EXPECT_EQ(listings[0].entries.front().name, "C:\\m\\0.mp3");
    EXPECT_EQ(listings[0].entries.back().name, "C:\\m\\99999.mp3");
  }
}

TEST_F(EndToEnd, JunkSettingsValuesFallBackToDefaults) {
  std::string a = Song("a.mp3", std::string(500, 'a'));
  std::string b = Song("b.mp3");
  Playlist({a});
  // Not numbers: DisplayMode 1, BlockDead and DisableMulti true.
  Ini("DisplayMode=two\r\nBlockDead=yes\r\nDisableMulti=0x\r\n");
  Lines out = Host({"list", "put " + a + "|" + b + "|" + music + "gone.mp3"});
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  // 500 can only be mode 1: mode 0 shows 0, and mode 2 would show 0 for a file without MP3 audio.
  // Below, a is not added twice and gone.mp3 is left out, which shows the other two defaults at
  // work.
  EXPECT_EQ(listings[0].entries.at(0).size, "500");
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{a, b}));
}

TEST_F(EndToEnd, CommanderPathInSettings) {
  // The player's folder written through the placeholder.
  const std::string tcPath = tcFolder;
  fs::create_directory(dir.Path() / "tc" / "Win amp");
  CopyFileA((playerFolder + "winamp.exe").c_str(), (tcFolder + "\\Win amp\\winamp.exe").c_str(), FALSE);
  WriteAll(tcFolder + "\\Win amp\\winamp.m3u", "#EXTM3U\r\nC:\\via.mp3\r\n");
  // The folder name has a space in it. via.mp3 is written to that folder's playlist alone in this
  // test, so finding it shows that the placeholder was replaced and the path kept whole.
  WriteAll(pluginFolder + "lirobox.ini", "[Path]\r\nWinampFolder=%commander_path%\\Win amp\\\r\n");
  auto listings = Listings(Host({"list"}));
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[0]), (std::vector<std::string>{"C:\\via.mp3"}));
}

TEST_F(EndToEnd, TempFolderMissing) {
  std::string a = Song("a.mp3");
  std::string b = Song("b.mp3");
  Playlist({a, "C:\\x.mp3"});
  // A current player needs no work playlist.
  Lines out = Host({"list", "put " + b, "delete C:\\x.mp3"}, {{"TEMP", dir.File("no-such-folder")}});
  EXPECT_EQ(Starting(out, "put"), (Lines{"put\t0\t" + b}));
  EXPECT_TRUE(Starting(out, "box").empty()) << lastOutput;
  EXPECT_EQ(NamesOf(Listings(out).back()), (std::vector<std::string>{a, b}));
  // The player of the first half still runs in its default mode. It is closed before the mode is
  // written, so that the next host run starts one that reads it.
  CloseAllPlayers();
  // An older one does: nothing changes, and a box says why.
  WriteAll(playerFolder + "mode.txt", "classic\r\n");
  std::string c = Song("c.mp3");
  out = Host({"list", "put " + c, "delete " + a}, {{"TEMP", dir.File("no-such-folder")}});
  // The add and the delete are refused separately, hence two boxes. The checks after it show that
  // the player never got the message an older player's reload clears its list with, and that a and
  // b are still there.
  EXPECT_EQ(Starting(out, "box").size(), 2u) << lastOutput;
  for (const auto& l : PlayerMessages()) EXPECT_NE(l, "ipc 101");
  EXPECT_EQ(NamesOf(Listings(out).back()), (std::vector<std::string>{a, b}));
}

TEST_F(EndToEnd, TempUnset) {
  std::string a = Song("a.mp3");
  std::string b = Song("b.mp3");
  Playlist({a});
  // Without TEMP the work playlist is "\temp.m3u" on the current drive.
  Lines out = Host({"list", "put " + b}, {{"TEMP", std::nullopt}});
  EXPECT_EQ(Starting(out, "put\t"), (Lines{"put\t0\t" + b}));
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{a, b}));
  // The first two characters of the test folder's path are the drive letter and the colon, so this
  // looks in the root of that drive for a work playlist left behind.
  EXPECT_FALSE(FileExists(dir.File("").substr(0, 2) + "\\temp.m3u"));
}

}  // namespace
}  // namespace lirobox
