// The real lirobox.ini store: the Windows private-profile functions.
#include "settings/profile_ini_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "settings/surroundings_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Runs PrivateProfileIni on real files, with a temporary folder for each test that needs one.
// Files are prepared as raw bytes or through Write and SaveValues, then examined through the
// store, by their bytes or with the Windows profile call itself. The undo tests follow a fixed
// order: TakeSnapshot before the first write, Restore with that snapshot afterwards. Two tests
// make writing impossible and check that SaveValues reports an unchanged file. The last one
// concerns only the path of the running program.
TEST(ProfileIni, TellsAMissingKeyFromAnEmptyOne) {
  TempDir dir;
  const std::string path = dir.File("lirobox.ini");
  PrivateProfileIni ini(path);
  EXPECT_FALSE(ini.Exists());
  // A missing file reads like a missing key, without an error of its own.
  EXPECT_EQ(ini.Read("Path", "Editor"), std::nullopt);

  WriteAll(path, "[Path]\r\nEditor=\r\nWinampFolder=  C:\\Amp\\  \r\n[Mode]\r\nDisplayMode=2\r\n");
  EXPECT_TRUE(ini.Exists());
  struct Case {
    const char* section;
    const char* key;
    // nullopt means that the key is absent; an empty string means that it is there without text.
    std::optional<std::string> expected;
  } cases[] = {
      {"Path", "Editor", ""},
      {"Path", "editor", ""},  // keys are found whatever their case
      {"Path", "Settings", std::nullopt},
      {"Path", "WinampFolder", "C:\\Amp\\"},  // the reader drops the blanks
      {"Mode", "DisplayMode", "2"},
      {"Mode", "Editor", std::nullopt},
      {"Other", "Editor", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.Read(c.section, c.key), c.expected);
  }
}

// The lengths lie on both sides of 256 and 1024, where a buffer of such a size, less its
// terminating zero, would start to cut the value.
TEST(ProfileIni, ReadsLongValuesWhole) {
  // Long values are shown whole so that the dialog can refuse them.
  for (size_t length : {255u, 256u, 1022u, 1023u, 1024u, 5000u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string path = dir.File("lirobox.ini");
    // "C:\" takes three characters, so the value has exactly the wanted length.
    const std::string value = "C:\\" + std::string(length - 3, 'x');
    WriteAll(path, "[Path]\r\nEditor=" + value + "\r\n");
    PrivateProfileIni ini(path);
    EXPECT_EQ(ini.Read("Path", "Editor"), value);
  }
}

TEST(ProfileIni, SavedValuesReadBackAsThePluginReadsThem) {
  TempDir dir;
  const std::string path = dir.File("lirobox.ini");
  PrivateProfileIni ini(path);
  IniValues v;
  v.WinampFolder = "%commander_path%\\Winamp\\";
  v.Editor = "C:\\Program Files\\lirobox\\lirotag.exe";
  v.Settings = "";
  v.DisplayMode = 0;
  v.ExtFilter = "mp3:mp2";
  v.DisableMulti = false;
  ASSERT_EQ(SaveValues(ini, v), SaveOutcome::Saved);
  EXPECT_EQ(LoadValues(ini, Surroundings{}), v);
  char text[300] = {};
  // The default "<missing>" would come back if the key were absent, which an empty default could
  // not show.
  GetPrivateProfileStringA("Path", "Settings", "<missing>", text, sizeof(text), path.c_str());
  EXPECT_STREQ(text, "") << "an empty value is written, not left out";
  GetPrivateProfileStringA("Mode", "DisableMulti", "", text, sizeof(text), path.c_str());
  EXPECT_STREQ(text, "0");
}

TEST(ProfileIni, RestorePutsTheFileBackByteForByte) {
  TempDir dir;
  const std::string path = dir.File("lirobox.ini");
  const std::string original = "; note\r\n[Path]\r\nWinampFolder=D:\\Old\\\r\n[Other]\r\nKey=1\r\n";
  WriteAll(path, original);
  PrivateProfileIni ini(path);
  IniSnapshot before;
  ASSERT_TRUE(ini.TakeSnapshot(before));
  EXPECT_TRUE(before.Exists);
  ASSERT_TRUE(ini.Write("Path", "WinampFolder", "E:\\New\\"));
  // The original has no [Mode] section, so putting old values back key by key would not undo this.
  ASSERT_TRUE(ini.Write("Mode", "DisplayMode", "2"));
  // Without a real change here, a Restore that did nothing would pass.
  ASSERT_NE(ReadAll(path), original);
  ASSERT_TRUE(ini.Restore(before));
  EXPECT_EQ(ReadAll(path), original);
  // The profile functions may answer from a cache, so the right bytes on disk do not yet prove
  // that Read sees them.
  EXPECT_EQ(ini.Read("Path", "WinampFolder"), "D:\\Old\\") << "no stale cached value";
}

TEST(ProfileIni, RestoreRemovesAFileThatDidNotExist) {
  TempDir dir;
  const std::string path = dir.File("lirobox.ini");
  PrivateProfileIni ini(path);
  IniSnapshot before;
  ASSERT_TRUE(ini.TakeSnapshot(before));
  // This flag is what separates a file that was absent from one that was merely empty, so Restore
  // can delete it.
  EXPECT_FALSE(before.Exists);
  ASSERT_TRUE(ini.Write("Path", "Editor", "x"));
  ASSERT_TRUE(ini.Exists());
  ASSERT_TRUE(ini.Restore(before));
  EXPECT_FALSE(ini.Exists());
}

TEST(ProfileIni, AFileHeldByAnotherProgramIsLeftAsItWas) {
  TempDir dir;
  const std::string path = dir.File("lirobox.ini");
  const std::string original = "[Path]\r\nWinampFolder=D:\\Old\\\r\n";
  WriteAll(path, original);
  // Sharing for reading only lets the store read the file, while an attempt to open it for writing
  // fails as long as this handle is open.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PrivateProfileIni ini(path);
  EXPECT_EQ(SaveValues(ini, IniValues{}), SaveOutcome::NotSavedUnchanged);
  IniSnapshot snapshot;
  ASSERT_TRUE(ini.TakeSnapshot(snapshot));
  EXPECT_TRUE(ini.Restore(snapshot)) << "an unchanged file needs no writing back";
  // The handle was opened without FILE_SHARE_DELETE, so the file cannot be deleted until it is
  // closed.
  CloseHandle(held);
  EXPECT_EQ(ReadAll(path), original);
}

TEST(ProfileIni, WriteFailsInAFolderThatDoesNotExist) {
  TempDir dir;
  // Windows creates a missing ini file on writing, but not the folder it should lie in.
  PrivateProfileIni ini(dir.File("missing\\lirobox.ini"));
  EXPECT_FALSE(ini.Write("Path", "Editor", "x"));
  EXPECT_EQ(SaveValues(ini, IniValues{}), SaveOutcome::NotSavedUnchanged);
}

TEST(Surroundings, ThisProgramPathNamesTheProgram) {
  const std::string self = ThisProgramPath();
  // The folder depends on where the test was built, so only the last four characters are compared.
  EXPECT_EQ(self.substr(self.size() - 4), ".exe") << self;
}

}  // namespace
}  // namespace lirobox
