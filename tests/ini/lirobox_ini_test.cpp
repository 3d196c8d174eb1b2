// lirobox.ini: the text rules and the key table of ini/lirobox_ini.h, and
// one table of ini values with what the panel uses and what settings.exe
// shows and writes.
#include "ini/lirobox_ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ini/tsettings.h"
#include "settings/settings_logic.h"
#include "tests/settings/fake_ini.h"

namespace lirobox {
namespace {

TEST(LiroboxIni, BooleansReadAsIntegers) {
  struct Case {
    const char* name;
    const char* text;
    bool fallback;
    bool value;
  } const cases[] = {
      {"ZeroIsFalse", "0", true, false},
      {"OneIsTrue", "1", false, true},
      {"AnyNumberIsTrue", "-5", false, true},
      {"HexZeroIsFalse", "0x0", true, false},
      {"YesIsNotANumber", "yes", true, true},
      {"FalseIsNotANumber", "false", true, true},
      {"EmptyTakesDefault", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IniBool(c.text, c.fallback), c.value);
  }
}

TEST(LiroboxIni, CommanderPathExpandsExactlyTheLowerCaseToken) {
  struct Case {
    const char* name;
    std::string value;
    std::string commander;
    std::string expanded;  // ExpandCommanderPath: whole
    std::string used;      // PathAsUsed: capped as read and after the replacement
  } const cases[] = {
      {"Once", "%commander_path%\\Winamp\\", "c:\\tc", "c:\\tc\\Winamp\\", "c:\\tc\\Winamp\\"},
      {"Twice", "%commander_path%;%commander_path%", "c:\\tc", "c:\\tc;c:\\tc", "c:\\tc;c:\\tc"},
      {"Adjacent", "%commander_path%%commander_path%", "c:\\tc", "c:\\tcc:\\tc", "c:\\tcc:\\tc"},
      {"UpperCaseStays", "%COMMANDER_PATH%\\x", "c:\\tc", "%COMMANDER_PATH%\\x", "%COMMANDER_PATH%\\x"},
      {"PartialTokenKept", "%commander_path\\x", "C:\\TC", "%commander_path\\x", "%commander_path\\x"},
      {"None", "C:\\Winamp\\", "c:\\tc", "C:\\Winamp\\", "C:\\Winamp\\"},
      {"Empty", "", "c:\\tc", "", ""},
      {"ReplacementLowerCased", "%commander_path%\\Winamp\\", "C:\\TotalCmd", "c:\\totalcmd\\Winamp\\",
       "c:\\totalcmd\\Winamp\\"},
      {"ReplacedTwiceLowerCased", "%commander_path%;%commander_path%", "D:\\TC", "d:\\tc;d:\\tc",
       "d:\\tc;d:\\tc"},
      {"UnsetVariableGivesEmpty", "%commander_path%\\x", "", "\\x", "\\x"},
      // Only A to Z are lowered; 0xC4 (A umlaut in 1252) stays.
      {"OnlyAsciiLowered", "%commander_path%", "C:\\\xC4PPS", "c:\\\xC4pps", "c:\\\xC4pps"},
      // 266 bytes: the plugin reads 255 of them, then replaces the token.
      {"LongValueCappedBeforeReplacing", "%commander_path%" + std::string(250, 'a'), "c:\\tc",
       "c:\\tc" + std::string(250, 'a'), "c:\\tc" + std::string(239, 'a')},
      // 216 bytes that grow to 263 once the token is replaced.
      {"LongResultCapped", "%commander_path%" + std::string(200, 'a'), "c:\\" + std::string(60, 't'),
       "c:\\" + std::string(60, 't') + std::string(200, 'a'),
       ("c:\\" + std::string(60, 't') + std::string(200, 'a')).substr(0, 255)},
      // The plugin reads 255 bytes: a token beyond them is never replaced.
      {"TokenBeyondTheReadBytes", std::string(250, 'a') + "%commander_path%", "c:\\tc",
       std::string(250, 'a') + "c:\\tc", std::string(250, 'a') + "%comm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpandCommanderPath(c.value, c.commander), c.expanded);
    EXPECT_EQ(PathAsUsed(c.value, c.commander), c.used);
  }
}

TEST(LiroboxIni, CapsAndLowerCase) {
  EXPECT_EQ(CapText(std::string(300, 'x')), std::string(255, 'x'));
  EXPECT_EQ(CapText(std::string(255, 'x')), std::string(255, 'x'));
  EXPECT_EQ(CapText("abc"), "abc");
  // Only A to Z change; bytes of other letters stay as they are.
  EXPECT_EQ(LowerAscii("C:\\MUSIC\\\xC4.MP3"), "c:\\music\\\xC4.mp3");
}

TEST(LiroboxIni, DefaultValuesAreTheKeyTablesDefaults) {
  const IniValues v;
  EXPECT_EQ(v.WinampFolder, "");
  EXPECT_EQ(v.Editor, "");
  EXPECT_EQ(v.Settings, "");
  EXPECT_EQ(v.DisplayMode, 1);
  EXPECT_EQ(v.ExtFilter, "mp3");
  EXPECT_TRUE(v.BlockDead);
  EXPECT_TRUE(v.DisableMulti);
  // An empty file reads as the defaults.
  EXPECT_EQ(ReadIniValues([](const char*, const char*, const char* fallback) { return fallback; }), v);
}

TEST(LiroboxIni, KeyTableNamesEveryValueOnceWinampFolderLast) {
  IniValues marked;
  marked.WinampFolder = "w";
  marked.Editor = "e";
  marked.Settings = "s";
  marked.DisplayMode = 2;
  marked.ExtFilter = "x";
  marked.BlockDead = false;
  marked.DisableMulti = true;
  std::vector<std::string> written;
  for (const IniKey& key : kIniKeys) {
    const int members = (key.Text != nullptr) + (key.Number != nullptr) + (key.Flag != nullptr);
    EXPECT_EQ(members, 1) << key.Key;
    EXPECT_EQ(key.Kind == IniKind::Text, key.Text != nullptr) << key.Key;
    EXPECT_EQ(key.Kind == IniKind::Number, key.Number != nullptr) << key.Key;
    EXPECT_EQ(key.Kind == IniKind::Flag, key.Flag != nullptr) << key.Key;
    written.push_back(std::string(key.Section) + "/" + key.Key + "=" + IniText(marked, key));
  }
  EXPECT_EQ(written, (std::vector<std::string>{"Path/Editor=e", "Path/Settings=s", "Mode/DisplayMode=2",
                                               "Mode/ExtFilter=x", "Mode/BlockDead=0",
                                               "Mode/DisableMulti=1", "Path/WinampFolder=w"}));
  // What is written reads back as the same values.
  const IniValues back = ReadIniValues([&marked](const char* section, const char* key, const char*) {
    for (const IniKey& k : kIniKeys) {
      if (std::string(k.Section) == section && std::string(k.Key) == key) return IniText(marked, k);
    }
    return std::string("(no such key)");
  });
  EXPECT_EQ(back, marked);
}

// One key of lirobox.ini, what the panel makes of it and what settings.exe
// shows for it and writes back when saved unchanged. Flags are written 1 and
// 0; "(refused)" is a value that settings.exe will not save.
struct KeyRow {
  const char* name;
  const char* key;                   // "Section/Key"
  std::optional<std::string> value;  // nullopt: the key is not in the file
  std::string panel;
  std::string shown;
  std::string written;
  std::string commander = "C:\\TC";  // the "commander_path" variable
};

const std::string kFound = "C:\\Program Files (x86)\\Winamp\\";

// The panel's settings in the dialog's terms, to compare them key by key.
IniValues AsDialogValues(const TSettings& s) {
  IniValues v;
  v.WinampFolder = s.WinampFolder;
  v.Editor = s.EditorPath;
  v.Settings = s.SettingsPath;
  v.DisplayMode = s.DisplayMode;
  v.ExtFilter = s.ExtFilter;
  v.BlockDead = s.BlockDead;
  v.DisableMulti = s.DisableMulti;
  return v;
}

std::string Field(const IniValues& v, const std::string& key) {
  if (key == "Path/WinampFolder") return v.WinampFolder;
  if (key == "Path/Editor") return v.Editor;
  if (key == "Path/Settings") return v.Settings;
  if (key == "Mode/DisplayMode") return std::to_string(v.DisplayMode);
  if (key == "Mode/ExtFilter") return v.ExtFilter;
  if (key == "Mode/BlockDead") return v.BlockDead ? "1" : "0";
  if (key == "Mode/DisableMulti") return v.DisableMulti ? "1" : "0";
  return "?";
}

TEST(LiroboxIni, WhatThePanelUsesAndWhatSettingsShowsAndWrites) {
  const std::string w300(300, 'w');
  const std::string zeros254(254, '0');
  const KeyRow rows[] = {
      // WinampFolder. An empty one means "settings missing" to the panel,
      // which then opens settings.exe: that proposes the folder it found.
      {"FolderMissing", "Path/WinampFolder", std::nullopt, "", kFound, kFound},
      {"FolderEmpty", "Path/WinampFolder", "", "", kFound, kFound},
      {"FolderKept", "Path/WinampFolder", "D:\\Amp", "D:\\Amp", "D:\\Amp", "D:\\Amp\\"},
      {"FolderThroughToken", "Path/WinampFolder", "%commander_path%\\Amp\\", "c:\\tc\\Amp\\",
       "%commander_path%\\Amp\\", "%commander_path%\\Amp\\"},
      {"FolderOnlyTokenVariableUnset", "Path/WinampFolder", "%commander_path%", "", kFound, kFound, ""},
      {"FolderTooLong", "Path/WinampFolder", w300, w300.substr(0, 255), w300, "(refused)"},
      // Editor and Settings: texts, kept as written.
      {"EditorMissing", "Path/Editor", std::nullopt, "", "", ""},
      {"EditorThroughToken", "Path/Editor", "%commander_path%\\lirotag.exe", "c:\\tc\\lirotag.exe",
       "%commander_path%\\lirotag.exe", "%commander_path%\\lirotag.exe"},
      {"EditorTooLong", "Path/Editor", "C:\\" + w300, ("C:\\" + w300).substr(0, 255), "C:\\" + w300,
       "(refused)"},
      {"SettingsKept", "Path/Settings", "x", "x", "x", "x"},
      // DisplayMode: the low 8 bits of the number; the dialog offers modes 0
      // to 2 and shows 1 for one the panel cannot list.
      {"ModeMissing", "Mode/DisplayMode", std::nullopt, "1", "1", "1"},
      {"ModeEmpty", "Mode/DisplayMode", "", "1", "1", "1"},
      {"ModeZero", "Mode/DisplayMode", "0", "0", "0", "0"},
      {"ModeTwo", "Mode/DisplayMode", "2", "2", "2", "2"},
      {"ModeLow8Bits", "Mode/DisplayMode", "258", "2", "2", "2"},
      {"ModeHex", "Mode/DisplayMode", "0x2", "2", "2", "2"},
      {"ModeNotANumber", "Mode/DisplayMode", "abc", "1", "1", "1"},
      {"ModeUnlistable", "Mode/DisplayMode", "7", "7", "1", "1"},
      {"ModeMinusOne", "Mode/DisplayMode", "-1", "255", "1", "1"},
      {"ModeNegativeLowBits", "Mode/DisplayMode", "-254", "2", "2", "2"},
      // Hexadecimal is a 32-bit pattern: $80000000 is a number whose low
      // byte is 0.
      {"ModeHexTopBit", "Mode/DisplayMode", "$80000000", "0", "0", "0"},
      {"ModeHexAllBitsButTwo", "Mode/DisplayMode", "$FFFFFF02", "2", "2", "2"},
      {"ModeBeyond32Bits", "Mode/DisplayMode", "0x100000002", "1", "1", "1"},
      // Blanks are not part of a number (the profile reader drops those
      // around a value before either program sees it).
      {"ModeBlankBefore", "Mode/DisplayMode", " 2", "1", "1", "1"},
      // A number is read from the first 255 bytes of its text.
      {"ModeReadFrom255Bytes", "Mode/DisplayMode", zeros254 + "21", "2", "2", "2"},
      // ExtFilter.
      {"ExtFilterMissing", "Mode/ExtFilter", std::nullopt, "mp3", "mp3", "mp3"},
      {"ExtFilterKept", "Mode/ExtFilter", "mp3:mp2", "mp3:mp2", "mp3:mp2", "mp3:mp2"},
      {"ExtFilterEmpty", "Mode/ExtFilter", "", "", "", ""},
      {"ExtFilterTooLong", "Mode/ExtFilter", std::string(300, 'a'), std::string(255, 'a'),
       std::string(300, 'a'), "(refused)"},
      // Flags: any number but 0 is on; a text that is not a number is the
      // default, on.
      {"BlockDeadMissing", "Mode/BlockDead", std::nullopt, "1", "1", "1"},
      {"BlockDeadZero", "Mode/BlockDead", "0", "0", "0", "0"},
      {"BlockDeadNotANumber", "Mode/BlockDead", "yes", "1", "1", "1"},
      {"BlockDeadBlankZero", "Mode/BlockDead", " 0", "1", "1", "1"},
      {"BlockDeadAllBits", "Mode/BlockDead", "$FFFFFFFF", "1", "1", "1"},
      {"DisableMultiTwo", "Mode/DisableMulti", "2", "1", "1", "1"},
      {"DisableMultiZeroHex", "Mode/DisableMulti", "$0", "0", "0", "0"},
      {"DisableMultiNotANumber", "Mode/DisableMulti", "0x", "1", "1", "1"},
  };
  for (const KeyRow& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string section = std::string(r.key).substr(0, std::string(r.key).find('/'));
    const std::string key = std::string(r.key).substr(section.size() + 1);
    testing::FakeIni ini;
    ini.exists = true;
    if (r.value) ini.Set(section, key, *r.value);

    const IniReader read = [&ini](const char* s, const char* k, const char* fallback) {
      return ini.Read(s, k).value_or(fallback);
    };
    // The plugin lower-cases the variable when it is loaded.
    const TSettings panel = MakeSettings(read, LowerAscii(r.commander), "C:\\Temp");
    EXPECT_EQ(Field(AsDialogValues(panel), r.key), r.panel) << "the panel";

    Surroundings around;
    around.CommanderPath = r.commander;
    around.FoundWinampFolder = kFound;
    const IniValues shown = LoadValues(ini, around);
    EXPECT_EQ(Field(shown, r.key), r.shown) << "settings.exe shows";

    // What the dialog does on OK: normalize, review, save.
    const IniValues saved = Normalized(shown);
    std::string written = "(refused)";
    if (ReviewValues(saved, around).Errors.empty()) {
      testing::FakeIni out;
      ASSERT_EQ(SaveValues(out, saved), SaveOutcome::Saved);
      written = out.Read(section, key).value_or("(not written)");
    }
    EXPECT_EQ(written, r.written) << "settings.exe writes";
  }
}

}  // namespace
}  // namespace lirobox
