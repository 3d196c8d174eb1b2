#pragma once
// The fixture of the end-to-end tests under Wine: each test builds its own
// folder with the real plugin, the stand-in file manager, the stand-in
// player and the stubs,
//
//   <temp>\tc\tchost.exe
//   <temp>\tc\plugins\lirobox.wfx, settings.exe (stub), lirobox.ini
//   <temp>\Win amp\winamp.exe, winamp.m3u, journal.txt   (a blank in the path)
//   <temp>\tools\lirotag.exe (stub), journal.txt
//   <temp>\music\*.mp3, <temp>\temp\  (TEMP of the host)
//
// runs the host with commands and reads what the programs leave behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/host_run_win.h"
#include "tests/plugin/mp3_bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox::testing {

namespace fs = std::filesystem;

inline std::string PluginFileName() {
  std::string built = BuiltFile(LIROBOX_PLUGIN_FILE);
  return built.substr(built.find_last_of('\\') + 1);
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseAllPlayers();
    ASSERT_EQ(PlayerWindow(), nullptr) << "a player from elsewhere is running";
    for (const char* sub : {"tc", "tc\\plugins", "Win amp", "tools", "music", "temp"}) {
      fs::create_directory(dir.Path() / sub);
    }
    tcFolder = dir.File("tc");
    pluginFolder = dir.File("tc\\plugins\\");
    playerFolder = dir.File("Win amp\\");
    toolsFolder = dir.File("tools\\");
    music = dir.File("music\\");
    temp = dir.File("temp");
    pluginFile = pluginFolder + PluginFileName();
    Copy(LIROBOX_PLUGIN_FILE, pluginFile);
    Copy(LIROBOX_TCHOST_EXE, tcFolder + "\\tchost.exe");
    Copy(LIROBOX_FAKE_SETTINGS_EXE, pluginFolder + "settings.exe");
    Copy(LIROBOX_WINAMP_EXE, playerFolder + "winamp.exe");
    Copy(LIROBOX_FAKE_LIROTAG_EXE, toolsFolder + "lirotag.exe");
    Ini("");
  }

  void TearDown() override { CloseAllPlayers(); }

  static void Copy(const char* built, const std::string& to) {
    ASSERT_TRUE(CopyFileA(BuiltFile(built).c_str(), to.c_str(), FALSE)) << to;
  }

  // lirobox.ini with the player's folder, the editor and the settings
  // switch, then the given [Mode] lines.
  void Ini(const std::string& modeLines) {
    WriteAll(pluginFolder + "lirobox.ini", "[Path]\r\nWinampFolder=" + playerFolder +
                                               "\r\nEditor=" + toolsFolder +
                                               "lirotag.exe\r\nSettings=settings\r\n[Mode]\r\n" +
                                               modeLines);
  }

  // The player's playlist before it starts: entries as paths, CR LF.
  void Playlist(const std::vector<std::string>& paths) {
    std::string text = "#EXTM3U\r\n";
    for (const auto& p : paths) text += p + "\r\n";
    WriteAll(playerFolder + "winamp.m3u", text);
  }

  std::string Song(const std::string& name, const std::string& bytes = CbrMp3(48000)) {
    std::string path = music + name;
    WriteAll(path, bytes);
    return path;
  }

  // Runs the host with these commands; the output lines. The host's TEMP is
  // the test's own folder unless the test changes it.
  Lines Host(const std::vector<std::string>& commands,
             std::map<std::string, std::optional<std::string>> env = {}) {
    if (!env.count("TEMP")) env["TEMP"] = temp;
    std::string commandLine = std::string("tchost.exe ") + (ansiOnly ? "--ansi " : "") + "\"" +
                              pluginFile + "\"";
    for (const auto& c : commands) commandLine += " \"" + c + "\"";
    RunResult r = RunCaptured(tcFolder + "\\tchost.exe", commandLine, dir.File(""),
                              EnvironmentWith(env));
    EXPECT_TRUE(r.ended) << "the host did not end:\n" << r.output;
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_FALSE(r.lines.empty());
    if (!r.lines.empty()) {
      EXPECT_EQ(r.lines.back(), "done") << r.output;
    }
    // The Unicode set whenever the host is not told to use the ANSI one.
    EXPECT_EQ(Starting(r.lines, "entry points\t"),
              (Lines{std::string("entry points\t") + (ansiOnly ? "ANSI" : "W")}))
        << r.output;
    lastOutput = r.output;
    return r.lines;
  }

  Lines PlayerJournal() { return FileLines(playerFolder + "journal.txt"); }
  // The player's journal without its start lines and without the plugin's
  // questions for the playlist folder (335, 337, 338), for asserting the
  // order of the messages that act.
  Lines PlayerMessages() {
    Lines out;
    for (const auto& l : PlayerJournal()) {
      bool folderQuestion = false;
      for (const char* q : {"ipc 335 ", "ipc 337 ", "ipc 338 "}) folderQuestion |= l.rfind(q, 0) == 0;
      if (l.rfind("cmdline ", 0) != 0 && l.rfind("show ", 0) != 0 && !folderQuestion) out.push_back(l);
    }
    return out;
  }

  TempDir dir;
  std::string tcFolder, pluginFolder, playerFolder, toolsFolder, music, temp, pluginFile;
  std::string lastOutput;
  bool ansiOnly = false;  // the host calls the ANSI entry points only
};

// A folder the folder browser can select under Wine (right below the root of
// drive C:), removed afterwards.
class SaveFolder {
 public:
  SaveFolder() {
    std::random_device rd;
    path_ = "C:\\lirobox-save-" + std::to_string(rd());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~SaveFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lirobox::testing
