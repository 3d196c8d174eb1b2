// The plugin's settings values and text rules, case by case.
#include "plugin/settings_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace lirobox {
namespace {

// Checks the rules that turn raw ini text into the plugin's settings, and the text and number
// helpers beside them. No ini file is opened: MakeSettings asks a reader function for its values,
// and FakeIni answers it from a map. The commander folder and the temp folder come in as plain
// arguments. The finished settings are compared field by field, in one test after a further pass
// through InUtf8. The remaining tests run one helper over its inputs, most of them as a table
// whose row name SCOPED_TRACE adds to a failure.
TEST(SettingsValues, TempPlaylistPath) {
  EXPECT_EQ(TempPlaylistPath("C:\\Temp"), "C:\\Temp\\temp.m3u");
  EXPECT_EQ(TempPlaylistPath("C:\\Temp\\"), "C:\\Temp\\temp.m3u");
  // An empty folder still gets the separator, so the result points to the root of the current
  // drive.
  EXPECT_EQ(TempPlaylistPath(""), "\\temp.m3u");
  // 300 letters and the nine characters of "\temp.m3u" would make 309; the result is held to 255.
  EXPECT_EQ(TempPlaylistPath(std::string(300, 't')).size(), 255u);
}

// An ini file as a map; a missing key gives the reader's default.
class FakeIni {
 public:
  std::map<std::string, std::string> keys;  // "Section/Key" -> value
  // The lambda keeps a pointer to this object, so the reader sees later changes to keys and must
  // not outlive the FakeIni.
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
  // Valid is false although the fields below carry defaults, so filled fields alone do not mean a
  // configured plugin.
  EXPECT_FALSE(s.Valid);
  EXPECT_EQ(s.WinampFolder, "");
  // The folder is empty, so joining leaves the bare file name.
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
  // The token gives way to the second argument, "c:\tc"; the backslash after it comes from the ini
  // value.
  EXPECT_EQ(s.EditorPath, "c:\\tc\\lirotag.exe");
  EXPECT_EQ(s.SettingsPath, "c:\\tc\\settings.exe");
  // "0x2" is read as a hexadecimal number.
  EXPECT_EQ(s.DisplayMode, 2);
  EXPECT_EQ(s.ExtFilter, u"MP3:wav");
  EXPECT_FALSE(s.BlockDead);
  EXPECT_TRUE(s.DisableMulti);  // "yes" is not a number: the default
  EXPECT_EQ(s.TempPlaylist, "C:\\Temp\\temp.m3u");
}

TEST(SettingsValues, LongValuesAreCappedBeforeJoining) {
  FakeIni ini;
  ini.keys["Path/WinampFolder"] = std::string(300, 'w');
  TSettings s = MakeSettings(ini.Reader(), "", "");
  // Both steps are capped: the folder is cut from 300 to 255, then the joined 265 bytes are cut to
  // 255 again, which leaves nothing of "winamp.exe".
  EXPECT_EQ(s.WinampFolder, std::string(255, 'w'));
  EXPECT_EQ(s.WinampExe, std::string(255, 'w'));
}

TEST(SettingsValues, InUtf8ConvertsThePathsFromTheCodePage) {
  FakeIni ini;
  // Windows-1252: e9 is e-acute, a path of the ini file.
  ini.keys = {{"Path/WinampFolder", "C:\\Caf\xE9\\"},
              {"Path/Editor", "C:\\\xE9\\lirotag.exe"},
              {"Path/Settings", "\xE9"},
              {"Mode/ExtFilter", "mp3"}};
  // The settings are built from code page bytes, temp folder included, and converted afterwards:
  // the single byte E9 becomes the pair C3 A9 in every path.
  const TSettings s = InUtf8(MakeSettings(ini.Reader(), "", "C:\\T\xE9mp"));
  EXPECT_EQ(s.WinampFolder, "C:\\Caf\xC3\xA9\\");
  EXPECT_EQ(s.WinampExe, "C:\\Caf\xC3\xA9\\winamp.exe");
  EXPECT_EQ(s.EditorPath, "C:\\\xC3\xA9\\lirotag.exe");
  EXPECT_EQ(s.SettingsPath, "\xC3\xA9");
  EXPECT_EQ(s.TempPlaylist, "C:\\T\xC3\xA9mp\\temp.m3u");
  EXPECT_EQ(s.ExtFilter, u"mp3");
  EXPECT_TRUE(s.Valid);
}

// Only a dot after the last backslash or colon counts, and the result keeps that dot. With the cap
// of 255 bytes, 300 letters come back as the dot and 254 of them.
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

// The extension without its dot must equal a whole item of the colon-separated filter, letter case
// aside. No extension, or a bare dot, matches only an empty item: "mp3:" has one after the colon,
// "mp3:wav" has none, and an empty filter counts as one empty item.
TEST(SettingsValues, CheckExtension) {
  struct Case {
    const char* name;
    // The filter is UTF-16 but the extension is in code page bytes, so byte E4 has to match
    // U+00E4.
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
    // INT32_MAX times 100 does not fit in 32 bits, so the FarMore row also catches an overflow
    // before the limit of 100 is applied.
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
    // The terminating zero counts: "Lirobox" has seven letters, so 8 holds it whole, 7 drops the
    // last letter and 1 leaves room for the zero alone.
    int maxlen;
    std::string expected;
  } const cases[] = {
      {"Roomy", 260, "Lirobox"}, {"Exact", 8, "Lirobox"}, {"OneShort", 7, "Lirob" "o"},
      {"Three", 3, "Li"},        {"One", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[16];
    // The filler makes a stray write visible. In the Roomy row maxlen is larger than this buffer,
    // so the function must stop after the name and its zero instead of padding up to maxlen.
    std::memset(buffer, '#', sizeof buffer);
    CopyRootName(buffer, c.maxlen);
    EXPECT_EQ(std::string(buffer), c.expected);
    // Nothing is written past maxlen.
    for (int i = c.maxlen; i < static_cast<int>(sizeof buffer) && i < 16; ++i) {
      EXPECT_EQ(buffer[i], '#') << i;
    }
  }
  char untouched = '#';
  // With no room even for the terminating zero, the byte must stay as it is.
  CopyRootName(&untouched, 0);
  EXPECT_EQ(untouched, '#');
  CopyRootName(nullptr, 10);  // no buffer: nothing happens
}

}  // namespace
}  // namespace lirobox
