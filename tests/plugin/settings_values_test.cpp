// The plugin's settings values and text rules, case by case.
#include "plugin/settings_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace lirobox {
namespace {

struct IntegerCase {
  const char* name;
  const char* text;
  std::optional<int32_t> value;
};

TEST(SettingsValues, ParseIniInteger) {
  const IntegerCase cases[] = {
      {"Decimal", "2", 2},
      {"DecimalZero", "0", 0},
      {"DecimalAboveByte", "258", 258},
      {"Negative", "-1", -1},
      {"PlusSign", "+7", 7},
      {"HexLowerPrefix", "0x2", 2},
      {"HexUpperPrefix", "0X1f", 31},
      {"HexDollar", "$FF", 255},
      {"HexNegative", "-$10", -16},
      {"HexAllBits", "$FFFFFFFF", -1},
      {"DecimalMax", "2147483647", 2147483647},
      {"DecimalMin", "-2147483648", INT32_MIN},
      // Not numbers: each counts as a missing key.
      {"DecimalOverflow", "2147483648", std::nullopt},
      {"HexOverflow", "0x100000000", std::nullopt},
      {"Empty", "", std::nullopt},
      {"Letters", "abc", std::nullopt},
      {"WordYes", "yes", std::nullopt},
      {"TrailingJunk", "2x", std::nullopt},
      {"InnerBlank", "1 2", std::nullopt},
      {"LeadingBlank", " 1", std::nullopt},
      {"PrefixOnly", "0x", std::nullopt},
      {"DollarOnly", "$", std::nullopt},
      {"SignOnly", "-", std::nullopt},
      {"HexDigitInDecimal", "1f", std::nullopt},
      {"DoubleSign", "--1", std::nullopt},
      {"DecimalPoint", "1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseIniInteger(c.text), c.value);
  }
}

TEST(SettingsValues, BooleansReadAsIntegers) {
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

TEST(SettingsValues, ReplaceCommanderPath) {
  struct Case {
    const char* name;
    std::string value;
    std::string expected;
  } const cases[] = {
      {"Once", "%commander_path%\\Winamp\\", "c:\\tc\\Winamp\\"},
      {"Twice", "%commander_path%;%commander_path%", "c:\\tc;c:\\tc"},
      {"UpperCaseStays", "%COMMANDER_PATH%\\x", "%COMMANDER_PATH%\\x"},
      {"None", "C:\\Winamp\\", "C:\\Winamp\\"},
      {"Empty", "", ""},
      {"Adjacent", "%commander_path%%commander_path%", "c:\\tcc:\\tc"},
      {"LongResultCapped", "%commander_path%" + std::string(250, 'a'),
       ("c:\\tc" + std::string(250, 'a')).substr(0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceCommanderPath(c.value, "c:\\tc"), c.expected);
  }
}

TEST(SettingsValues, CapsAndLowerCase) {
  EXPECT_EQ(CapText(std::string(300, 'x')), std::string(255, 'x'));
  EXPECT_EQ(CapText(std::string(255, 'x')), std::string(255, 'x'));
  EXPECT_EQ(CapText("abc"), "abc");
  // Only A to Z change; bytes of other letters stay as they are.
  EXPECT_EQ(LowerAscii("C:\\MUSIC\\\xC4.MP3"), "c:\\music\\\xC4.mp3");
}

TEST(SettingsValues, TempPlaylistPath) {
  EXPECT_EQ(TempPlaylistPath("C:\\Temp"), "C:\\Temp\\temp.m3u");
  EXPECT_EQ(TempPlaylistPath("C:\\Temp\\"), "C:\\Temp\\temp.m3u");
  EXPECT_EQ(TempPlaylistPath(""), "\\temp.m3u");
  EXPECT_EQ(TempPlaylistPath(std::string(300, 't')).size(), 255u);
}

TEST(SettingsValues, FolderOf) {
  EXPECT_EQ(FolderOf("C:\\tc\\plugins\\lirobox.wfx"), "C:\\tc\\plugins\\");
  EXPECT_EQ(FolderOf("lirobox.wfx"), "");
}

// An ini file as a map; a missing key gives the reader's default.
class FakeIni {
 public:
  std::map<std::string, std::string> keys;  // "Section/Key" -> value
  IniReader Reader() {
    return [this](const char* section, const char* key, const char* fallback) {
      auto it = keys.find(std::string(section) + "/" + key);
      return it == keys.end() ? std::string(fallback) : it->second;
    };
  }
};

TEST(SettingsValues, MissingFileGivesDefaults) {
  FakeIni ini;
  TSettings s = MakeSettings(ini.Reader(), "c:\\tc", "C:\\Temp");
  EXPECT_FALSE(s.Valid);
  EXPECT_EQ(s.WinampFolder, "");
  EXPECT_EQ(s.WinampExe, "winamp.exe");
  EXPECT_EQ(s.DisplayMode, 1);
  EXPECT_EQ(s.ExtFilter, u"mp3");
  EXPECT_TRUE(s.BlockDead);
  EXPECT_TRUE(s.DisableMulti);
  EXPECT_EQ(s.TempPlaylist, "C:\\Temp\\temp.m3u");
}

TEST(SettingsValues, MakeSettingsFromKeys) {
  FakeIni ini;
  ini.keys = {{"Path/WinampFolder", "C:\\Winamp"},
              {"Path/Editor", "%commander_path%\\lirotag.exe"},
              {"Path/Settings", "%commander_path%\\settings.exe"},
              {"Mode/DisplayMode", "0x2"},
              {"Mode/ExtFilter", "MP3:wav"},
              {"Mode/BlockDead", "0"},
              {"Mode/DisableMulti", "yes"}};
  TSettings s = MakeSettings(ini.Reader(), "c:\\tc", "C:\\Temp\\");
  EXPECT_TRUE(s.Valid);
  // No separator is put between the folder and the file names.
  EXPECT_EQ(s.WinampExe, "C:\\Winampwinamp.exe");
  EXPECT_EQ(s.PlaylistFile, "C:\\Winampwinamp.m3u");
  EXPECT_EQ(s.EditorPath, "c:\\tc\\lirotag.exe");
  EXPECT_EQ(s.SettingsPath, "c:\\tc\\settings.exe");
  EXPECT_EQ(s.DisplayMode, 2);
  EXPECT_EQ(s.ExtFilter, u"MP3:wav");
  EXPECT_FALSE(s.BlockDead);
  EXPECT_TRUE(s.DisableMulti);  // "yes" is not a number: the default
  EXPECT_EQ(s.TempPlaylist, "C:\\Temp\\temp.m3u");
}

TEST(SettingsValues, DisplayModeTakesLowEightBits) {
  struct Case {
    const char* name;
    const char* text;
    uint8_t mode;
  } const cases[] = {
      {"Two", "2", 2}, {"TwoHundredFiftyEight", "258", 2}, {"Letters", "abc", 1},
      {"HexTwo", "0x2", 2}, {"MinusOne", "-1", 255}, {"Empty", "", 1}, {"Seven", "7", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIni ini;
    ini.keys["Mode/DisplayMode"] = c.text;
    EXPECT_EQ(MakeSettings(ini.Reader(), "", "").DisplayMode, c.mode);
  }
}

TEST(SettingsValues, LongValuesAreCappedBeforeJoining) {
  FakeIni ini;
  ini.keys["Path/WinampFolder"] = std::string(300, 'w');
  TSettings s = MakeSettings(ini.Reader(), "", "");
  EXPECT_EQ(s.WinampFolder, std::string(255, 'w'));
  EXPECT_EQ(s.WinampExe, std::string(255, 'w'));
  EXPECT_EQ(s.PlaylistFile, std::string(255, 'w'));
}

TEST(SettingsValues, EmptyExtFilterIsKept) {
  FakeIni ini;
  ini.keys["Mode/ExtFilter"] = "";
  EXPECT_EQ(MakeSettings(ini.Reader(), "", "").ExtFilter, u"");
}

TEST(SettingsValues, ExtensionOf) {
  struct Case {
    const char* name;
    std::string path;
    std::string ext;
  } const cases[] = {
      {"Plain", "C:\\x\\Song.MP3", ".MP3"},
      {"TwoDots", "C:\\x\\a.b.wav", ".wav"},
      {"NoDot", "C:\\x\\README", ""},
      {"DotInFolderOnly", "C:\\x.d\\README", ""},
      {"DotAfterDriveColon", "C:a.mp3", ".mp3"},
      {"DotBeforeDriveColon", "a.b:c", ""},
      {"TrailingDot", "C:\\x\\a.", "."},
      {"Empty", "", ""},
      {"LongCapped", "C:\\x\\a." + std::string(300, 'e'), "." + std::string(254, 'e')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtensionOf(c.path), c.ext);
  }
}

TEST(SettingsValues, CheckExtension) {
  struct Case {
    const char* name;
    std::u16string filter;
    std::string ext;
    bool taken;
  } const cases[] = {
      {"UpperFileLowerFilter", u"mp3", ".MP3", true},
      {"OtherExtension", u"mp3", ".wav", false},
      {"SecondItem", u"mp3:wav", ".wav", true},
      {"UpperFilter", u"MP3", ".mp3", true},
      {"LastItem", u"mp3:mp2:wav", ".wav", true},
      {"NoExtensionWithoutEmptyItem", u"mp3:wav", "", false},
      {"NoExtensionEmptyMiddleItem", u"mp3::wav", "", true},
      {"NoExtensionTrailingColon", u"mp3:", "", true},
      {"NoExtensionEmptyFilter", u"", "", true},
      {"EmptyFilterRefusesMp3", u"", ".mp3", false},
      {"PrefixIsNotEnough", u"mp", ".mp3", false},
      {"LongerItemIsNotEnough", u"mp3x", ".mp3", false},
      {"BareDotIsEmpty", u"mp3::wav", ".", true},
      {"NonAsciiItem", u"\u00e4\u00e4", ".\xE4\xE4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckExtension(c.filter, c.ext), c.taken);
  }
}

TEST(SettingsValues, ProgressPercent) {
  struct Case {
    const char* name;
    int32_t listed;
    int32_t length;
    int32_t percent;
  } const cases[] = {
      // Eight entries: 37.5 and 62.5 go to the even neighbours.
      {"TwoOfEight", 2, 8, 25},   {"ThreeOfEight", 3, 8, 38}, {"FourOfEight", 4, 8, 50},
      {"FiveOfEight", 5, 8, 62},  {"SixOfEight", 6, 8, 75},   {"SevenOfEight", 7, 8, 88},
      {"EightOfEight", 8, 8, 100}, {"TwoOfFour", 2, 4, 50},    {"ThreeOfFour", 3, 4, 75},
      {"OneOfThree", 1, 3, 33},   {"TwoOfThree", 2, 3, 67},
      // The player gave no length: 0, not a division by zero.
      {"LengthZero", 2, 0, 0},    {"LengthMinusOne", 2, -1, 0},
      // More entries than the player reported: at most 100.
      {"MoreThanLength", 9, 8, 100}, {"FarMore", INT32_MAX, 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProgressPercent(c.listed, c.length), c.percent);
  }
}

TEST(SettingsValues, CopyRootName) {
  struct Case {
    const char* name;
    int maxlen;
    std::string expected;
  } const cases[] = {
      {"Roomy", 260, "Lirobox"}, {"Exact", 8, "Lirobox"}, {"OneShort", 7, "Lirob" "o"},
      {"Three", 3, "Li"},        {"One", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    CopyRootName(buffer, c.maxlen);
    EXPECT_EQ(std::string(buffer), c.expected);
    // Nothing is written past maxlen.
    for (int i = c.maxlen; i < static_cast<int>(sizeof buffer) && i < 16; ++i) {
      EXPECT_EQ(buffer[i], '#') << i;
    }
  }
  char untouched = '#';
  CopyRootName(&untouched, 0);
  EXPECT_EQ(untouched, '#');
  CopyRootName(nullptr, 10);  // no buffer: nothing happens
}

}  // namespace
}  // namespace lirobox
