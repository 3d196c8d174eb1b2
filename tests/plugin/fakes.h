#pragma once
// Fakes for the plugin logic: a player with an in-memory playlist that
// writes winamp.m3u (and winamp.m3u8) like the real one, answers the folder
// questions and (unless it plays an older player) the playlist window's
// messages, and can be made to fail at any step of its protocol; and a
// platform that records what the plugin asks of
// Windows and of its host. FillFindData may be called from the listing's
// workers: it only reads `files`, which a test changes between listings.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "player/playlist.h"
#include "plugin/plugin_core.h"

namespace lirobox::testing {

class FakePlayer final : public PlayerLink {
 public:
  std::string playlistFile;  // where "write playlist" puts the playlist (winamp.m3u)
  bool writesUtf8 = false;   // also writes playlistFile + "8" (winamp.m3u8) in UTF-8
  std::optional<std::string> text;  // written instead of the entries when set
  std::vector<std::string> entries;  // UTF-8
  // The answers to the folder questions 338 (UTF-16), 337 and 335 (ANSI);
  // empty: the question is not known (answered 0).
  std::u16string m3uFolderW;
  std::string m3uFolder, iniFolder;
  std::vector<int32_t> asked;        // the folder questions, in order
  // The last-write time of each file the player wrote; a step per write.
  std::map<std::string, uint64_t> writeTimes;
  uint64_t clock = 1000;
  int32_t position = 0;
  int32_t playState = 0;     // 104's answer: 1 playing, 3 paused, 0 stopped
  bool running = true;
  bool startable = true;     // a message starts a player that is not running
  bool writes = true;        // "write playlist" really writes the file
  std::vector<std::string> journal;
  std::string lastAdded;     // the bytes of the last file handed over with "/ADD"

  // A current player: it has a playlist window and takes 1100 appends.
  // False: an older player, reached by "/ADD" and full reloads only.
  bool playlistWindow = true;
  bool changed = false;  // the playlist window's mark (107/108)
  bool programRunsThePlayer = true;
  bool ProgramRunsThePlayer() override { return programRunsThePlayer; }

  // What goes wrong at one step of the protocol (every message, the start,
  // the "/ADD" run; counted from 0 in `steps`).
  enum class Fault {
    None,
    Hang,    // the player stops answering for good at this step
    Stall,   // this step is carried out, but its answer comes after the
             // time limit (within the call's budget: a finishing step gets it)
    Ignore,  // answered, but nothing done: a start or "/ADD" that fails, a
             // write that writes nothing, a message the player drops
    Late,    // "/ADD" only: the names arrive just after the plugin stopped
             // waiting (before its next message), when the file is still there
  };
  int faultStep = -1;
  Fault fault = Fault::None;
  int steps = 0;
  bool hung = false;
  std::string lateAdd;  // the playlist of a late "/ADD"

  // The fault for the step now taken; carries out a late "/ADD" first.
  Fault Step() {
    if (!lateAdd.empty()) {
      std::string path = std::move(lateAdd);
      lateAdd.clear();
      if (FileExists(path)) Append(path);
    }
    const int step = steps++;
    if (hung) return Fault::Hang;
    if (step != faultStep) return Fault::None;
    if (fault == Fault::Hang) hung = true;
    return fault;
  }

  bool PlayerWindowFound() override { return running; }

  int32_t SendStartingPlayer(uint32_t msg, int32_t wParam, int32_t lParam) override {
    if (NotAnswering()) return -1;
    if (!running) {
      journal.push_back("start");
      const Fault f = Step();
      if (!startable || f != Fault::None) return -1;
      running = true;
    }
    const Fault f = Step();
    if (f == Fault::Hang) {
      MarkNotAnswering();
      return -1;
    }
    if (f == Fault::Ignore) {
      journal.push_back("ignored");
      return msg == WM_WA_IPC && lParam == IPC_WRITEPLAYLIST ? position : 0;
    }
    const int32_t answer = Handle(msg, wParam, lParam);
    if (f == Fault::Stall && !Finishing()) {
      MarkNotAnswering();
      return -1;
    }
    return answer;
  }

