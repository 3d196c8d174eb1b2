/*
 * Checks the path, default, review and save rules of the settings logic with no real disk,
 * environment or ini file. Tables of named cases feed each rule: Around() supplies the folders and
 * a set of existing files, lambdas stand in for the environment and the file check, and FakeIni
 * takes the writes and fails on request. The review tests start from values that pass, Good() with
 * GoodFiles(), and change a field or two, so a reported problem can be traced to that change. The
 * save tests compare the whole rendered ini before and after, so a partial write shows up as a
 * difference.
 */
#include "settings/settings_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>

#include "base/codepage.h"
#include "tests/settings/fake_ini.h"

namespace lirobox {
namespace {

using testing::FakeIni;

// Surroundings whose file system holds exactly the given files.
Surroundings Around(std::set<std::string> files, std::string commander = "",
                    std::string program = "C:\\TC\\plugins\\wfx\\lirobox\\",
                    std::string found = "C:\\Program Files (x86)\\Winamp\\") {
  Surroundings s;
  s.ProgramFolder = std::move(program);
  s.CommanderPath = std::move(commander);
  s.FoundWinampFolder = std::move(found);
  // The lambda owns the set, so the check keeps working after the caller's set is gone. Lookups
  // are exact and case-sensitive, unlike Windows, so a test can tell which spelling of a path was
  // asked for.
  s.FileExists = [files = std::move(files)](const std::string& p) { return files.count(p) > 0; };
  return s;
}

// The folder must match up to a path boundary, ignoring ASCII case. "C:\TC2\x.exe" begins with the
// five characters of "C:\TC", but the next one is "2" and not a backslash, so it stays as it is.
// When the variable itself ends in a backslash, the token already covers it and the rest follows
// directly, as in "%commander_path%plugins\x.exe".
TEST(CommanderPath, WritesPathsUnderTheFileManagersFolderThroughTheToken) {
  struct Case {
    const char* name;
    const char* path;
    const char* commander;
    const char* expected;
  } cases[] = {
      {"Under", "C:\\TC\\plugins\\lirotag.exe", "C:\\TC", "%commander_path%\\plugins\\lirotag.exe"},
      {"CaseDiffers", "c:\\tc\\plugins\\x.exe", "C:\\TC", "%commander_path%\\plugins\\x.exe"},
      {"VariableEndsInBackslash", "C:\\TC\\plugins\\x.exe", "C:\\TC\\", "%commander_path%plugins\\x.exe"},
      {"SameFolder", "C:\\TC", "C:\\TC", "%commander_path%"},
      {"SiblingWithLongerName", "C:\\TC2\\x.exe", "C:\\TC", "C:\\TC2\\x.exe"},
      {"Elsewhere", "D:\\Tools\\x.exe", "C:\\TC", "D:\\Tools\\x.exe"},
      {"ShorterThanVariable", "C:\\", "C:\\TC", "C:\\"},
      {"VariableUnset", "C:\\TC\\x.exe", "", "C:\\TC\\x.exe"},
      {"VariableOnlyBackslash", "\\x.exe", "\\", "\\x.exe"},
      // 0xDC and 0xFC are U umlaut in both cases; the plugin does not fold them,
      // so the token would not give back the same bytes.
      {"NonAsciiCaseNotFolded", "C:\\M\xFCsik\\x.exe", "C:\\M\xDCSIK", "C:\\M\xFCsik\\x.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An unset variable or a lone backslash yields no token: the first names no folder, and the
    // second would match any path that starts at a root.
    std::string got = UnderCommanderPath(c.path, c.commander);
    EXPECT_EQ(got, c.expected);
    // Whatever it writes, the plugin's expansion names the same file.
    EXPECT_EQ(LowerAscii(ExpandCommanderPath(got, c.commander)), LowerAscii(c.path));
  }
}

// A forward slash counts as an ending too. Empty text stays empty, since a single backslash would
// turn "no folder" into the root of the current drive.
TEST(Paths, TrailingBackslash) {
  EXPECT_EQ(WithTrailingBackslash("C:\\Winamp"), "C:\\Winamp\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\Winamp\\"), "C:\\Winamp\\");
  EXPECT_EQ(WithTrailingBackslash("C:/Winamp/"), "C:/Winamp/");
  EXPECT_EQ(WithTrailingBackslash(""), "");
}

// The order of the results matters, as the first candidate that holds the player wins later. On
// 64-bit Windows the three variables give two folders, because ProgramFiles repeats the (x86)
// value here. Repeats are found ignoring case and trailing backslash, and the first spelling is
// kept.
TEST(PlayerFolder, CandidatesFromTheProgramFilesVariables) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> expected;
  } cases[] = {
      {"SixtyFourBitWindows",
       {{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
        {"ProgramFiles", "C:\\Program Files (x86)"},
        {"ProgramW6432", "C:\\Program Files"}},
       {"C:\\Program Files (x86)\\Winamp\\", "C:\\Program Files\\Winamp\\"}},
      {"ThirtyTwoBitWindows", {{"ProgramFiles", "C:\\Program Files"}}, {"C:\\Program Files\\Winamp\\"}},
      {"RepeatsDifferInCase",
       {{"ProgramFiles", "C:\\Program Files\\"}, {"ProgramW6432", "c:\\program files"}},
       {"C:\\Program Files\\Winamp\\"}},
      {"EmptyValueSkipped", {{"ProgramFiles", ""}, {"ProgramW6432", "D:\\Apps"}}, {"D:\\Apps\\Winamp\\"}},
      {"NoneSet", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns nullopt for a variable that is not set, which differs from one set to empty text;
    // the cases expect neither to produce a candidate.
    auto getenv = [&c](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(InstallFolderCandidates(getenv), c.expected);
  }
}

// A running program counts only if its path has a folder and that folder holds winamp.exe. A bare
// "winamp.exe" gives an empty result even though the file check would find that name.
TEST(PlayerFolder, RunningPlayerFirstThenInstallFolders) {
  // The second folder lacks its backslash on purpose. It has to be added before the file name is
  // joined, or the check would ask for "C:\PF\Winampwinamp.exe" and find nothing.
  const std::vector<std::string> candidates = {"C:\\PF86\\Winamp\\", "C:\\PF\\Winamp"};
  struct Case {
    const char* name;
    std::optional<std::string> running;
    std::set<std::string> files;
    std::string expected;
  } cases[] = {
      {"RunningPlayer", "D:\\Players\\Winamp\\winamp.exe",
       {"D:\\Players\\Winamp\\winamp.exe", "C:\\PF86\\Winamp\\winamp.exe"}, "D:\\Players\\Winamp\\"},
      // Another program may own a window of the player's class.
      {"RunningOtherProgram", "D:\\Other\\other.exe", {"C:\\PF86\\Winamp\\winamp.exe"}, "C:\\PF86\\Winamp\\"},
      {"FirstInstalledCandidate", std::nullopt, {"C:\\PF86\\Winamp\\winamp.exe"}, "C:\\PF86\\Winamp\\"},
      {"SecondCandidateGetsBackslash", std::nullopt, {"C:\\PF\\Winamp\\winamp.exe"}, "C:\\PF\\Winamp\\"},
      {"NothingFound", std::nullopt, {}, ""},
      {"RunningWithoutFolder", "winamp.exe", {"winamp.exe"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto exists = [&c](const std::string& p) { return c.files.count(p) > 0; };
    EXPECT_EQ(ChooseWinampFolder(c.running, candidates, exists), c.expected);
  }
}

// The part of the path after the token keeps the program folder's own case: "c:\totalcmd" matches
// "C:\TOTALCMD\Plugins\Lirobox\", and "Plugins\Lirobox" is written unchanged.
TEST(Defaults, FirstRunProposesTheProgramsBesideSettings) {
  struct Case {
    const char* name;
    const char* commander;
    const char* program;
    const char* editor;
    const char* settings;
  } cases[] = {
      {"UnderFileManager", "C:\\TotalCmd", "C:\\TotalCmd\\plugins\\wfx\\lirobox\\",
       "%commander_path%\\plugins\\wfx\\lirobox\\lirotag.exe",
       "%commander_path%\\plugins\\wfx\\lirobox\\settings.exe"},
      {"UnderFileManagerOtherCase", "c:\\totalcmd", "C:\\TOTALCMD\\Plugins\\Lirobox\\",
       "%commander_path%\\Plugins\\Lirobox\\lirotag.exe",
       "%commander_path%\\Plugins\\Lirobox\\settings.exe"},
      {"Elsewhere", "C:\\TotalCmd", "D:\\Plugins\\lirobox\\", "D:\\Plugins\\lirobox\\lirotag.exe",
       "D:\\Plugins\\lirobox\\settings.exe"},
      {"NoFileManager", "", "C:\\TotalCmd\\lirobox\\", "C:\\TotalCmd\\lirobox\\lirotag.exe",
       "C:\\TotalCmd\\lirobox\\settings.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file set is empty, so the programs are proposed without regard to whether they exist.
    // The player's folder is the one already found, passed through as it is.
    IniValues v = ProposeDefaults(Around({}, c.commander, c.program, "E:\\Winamp\\"));
    EXPECT_EQ(v.Editor, c.editor);
    EXPECT_EQ(v.Settings, c.settings);
    EXPECT_EQ(v.WinampFolder, "E:\\Winamp\\");
    EXPECT_EQ(v.DisplayMode, 1);
    EXPECT_EQ(v.ExtFilter, "mp3");
    EXPECT_TRUE(v.BlockDead);
    EXPECT_TRUE(v.DisableMulti);
  }
}

TEST(Load, MissingFileGivesTheProposedDefaults) {
  // A FakeIni with no keys set stands for the missing file.
  FakeIni ini;
  Surroundings around = Around({}, "C:\\TC");
  EXPECT_EQ(LoadValues(ini, around), ProposeDefaults(around));
}

// Trimming has to come before the backslash: for "  C:\Winamp" followed by a tab, the other order
// would put the backslash after the tab. Blanks around the programs and the filter go as well.
TEST(Normalize, TrimsBlanksAndEndsTheFolderWithABackslash) {
  IniValues v;
  v.WinampFolder = "  C:\\Winamp\t";
  v.Editor = " C:\\x.exe ";
  v.Settings = "\tC:\\s.exe";
  v.ExtFilter = " mp3:mp2 ";
  IniValues n = Normalized(v);
  EXPECT_EQ(n.WinampFolder, "C:\\Winamp\\");
  EXPECT_EQ(n.Editor, "C:\\x.exe");
  EXPECT_EQ(n.Settings, "C:\\s.exe");
  EXPECT_EQ(n.ExtFilter, "mp3:mp2");
  v.WinampFolder = "   ";
  EXPECT_EQ(Normalized(v).WinampFolder, "") << "an empty folder gets no backslash";
}

// Values that pass every check with the files of GoodFiles().
IniValues Good() {
  // The mode, the filter and both flags keep the defaults of IniValues, so the AllGood case also
  // requires those defaults to pass the review.
  IniValues v;
  v.WinampFolder = "C:\\Winamp\\";
  v.Editor = "C:\\TC\\lirotag.exe";
  v.Settings = "C:\\TC\\settings.exe";
  return v;
}
// The settings program is left out although Good() names it. AllGood still expects no warning, so
// the review does not look for that file on disk.
std::set<std::string> GoodFiles() { return {"C:\\Winamp\\winamp.exe", "C:\\TC\\lirotag.exe"}; }

// A path of exactly n bytes: "C:\" and then x.
std::string PathOf(size_t n, std::string tail = "") {
  // n must be at least 3 plus the length of the tail, or the unsigned subtraction wraps round to a
  // huge count. PathOf(245, "\") is 3 bytes, 241 times x and the backslash.
  std::string p = "C:\\" + std::string(n - 3 - tail.size(), 'x') + tail;
  return p;
}

// Errors block saving and warnings do not. Limits are measured on the path after the token is
// replaced, so the same text can pass or fail depending on the commander folder.
TEST(Review, RefusesWhatThePluginCannotUseAndWarnsAboutTheRest) {
  using F = SettingsField;
  struct Case {
    const char* name;
    std::function<void(IniValues&)> change;
    std::string commander;
    std::set<std::string> extraFiles;
    std::vector<F> errors;
    std::vector<F> warnings;
    const char* messageHolds;  // in the first error, else the first warning
  };
  const Case cases[] = {
      {"AllGood", [](IniValues&) {}, "", {}, {}, {}, ""},
      {"EmptyWinampFolder", [](IniValues& v) { v.WinampFolder = ""; }, "", {}, {F::WinampFolder}, {}, "Winamp folder"},
      // The plugin joins "winamp.exe" (10 bytes) and keeps 255 bytes.
      {"WinampFolderAtLimit", [](IniValues& v) { v.WinampFolder = PathOf(245, "\\"); }, "",
       {PathOf(245, "\\") + "winamp.exe"}, {}, {}, ""},
      {"WinampFolderOverLimit", [](IniValues& v) { v.WinampFolder = PathOf(246, "\\"); }, "", {},
       {F::WinampFolder}, {}, "255"},
      {"EditorAtLimit", [](IniValues& v) { v.Editor = PathOf(255); }, "", {PathOf(255)}, {}, {}, ""},
      {"EditorOverLimit", [](IniValues& v) { v.Editor = PathOf(256); }, "", {}, {F::Editor}, {}, "256 bytes"},
      {"SettingsOverLimit", [](IniValues& v) { v.Settings = PathOf(300); }, "", {}, {F::Settings}, {}, "255"},
      {"ExtFilterOverLimit", [](IniValues& v) { v.ExtFilter = std::string(256, 'a'); }, "", {},
       {F::ExtFilter}, {}, "255"},
      // 240 bytes as written, 260 once the token (16 bytes) becomes 36 bytes.
      {"EditorLongOnceExpanded",
       [](IniValues& v) { v.Editor = "%commander_path%\\" + std::string(223, 'x'); },
       "C:\\" + std::string(33, 'T'), {}, {F::Editor}, {}, "once %commander_path% is replaced"},
      // 250 bytes as written but 237 once the token becomes "C:\TC".
      {"WinampFolderShortOnceExpanded",
       [](IniValues& v) { v.WinampFolder = "%commander_path%\\" + std::string(232, 'w') + "\\"; },
       "C:\\TC", {"c:\\tc\\" + std::string(232, 'w') + "\\winamp.exe"}, {}, {}, ""},
      {"LineBreakInExtFilter", [](IniValues& v) { v.ExtFilter = "mp3\r\nx"; }, "", {}, {F::ExtFilter}, {},
       "line break"},
      // What an edit control gives for a character the code page lacks.
      {"QuestionMarkInEditor", [](IniValues& v) { v.Editor = "C:\\?\\lirotag.exe"; }, "", {}, {F::Editor}, {},
       "no Windows path"},
      {"QuoteInWinampFolder", [](IniValues& v) { v.WinampFolder = "\"C:\\Winamp\\\""; }, "", {},
       {F::WinampFolder}, {}, "no Windows path"},
      {"DisplayModeThree", [](IniValues& v) { v.DisplayMode = 3; }, "", {}, {F::DisplayMode}, {}, "display mode"},
      {"NoWinampExe", [](IniValues& v) { v.WinampFolder = "D:\\Empty\\"; }, "", {}, {}, {F::WinampFolder},
       "D:\\Empty\\\" holds no winamp.exe"},
      {"EditorMissing", [](IniValues& v) { v.Editor = "C:\\gone.exe"; }, "", {}, {}, {F::Editor}, "C:\\gone.exe"},
      {"EditorEmpty", [](IniValues& v) { v.Editor = ""; }, "", {}, {}, {F::Editor}, "properties"},
      {"SettingsEmpty", [](IniValues& v) { v.Settings = ""; }, "", {}, {}, {F::Settings}, "properties"},
      // Existence is checked on the path the plugin will use: token replaced, lower case.
      {"TokenExpandedForExistence",
       [](IniValues& v) {
         // Only the token's replacement is in lower case; the rest keeps its case. With "C:\TC"
         // this asks for "c:\tc\Winamp\winamp.exe", which is why the next case, whose set holds
         // "C:\TC\Winamp\winamp.exe", expects a warning.
         v.WinampFolder = "%commander_path%\\Winamp\\";
         v.Editor = "%commander_path%\\lirotag.exe";
       },
       "C:\\TC", {"c:\\tc\\Winamp\\winamp.exe", "c:\\tc\\lirotag.exe"}, {}, {}, ""},
      {"TokenExpandedMissing", [](IniValues& v) { v.WinampFolder = "%commander_path%\\Winamp\\"; }, "C:\\TC",
       {"C:\\TC\\Winamp\\winamp.exe"}, {}, {F::WinampFolder}, "c:\\tc\\Winamp\\"},
      // Errors first: no existence warnings while a value cannot be saved.
      {"ErrorsHideWarnings",
       [](IniValues& v) {
         // On its own this folder would give a warning, as NoWinampExe shows; the overlong
         // settings path has to suppress it.
         v.WinampFolder = "D:\\Empty\\";
         v.Settings = PathOf(256);
       },
       "", {}, {F::Settings}, {}, "256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniValues v = Good();
    c.change(v);
    std::set<std::string> files = GoodFiles();
    files.insert(c.extraFiles.begin(), c.extraFiles.end());
    SettingsReview r = ReviewValues(v, Around(files, c.commander));
    std::vector<F> errors, warnings;
    for (const auto& p : r.Errors) errors.push_back(p.Field);
    for (const auto& p : r.Warnings) warnings.push_back(p.Field);
    // Comparing whole lists also catches an extra problem reported for a field the case did not
    // touch.
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(warnings, c.warnings);
    const std::string first = !r.Errors.empty()     ? r.Errors[0].Message
                              : !r.Warnings.empty() ? r.Warnings[0].Message
                                                    : "";
    // An empty messageHolds is found at position 0 of any text, so the cases without a problem
    // pass here and rest on the two list comparisons.
    EXPECT_NE(first.find(c.messageHolds), std::string::npos) << first;
  }
}

TEST(Review, FolderNoteFollowsTheTypedText) {
  // The second file is spelled "c:\tc" because the exact lookup sees the token's lower-case
  // replacement.
  Surroundings around = Around({"C:\\Winamp\\winamp.exe", "c:\\tc\\amp\\winamp.exe"}, "C:\\TC");
  struct Case {
    const char* typed;
    const char* note;
  } cases[] = {
      {"", "Choose the folder that holds winamp.exe."},
      {"C:\\Winamp", "winamp.exe is in this folder."},
      {" C:\\Winamp\\ ", "winamp.exe is in this folder."},
      {"%commander_path%\\amp", "winamp.exe is in this folder."},
      {"C:\\Other", "This folder holds no winamp.exe."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(WinampFolderNote(c.typed, around), c.note);
  }
  // The note names the limit for the folder alone: 255 bytes less the 10 of "winamp.exe" leaves
  // 245.
  EXPECT_NE(WinampFolderNote(PathOf(246), around).find("245"), std::string::npos);
}

TEST(Review, TextsTheCodePageLacksAreRefused) {
  using F = SettingsField;
  // Code page 1252 (the native table): Latin-1 fits, Cyrillic and Japanese do not.
  struct Case {
    const char* name;
    void (*type)(IniValues&);
    std::vector<F> errors;
  } cases[] = {
      {"Ascii", [](IniValues&) {}, {}},
      {"Latin1Folder", [](IniValues& v) { v.WinampFolder = "C:\\M\xC3\xBCsik\\Winamp\\"; }, {}},
      {"CyrillicFolder",
       [](IniValues& v) { v.WinampFolder = "C:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\\"; },
       {F::WinampFolder}},
      {"JapaneseEditorAndFilter",
       [](IniValues& v) {
         v.Editor = "C:\\\xE9\x9F\xB3\\lirotag.exe";
         v.ExtFilter = "mp3:\xE9\x9F\xB3";
       },
       {F::Editor, F::ExtFilter}},
      {"SettingsProgram", [](IniValues& v) { v.Settings = "C:\\\xE6\x97\xA5.exe"; }, {F::Settings}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniValues typed;
    typed.WinampFolder = "C:\\Winamp\\";
    typed.Editor = "C:\\lirotag.exe";
    c.type(typed);
    std::vector<SettingsProblem> problems;
    // Takes UTF-8 text, returns the code page's bytes and adds one problem for each field that
    // does not fit. The list order is checked too: Editor comes before ExtFilter.
    const IniValues ansi = InIniCodePage(typed, problems);
    std::vector<F> fields;
    for (const auto& p : problems) {
      fields.push_back(p.Field);
      EXPECT_NE(p.Message.find("code page (1252)"), std::string::npos) << p.Message;
    }
    EXPECT_EQ(fields, c.errors);
    // The check for a single text must agree with the full conversion on whether the folder fits.
    EXPECT_EQ(FitsCodePage(typed.WinampFolder), std::find(fields.begin(), fields.end(),
                                                          F::WinampFolder) == fields.end());
    EXPECT_EQ(ansi.DisplayMode, typed.DisplayMode);
  }
  std::vector<SettingsProblem> none;
  IniValues latin;
  // The two UTF-8 bytes C3 BC become the single byte FC.
  latin.WinampFolder = "C:\\M\xC3\xBCsik\\";
  EXPECT_EQ(InIniCodePage(latin, none).WinampFolder, "C:\\M\xFCsik\\") << "written in the code page";
  EXPECT_TRUE(none.empty());
}

TEST(Review, PlaylistFileLineNamesTheRunningPlayersFile) {
  Surroundings around = Around({});
  EXPECT_EQ(PlaylistFileLine(around), "(no player is running)");
  // The path is expected back byte for byte, with its UTF-8 letter C3 84 intact.
  around.RunningPlaylistFile = "C:\\Users\\\xC3\x84\\AppData\\Roaming\\Winamp\\winamp.m3u8";
  EXPECT_EQ(PlaylistFileLine(around), around.RunningPlaylistFile);
}

// The rendered text is sorted by name and so cannot show the order of writing; writeOrder is
// checked for that.
TEST(Save, WritesEveryKeyWithWinampFolderLast) {
  FakeIni ini;
  IniValues v = Good();
  v.DisplayMode = 2;
  v.ExtFilter = "mp3:mp2";
  v.BlockDead = false;
  ASSERT_EQ(SaveValues(ini, v), SaveOutcome::Saved);
  EXPECT_EQ(ini.Render(),
            "Mode/BlockDead=0\n"
            "Mode/DisableMulti=1\n"
            "Mode/DisplayMode=2\n"
            "Mode/ExtFilter=mp3:mp2\n"
            "Path/Editor=C:\\TC\\lirotag.exe\n"
            "Path/Settings=C:\\TC\\settings.exe\n"
            "Path/WinampFolder=C:\\Winamp\\\n");
  // Stops the test here if nothing was written, because back() and front() need a list that is not
  // empty.
  ASSERT_FALSE(ini.writeOrder.empty());
  EXPECT_EQ(ini.writeOrder.back(), "Path/WinampFolder")
      << "a file cut short must still read as settings missing";
  EXPECT_EQ(ini.writeOrder.front(), "Path/Editor") << "a new file starts with [Path]";
}

TEST(Save, LoadGivesBackWhatWasSaved) {
  std::vector<IniValues> sets;
  for (int mode = 0; mode <= 2; ++mode) {
    // Bit 0 of flags is BlockDead and bit 1 DisableMulti, so flags 2 means false and true. Three
    // modes with four combinations each make 12 sets.
    for (int flags = 0; flags < 4; ++flags) {
      IniValues v = Good();
      v.DisplayMode = mode;
      v.BlockDead = flags & 1;
      v.DisableMulti = flags & 2;
      // An empty filter that was saved must load as empty and not as the proposed "mp3", so an
      // empty value has to stay distinct from a missing key.
      v.ExtFilter = mode == 0 ? "" : "mp3:wav";
      sets.push_back(v);
    }
  }
  for (const IniValues& v : sets) {
    SCOPED_TRACE(::testing::Message() << "mode " << v.DisplayMode << " block " << v.BlockDead
                                      << " multi " << v.DisableMulti);
    FakeIni ini;
    ASSERT_EQ(SaveValues(ini, v), SaveOutcome::Saved);
    EXPECT_EQ(LoadValues(ini, Around({})), v);
  }
}

TEST(Save, AFailedWriteLeavesTheFileAsItWas) {
  for (bool existed : {false, true}) {
    // Every write, 1 to 7, in turn.
    for (int k = 1; k <= 7; ++k) {
      SCOPED_TRACE(::testing::Message() << (existed ? "existing file" : "new file") << ", write " << k);
      FakeIni ini;
      if (existed) {
        ini.Set("Path", "WinampFolder", "D:\\Old\\");
        ini.Set("Mode", "DisplayMode", "0");
        // SaveValues does not write this key, so finding it afterwards shows that restoring brings
        // back the whole file and not only the plugin's keys.
        ini.Set("Other", "Kept", "yes");
      }
      const std::string before = ini.Render();
      ini.failWriteAt = k;
      EXPECT_EQ(SaveValues(ini, Good()), SaveOutcome::NotSavedUnchanged);
      EXPECT_EQ(ini.Render(), before);
    }
  }
}

// The old content has to be read before the first write, since without it a later failure could
// not be undone. Set() does not count as a write, so zero means that SaveValues wrote nothing.
TEST(Save, UnreadableFileIsNotWritten) {
  FakeIni ini;
  ini.Set("Path", "WinampFolder", "D:\\Old\\");
  ini.failSnapshot = true;
  EXPECT_EQ(SaveValues(ini, Good()), SaveOutcome::NotSavedUnchanged);
  EXPECT_EQ(ini.writes, 0);
}

// Two writes succeed before the third fails, and the old content cannot be put back, so the caller
// must be told that the file has changed.
TEST(Save, FailedRestoreIsReported) {
  FakeIni ini;
  ini.failWriteAt = 3;
  ini.failRestore = true;
  EXPECT_EQ(SaveValues(ini, Good()), SaveOutcome::NotSavedChanged);
}

TEST(Save, AFirstWriteThatFailsNeedsNoRestore) {
  // A read-only lirobox.ini: the first write fails and nothing has changed,
  // even though the old file could not be written back either.
  FakeIni ini;
  ini.Set("Path", "WinampFolder", "D:\\Old\\");
  ini.failWriteAt = 1;
  ini.failRestore = true;
  EXPECT_EQ(SaveValues(ini, Good()), SaveOutcome::NotSavedUnchanged);
}

}  // namespace
}  // namespace lirobox
