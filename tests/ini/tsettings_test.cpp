// TSettings: lirobox.ini as the panel takes it, and the extension filter.
#include "ini/tsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "base/codepage.h"
#include "base/path_parts.h"

namespace lirobox {
namespace {

TEST(TSettings, TempPlaylistPath) {
  EXPECT_EQ(TempPlaylistPath("C:\\Temp"), "C:\\Temp\\temp.m3u");
  EXPECT_EQ(TempPlaylistPath("C:\\Temp\\"), "C:\\Temp\\temp.m3u");
  EXPECT_EQ(TempPlaylistPath(""), "\\temp.m3u");
  EXPECT_EQ(TempPlaylistPath(std::string(300, 't')).size(), 255u);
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

TEST(TSettings, MissingFileGivesDefaults) {
  FakeIni ini;
  TSettings s = MakeSettings(ini.Reader(), "c:\\tc", "C:\\Temp");
  EXPECT_FALSE(s.Valid);
  EXPECT_EQ(s.WinampFolder, "");
  EXPECT_EQ(s.WinampExe, "winamp.exe");
  EXPECT_EQ(s.DisplayMode, 1);
  EXPECT_EQ(s.ExtFilter, "mp3");
  EXPECT_TRUE(s.BlockDead);
  EXPECT_TRUE(s.DisableMulti);
  EXPECT_EQ(s.TempPlaylist, "C:\\Temp\\temp.m3u");
}

TEST(TSettings, MakeSettingsFromKeys) {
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
  EXPECT_EQ(s.EditorPath, "c:\\tc\\lirotag.exe");
  EXPECT_EQ(s.SettingsPath, "c:\\tc\\settings.exe");
  EXPECT_EQ(s.DisplayMode, 2);
  EXPECT_EQ(s.ExtFilter, "MP3:wav");
  EXPECT_FALSE(s.BlockDead);
  EXPECT_TRUE(s.DisableMulti);  // "yes" is not a number: the default
  EXPECT_EQ(s.TempPlaylist, "C:\\Temp\\temp.m3u");
}

TEST(TSettings, LongValuesAreCappedBeforeJoining) {
  FakeIni ini;
  ini.keys["Path/WinampFolder"] = std::string(300, 'w');
  TSettings s = MakeSettings(ini.Reader(), "", "");
  EXPECT_EQ(s.WinampFolder, std::string(255, 'w'));
  EXPECT_EQ(s.WinampExe, std::string(255, 'w'));
}

TEST(TSettings, InUtf8ConvertsTheTextsFromTheCodePage) {
  FakeIni ini;
  // Windows-1252: e9 is e-acute, in paths and the filter of the ini file.
  ini.keys = {{"Path/WinampFolder", "C:\\Caf\xE9\\"},
              {"Path/Editor", "C:\\\xE9\\lirotag.exe"},
              {"Path/Settings", "\xE9"},
              {"Mode/ExtFilter", "mp3:\xE9t\xE9"}};
  const TSettings s = InUtf8(MakeSettings(ini.Reader(), "", "C:\\T\xE9mp"));
  EXPECT_EQ(s.WinampFolder, "C:\\Caf\xC3\xA9\\");
  EXPECT_EQ(s.WinampExe, "C:\\Caf\xC3\xA9\\winamp.exe");
  EXPECT_EQ(s.EditorPath, "C:\\\xC3\xA9\\lirotag.exe");
  EXPECT_EQ(s.SettingsPath, "\xC3\xA9");
  EXPECT_EQ(s.TempPlaylist, "C:\\T\xC3\xA9mp\\temp.m3u");
  EXPECT_EQ(s.ExtFilter, "mp3:\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(s.Valid);
}

// lirobox.ini is written in the code page; the names the panel compares are
// UTF-8. A filter item with a letter outside ASCII takes a file of that
// extension.
TEST(TSettings, NonAsciiFilterItemTakesItsExtension) {
  struct Case {
    const char* name;
    int codePage;
    std::string filter;     // as lirobox.ini holds it, in the code page
    std::string path;       // UTF-8, as the panel has it
    bool taken;
  } const cases[] = {
      // Windows-1252: e9 is e-acute.
      {"Latin1", 1252, "mp3:\xE9t\xE9", "C:\\x\\song.\xC3\xA9t\xC3\xA9", true},
      {"Latin1UpperFile", 1252, "mp3\xE9", "C:\\x\\a.MP3\xC3\xA9", true},
      {"Latin1OtherLetter", 1252, "mp3\xE9", "C:\\x\\a.mp3\xC3\xA8", false},
      {"Latin1AsciiStillTaken", 1252, "\xE9t\xE9:mp3", "C:\\x\\a.mp3", true},
      // Windows-1251: e0 e1 e2 are the Cyrillic a, be, ve.
      {"Cyrillic", 1251, "mp3:\xE0\xE1\xE2", "C:\\x\\a.\xD0\xB0\xD0\xB1\xD0\xB2", true},
      {"CyrillicOtherWord", 1251, "\xE0\xE1\xE2", "C:\\x\\a.\xD0\xB0\xD0\xB1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SelectCodePage(c.codePage));
    FakeIni ini;
    ini.keys = {{"Path/WinampFolder", "C:\\Winamp\\"}, {"Mode/ExtFilter", c.filter}};
    const TSettings s = InUtf8(MakeSettings(ini.Reader(), "", "C:\\Temp"));
    const bool taken = CheckExtension(s.ExtFilter, ExtensionOf(c.path));
    SelectCodePage(0);
    EXPECT_EQ(taken, c.taken);
  }
}

TEST(TSettings, CheckExtension) {
  struct Case {
    const char* name;
    std::string filter;
    std::string ext;
    bool taken;
  } const cases[] = {
      {"UpperFileLowerFilter", "mp3", ".MP3", true},
      {"OtherExtension", "mp3", ".wav", false},
      {"SecondItem", "mp3:wav", ".wav", true},
      {"UpperFilter", "MP3", ".mp3", true},
      {"LastItem", "mp3:mp2:wav", ".wav", true},
      {"NoExtensionWithoutEmptyItem", "mp3:wav", "", false},
      {"NoExtensionEmptyMiddleItem", "mp3::wav", "", true},
      {"NoExtensionTrailingColon", "mp3:", "", true},
      {"NoExtensionEmptyFilter", "", "", true},
      {"EmptyFilterRefusesMp3", "", ".mp3", false},
      {"PrefixIsNotEnough", "mp", ".mp3", false},
      {"LongerItemIsNotEnough", "mp3x", ".mp3", false},
      {"BareDotIsEmpty", "mp3::wav", ".", true},
      {"NonAsciiItem", "\xC3\xA4\xC3\xA4", ".\xC3\xA4\xC3\xA4", true},
      {"NonAsciiUpperIsAnotherLetter", "\xC3\xA4", ".\xC3\x84", false},
      // The first 255 bytes of an extension count, its dot included.
      {"LongExtensionCut", std::string(254, 'e'), "." + std::string(300, 'e'), true},
      {"LongExtensionCutShort", std::string(255, 'e'), "." + std::string(300, 'e'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckExtension(c.filter, c.ext), c.taken);
  }
}

}  // namespace
}  // namespace lirobox