  std::optional<int64_t> Send(PlayerWindow to, uint32_t msg, uint64_t wParam,
                              int64_t lParam) override {
    if (NotAnswering() || !running) return std::nullopt;
    if (to == PlayerWindow::Playlist && !playlistWindow) return std::nullopt;
    const Fault f = Step();
    if (f == Fault::Hang) {
      MarkNotAnswering();
      return std::nullopt;
    }
    if (f == Fault::Ignore) {
      journal.push_back("ignored");
      return 0;
    }
    int64_t answer = 0;
    if (to == PlayerWindow::Main) {
      if (msg == WM_WA_IPC && lParam == IPC_GETWND && wParam == IPC_GETWND_PE) {
        journal.push_back("260");
        answer = playlistWindow ? 0x5150 : 0;
      } else if (msg == WM_WA_IPC && lParam == IPC_GETLISTPOS) {
        journal.push_back("125");
        answer = position;
      } else {
        answer = Handle(msg, static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
      }
    } else {
      answer = HandlePlaylistWindow(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
    }
    if (f == Fault::Stall && !Finishing()) {
      MarkNotAnswering();
      return std::nullopt;
    }
    return answer;
  }

  std::optional<int64_t> SendCopyData(PlayerWindow to, uint64_t id, const void* data,
                                      size_t bytes) override {
    if (NotAnswering() || !running) return std::nullopt;
    const Fault f = Step();
    if (f == Fault::Hang) {
      MarkNotAnswering();
      return std::nullopt;
    }
    if (f == Fault::Ignore || to != PlayerWindow::Main || id != kCopyDataEnqueueFileW ||
        !playlistWindow) {
      journal.push_back("copydata ignored");
      return 0;
    }
    std::u16string wide(bytes / 2, u'\0');
    std::memcpy(wide.data(), data, wide.size() * 2);
    if (!wide.empty() && wide.back() == u'\0') wide.pop_back();
    entries.push_back(WideToUtf8(wide));
    changed = true;
    journal.push_back("1100 " + entries.back());
    if (f == Fault::Stall && !Finishing()) {
      MarkNotAnswering();
      return std::nullopt;
    }
    return 1;
  }

  int64_t HandlePlaylistWindow(int32_t id, int32_t value) {
    switch (id) {
      case IPC_PE_GETINDEXTOTAL:
        journal.push_back("pe 101");
        return static_cast<int64_t>(entries.size());
      case IPC_PE_DELETEINDEX:
        journal.push_back("pe 104 " + std::to_string(value));
        if (value >= 0 && value < static_cast<int32_t>(entries.size())) {
          entries.erase(entries.begin() + value);
          // The current song plays on; where it went, its place stays
          // current, within the list.
          if (value < position) --position;
          position = std::min<int32_t>(position, std::max<int32_t>(0, static_cast<int32_t>(entries.size()) - 1));
          changed = true;
        }
        return 0;
      case IPC_PE_GETDIRTY:
        journal.push_back("pe 107");
        return changed ? 1 : 0;
      case IPC_PE_SETCLEAN:
        journal.push_back("pe 108");
        changed = false;
        return 0;
      default:
        journal.push_back("pe ? " + std::to_string(id));
        return 0;
    }
  }

  int32_t Handle(uint32_t msg, int32_t wParam, int32_t lParam) {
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
        changed = true;
        return 0;
      case IPC_SETPLAYLISTPOS:
        journal.push_back("121 " + std::to_string(wParam));
        position = wParam;
        return 0;
      case IPC_GETLISTLENGTH:
        journal.push_back("124");
        return static_cast<int32_t>(entries.size());
      case IPC_ISPLAYING:
        journal.push_back("104");
        return playState;
      case IPC_REFRESHPLCACHE:
        journal.push_back("247");
        return 0;
      default:
        journal.push_back("? " + std::to_string(lParam));
        return 0;
    }
  }

  void AddToPlaylist(const std::string& m3uPath) override {
    if (NotAnswering()) return;
    journal.push_back("/ADD " + m3uPath);
    const Fault f = Step();
    if (f == Fault::Late) {
      lateAdd = m3uPath;
      return;
    }
    if (f != Fault::None && f != Fault::Stall) return;  // "/ADD" failed: nothing added
    Append(m3uPath);
  }

  void Append(const std::string& m3uPath) {
    ReadWholeFile(m3uPath, lastAdded);
    changed = true;
    PlaylistSnapshot added;
    const bool utf8 = m3uPath.ends_with(".m3u8");
    if (!added.Load(m3uPath, utf8 ? PlaylistText::Utf8 : PlaylistText::Ansi)) return;
    for (const auto& e : added.Entries()) entries.push_back(e.path);
  }

  // Memory of the player that the folder answers point into.
  static constexpr uint64_t kAnswerW = 0x100000, kAnswerA = 0x200000, kAnswerIni = 0x300000;
  static constexpr uint64_t kAnswerSpan = 0x10000;

  uint64_t SendIpcIfRunning(int32_t command) override {
    asked.push_back(command);
    if (!running || NotAnswering()) return 0;
    const Fault f = Step();
    if (f == Fault::Hang || (f == Fault::Stall && !Finishing())) MarkNotAnswering();
    if (f == Fault::Hang || f == Fault::Stall || f == Fault::Ignore) return 0;
    if (command == IPC_GETM3UDIRECTORYW && !m3uFolderW.empty()) return kAnswerW;
    if (command == IPC_GETM3UDIRECTORY && !m3uFolder.empty()) return kAnswerA;
    if (command == IPC_GETINIDIRECTORY && !iniFolder.empty()) return kAnswerIni;
    return 0;
  }

  bool ReadPlayerMemory(uint64_t address, void* buffer, size_t n) override {
    std::string bytes;
    uint64_t base = 0;
    if (address >= kAnswerW && address < kAnswerW + kAnswerSpan) {
      base = kAnswerW;
      bytes.assign(reinterpret_cast<const char*>(m3uFolderW.data()), m3uFolderW.size() * 2);
    } else if (address >= kAnswerA && address < kAnswerA + kAnswerSpan) {
      base = kAnswerA;
      bytes = m3uFolder;
    } else if (address >= kAnswerIni && address < kAnswerIni + kAnswerSpan) {
      base = kAnswerIni;
      bytes = iniFolder;
    } else {
      return false;
    }
    if (address + n > base + kAnswerSpan) return false;
    bytes.resize(kAnswerSpan, '\0');  // zeros after the text
    std::memcpy(buffer, bytes.data() + (address - base), n);
    return true;
  }

  void Write() {
    std::string ansi = "#EXTM3U\r\n", utf8 = ansi;
    for (const auto& e : entries) {
      ansi += "#EXTINF:1,title\r\n" + Utf8ToAnsi(e) + "\r\n";
      utf8 += "#EXTINF:1,title\r\n" + e + "\r\n";
    }
    WriteFile(playlistFile, text.value_or(ansi));
    if (writesUtf8) WriteFile(playlistFile + "8", text.value_or(utf8));
  }

  void WriteFile(const std::string& path, const std::string& bytes) {
    WriteWholeFile(path, bytes);
    writeTimes[path] = ++clock;
  }
};

class FakePlatform final : public PluginPlatform {
 public:
  TSettings settings;
  std::string pluginPath = "C:\\tc\\plugins\\lirobox.wfx";
  std::map<std::string, FindRecord> files;  // what FillFindData finds
  std::atomic<int> findDataCalls{0};        // FillFindData calls, from any thread
  std::chrono::microseconds findDataTime{0};  // how long each FillFindData takes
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
  std::vector<uint64_t> waits;              // WaitPast
  FakePlayer player;

  TSettings LoadSettings() override { return settings; }
  std::string PluginPath() override { return pluginPath; }
  bool FillFindData(const std::string& path, FindRecord& record) override {
    ++findDataCalls;
    if (findDataTime.count() > 0) std::this_thread::sleep_for(findDataTime);
    auto it = files.find(path);
    if (it == files.end()) return false;
    record = it->second;
    return true;
  }
  std::optional<uint64_t> FileWriteTime(const std::string& path) override {
    if (!FileExists(path)) return std::nullopt;
    auto it = player.writeTimes.find(path);
    return it == player.writeTimes.end() ? 0 : it->second;  // 0: written by the test
  }
  void WaitPast(uint64_t time) override { waits.push_back(time); }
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
