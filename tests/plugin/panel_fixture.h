#pragma once
// The panel behind the exports, driven with the host's brackets against a
// fake player and a fake platform: the fixture the tests of each operation
// share (listing_test, playlist_edits_test, commands_test, plugin_core_test).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/plugin_core.h"
#include "plugin/wfx_constants.h"
#include "tests/plugin/fakes.h"
#include "tests/plugin/mp3_bytes.h"
#include "tests/support/held_open.h"
#include "tests/support/temp_dir.h"

namespace lirobox::testing {

using Journal = std::vector<std::string>;

// What Windows would report for a file.
inline FindRecord Facts(uint32_t attributes, uint32_t sizeLow) {
  FindRecord r;
  r.Attributes = attributes;
  r.SizeLow = sizeLow;
  return r;
}

// Names outside code page 1252: Cyrillic and Japanese, in UTF-8.
inline const std::string kCyrillic = "C:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\\\xD0\xB0.mp3";
inline const std::string kJapanese = "C:\\\xE9\x9F\xB3\xE6\xA5\xBD\\\xE6\x9B\xB2.mp3";
inline const std::string kLatin = "C:\\Caf\xC3\xA9\\\xC3\xBC.mp3";

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSettings& s = platform.settings;
    s.Valid = true;
    s.WinampFolder = dir.File("");
    s.WinampExe = dir.File("winamp.exe");
    s.TempPlaylist = dir.File("temp.m3u");
    s.EditorPath = "C:\\tools\\lirotag.exe";
    s.SettingsPath = "settings";
    s.DisplayMode = 0;
    s.ExtFilter = "mp3";
    s.BlockDead = false;
    s.DisableMulti = true;
    platform.player.playlistFile = dir.File("winamp.m3u");
    plugin->FsInit(7);
  }

  // A plugin made afresh with this many listing workers, initialised.
  void Restart(int32_t listingWorkers) {
    plugin.reset();
    plugin = std::make_unique<Plugin>(platform, listingWorkers);
    plugin->FsInit(7);
  }

  // Whether the plugin still holds the player's playlist file open.
  bool PlaylistHeldOpen() {
    const std::string& file = platform.player.playlistFile;
    return HeldOpen(file) || HeldOpen(file + "8");
  }

  TSettings& Settings() { return platform.settings; }
  std::vector<std::string>& Entries() { return platform.player.entries; }
  Journal& PlayerJournal() { return platform.player.journal; }

  // A listing with the host's brackets: the entries, or nothing when the
  // first call fails.
  std::vector<FindRecord> List(const std::string& path = "\\") {
    plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_LIST);
    std::vector<FindRecord> out;
    FindRecord r;
    if (plugin->FsFindFirst(path, r)) {
      out.push_back(r);
      while (plugin->FsFindNext(r)) out.push_back(r);
      plugin->FsFindClose();
    }
    plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_LIST);
    return out;
  }

  std::vector<std::string> Names(const std::vector<FindRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.FileName);
    return out;
  }

  void Put(const std::vector<std::string>& files, std::vector<int32_t>* results = nullptr) {
    plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_PUT_MULTI);
    for (const auto& f : files) {
      int32_t r = plugin->FsPutFile(f);
      if (results) results->push_back(r);
    }
    plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_PUT_MULTI);
  }

  void Delete(const std::vector<std::string>& names) {
    plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
    for (const auto& n : names) EXPECT_TRUE(plugin->FsDeleteFile("\\" + n));
    plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  }

  // A file that exists, with the given bytes.
  std::string MakeFile(const std::string& name, const std::string& bytes = "x") {
    std::string path = dir.File(name);
    WriteAll(path, bytes);
    return path;
  }

  // A playlist of n small MP3 files of 1 to 50 s (made-up file data: size
  // 1000 + i, write time i), the fourth listed again and a missing file at
  // the end. More entries than the workers' window.
  std::vector<std::string> Mp3Playlist(int n = 600) {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
      paths.push_back(MakeFile("w" + std::to_string(i) + ".mp3", testing::XingMp3(39 * (1 + i % 50))));
      FindRecord& facts = platform.files[paths.back()];
      facts = Facts(0x20, 1000 + i);
      facts.LastWriteTime = i;
    }
    Entries() = paths;
    Entries().push_back(paths[3]);
    Entries().push_back(dir.File("missing.mp3"));
    return paths;
  }

  // What the host sees of each entry.
  static std::vector<std::string> Shown(const std::vector<FindRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
      out.push_back(r.FileName + "|" + std::to_string(r.Attributes) + "|" +
                    std::to_string(r.LastWriteTime) + "|" + std::to_string(r.SizeHigh) + ":" +
                    std::to_string(r.SizeLow) + (r.FromFile ? "|file" : ""));
    }
    return out;
  }

  // Checks that no worker calls the platform any more.
  void ExpectNothingRunning() {
    const int calls = platform.findDataCalls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform.findDataCalls.load(), calls);
  }

  TempDir dir;
  FakePlatform platform;
  std::unique_ptr<Plugin> plugin = std::make_unique<Plugin>(platform);
};

}  // namespace lirobox::testing
