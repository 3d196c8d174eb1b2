// The parts of a path: its folder and its extension.
#include "base/path_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace lirobox {
namespace {

// The folder keeps its closing separator, backslash or slash, so a file name can be appended
// directly. A bare file name gives an empty folder.
TEST(PathParts, FolderOf) {
  EXPECT_EQ(FolderOf("C:\\tc\\plugins\\lirobox.wfx"), "C:\\tc\\plugins\\");
  EXPECT_EQ(FolderOf("C:\\Winamp\\winamp.exe"), "C:\\Winamp\\");
  EXPECT_EQ(FolderOf("C:/Winamp/winamp.exe"), "C:/Winamp/");
  EXPECT_EQ(FolderOf("lirobox.wfx"), "");
  EXPECT_EQ(FolderOf("winamp.exe"), "");
}

TEST(PathParts, ExtensionOf) {
  // The last dot decides, but only if no backslash or colon follows it: "a.b:c" has no extension.
  // The dot belongs to the result, so "a." gives "." while a name without a dot gives nothing, and
  // upper and lower case stay as they are.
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
      {"DotBeforeColonInFolder", "C:.x\\a", ""},
      {"TrailingDot", "C:\\x\\a.", "."},
      {"QuoteIsPartOfIt", "\"C:\\Music\\a.mp3\"", ".mp3\""},
      {"Utf8", "C:\\x\\a.\xC3\xA9t\xC3\xA9", ".\xC3\xA9t\xC3\xA9"},
      {"Empty", "", ""},
      // Whole: a caller that keeps only some bytes cuts it itself.
      {"LongKeptWhole", "C:\\x\\a." + std::string(300, 'e'), "." + std::string(300, 'e')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtensionOf(c.path), c.ext);
  }
}

}  // namespace
}  // namespace lirobox
