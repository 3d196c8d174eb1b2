#pragma once
// Fakes for the plugin logic: a player with an in-memory playlist that
// writes winamp.m3u like the real one, and a platform that records what the
// plugin asks of Windows and of its host.
#include <map>
#include <string>
#include <vector>

#include "player/playlist.h"
#include "plugin/plugin_core.h"

namespace lirobox::testing {

class FakePlayer final : public PlayerLink {
 public:
  std::string playlistFile;  // where "write playlist" puts the playlist
  std::vector<std::string> entries;
  int32_t position = 0;
  bool running = true;
  bool startable = true;     // a message starts a player that is not running
  bool writes = true;        // "write playlist" really writes the file
  std::vector<std::string> journal;
  std::string lastAdded;     // the bytes of the last file handed over with "/ADD"

  bool WinampRunning() override { return running; }

  int32_t SendWinamp(uint32_t msg, int32_t wParam, int32_t lParam) override {
    if (!running) {
      journal.push_back("start");
      if (!startable) return -1;
      running = true;
    }
    if (msg == kWmCommand) {
      journal.push_back(std::to_string(wParam));
      return 0;
    }
    switch (lParam) {
      case IPC_WRITEPLAYLIST:
        journal.push_back("120");
        if (writes) Write();
        return position;
      case IPC_DELETE:
        journal.push_back("101");
        entries.clear();
        return 0;
      case IPC_SETPLAYLISTPOS:
        journal.push_back("121 " + std::to_string(wParam));
        position = wParam;
        return 0;
      case IPC_GETLISTLENGTH:
        journal.push_back("124");
        return static_cast<int32_t>(entries.size());
      default:
        journal.push_back("? " + std::to_string(lParam));
        return 0;
    }
  }

  void AddToPlaylist(const std::string& m3uPath) override {
    journal.push_back("/ADD " + m3uPath);
    ReadWholeFile(m3uPath, lastAdded);
    PlaylistSnapshot added;
    if (!added.Load(m3uPath)) return;
    for (const auto& e : added.Entries()) entries.push_back(e.path);
  }

  void Write() {
    std::string text = "#EXTM3U\r\n";
    for (const auto& e : entries) text += "#EXTINF:1,title\r\n" + e + "\r\n";
    WriteWholeFile(playlistFile, text);
  }
};

class FakePlatform final : public PluginPlatform {
 public:
  TSettings settings;
  std::string pluginPath = "C:\\tc\\plugins\\lirobox.wfx";
  std::map<std::string, FindRecord> files;  // what FillFindData finds
  std::vector<std::string> boxes;           // "caption|text"
  std::vector<std::string> starts;          // "application|command line"
  std::vector<std::string> browses;         // titles
  std::string browseAnswer = "?";
  std::vector<std::string> copies;          // "from|to", not carried out
  bool copySucceeds = true;                 // what CopyFileOver answers
  int refreshes = 0;
  struct Report {
    int32_t plugin;
    std::string source, target;
    int32_t percent;
  };
  std::vector<Report> progress;
  int cancelAtReport = 0;  // answer 1 to this report (1-based); 0: never
  std::vector<std::string> playerExes;
  FakePlayer player;

  TSettings LoadSettings() override { return settings; }
  std::string PluginPath() override { return pluginPath; }
  bool FillFindData(const std::string& path, FindRecord& record) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    record = it->second;
    return true;
  }
  void ShowInformation(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + "|" + text);
  }
  void StartProgram(const std::string& application, const std::string& commandLine) override {
    starts.push_back(application + "|" + commandLine);
  }
  std::string BrowseForFolder(const std::string& title) override {
    browses.push_back(title);
    return browseAnswer;
  }
  bool CopyFileOver(const std::string& from, const std::string& to) override {
    copies.push_back(from + "|" + to);  // recorded only: the targets are made-up paths
    return copySucceeds;
  }
  void RefreshPanel() override { ++refreshes; }
  int32_t Progress(int32_t pluginNumber, const std::string& source, const std::string& target,
                   int32_t percent) override {
    progress.push_back({pluginNumber, source, target, percent});
    return static_cast<int>(progress.size()) == cancelAtReport ? 1 : 0;
  }
  PlayerLink& Player(const std::string& winampExe) override {
    playerExes.push_back(winampExe);
    return player;
  }
};

}  // namespace lirobox::testing
