// The panel's edits of the player's playlist, timed natively (not a test):
// the delete of k entries from n, in place (a current player) against the
// reload of an older player; the add of 1,000 files to a playlist of 10 and
// of 100,000 entries. Both run the panel's own path through the calls the
// exports make (Plugin::FsStatusInfo with the start, FsDeleteFile or
// FsPutFile per name, FsStatusInfo with the end), against a model player in
// this process that does the work a real one does for each message: it
// writes its playlist file (winamp.m3u8, "#EXTINF" line and path) when
// asked, reads a "/ADD" playlist, removes one entry per in-place message
// (an erase in its list), appends one per append message. What the model
// leaves out is the cost of carrying a message between two processes.
//   edits_bench [FOLDER] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/utf.h"
#include "bench/bench_platform.h"
#include "player/player_link.h"
#include "player/playlist.h"
#include "player/winamp_messages.h"
#include "plugin/plugin_core.h"
#include "plugin/wfx_constants.h"

namespace {

using lirobox::Plugin;
using lirobox::PlayerWindow;

// The index is part of the name, so no two entries share a path. For i = 4321 the folder is Artist
// 010, the album 4321 / 20 % 20 = 16 and the track 4321 % 20 + 1 = 2.
std::string EntryPathOf(int32_t i) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer,
                "D:\\Music\\Artist %03d\\Album %02d - Some Longer Title\\%02d Track number %06d.mp3",
                i / 400, (i / 20) % 20, i % 20 + 1, i);
  return buffer;
}

class ModelPlayer final : public lirobox::PlayerLink {
 public:
  std::string folder;  // ends with a separator
  // Chooses which player is modelled. When false, IPC_GETWND answers 0, playlist window messages
  // get no answer and copied data is refused, which leaves the reload through "/ADD".
  bool playlistWindow = true;
  std::vector<std::string> entries;
  int32_t position = 0;
  // Counts the playlist files written; BenchPlatform reports it as the file's write time.
  uint64_t writes = 0;
  // Set by every change to the entries made through a message or "/ADD", and cleared only by
  // IPC_PE_SETCLEAN; writing the playlist file leaves it alone.
  bool changed = false;

  bool PlayerWindowFound() override { return true; }
  int32_t SendStartingPlayer(uint32_t msg, int32_t wParam, int32_t lParam) override {
    if (msg != lirobox::WM_WA_IPC) return 0;
    switch (lParam) {
      // The file is complete before the answer goes back, so the caller can read it at once.
      case lirobox::IPC_WRITEPLAYLIST: Write(); return position;
      case lirobox::IPC_DELETE: entries.clear(); changed = true; return 0;
      case lirobox::IPC_SETPLAYLISTPOS: position = wParam; return 0;
      case lirobox::IPC_GETLISTLENGTH: return static_cast<int32_t>(entries.size());
      default: return 0;
    }
  }
  std::optional<int64_t> Send(PlayerWindow to, uint32_t, uint64_t wParam, int64_t lParam) override {
    if (to == PlayerWindow::Main) {
      // Only zero or nonzero matters to the model: 1 stands in for a window handle.
      if (lParam == lirobox::IPC_GETWND) return playlistWindow ? 1 : 0;
      if (lParam == lirobox::IPC_GETLISTPOS) return position;
      return 0;
    }
    if (!playlistWindow) return std::nullopt;
    switch (wParam) {
      case lirobox::IPC_PE_GETINDEXTOTAL: return static_cast<int64_t>(entries.size());
      case lirobox::IPC_PE_GETDIRTY: return changed ? 1 : 0;
      case lirobox::IPC_PE_SETCLEAN: changed = false; return 0;
      case lirobox::IPC_PE_DELETEINDEX:
        // An index outside the list removes nothing and leaves the changed flag as it was.
        if (lParam >= 0 && lParam < static_cast<int64_t>(entries.size())) {
          entries.erase(entries.begin() + lParam);
          // Keeps the same entry current: with position 5, deleting index 3 moves it to 4.
          // Deleting index 5 itself leaves 5, now the entry that followed.
          if (lParam < position) --position;
          changed = true;
        }
        return 0;
      default: return 0;
    }
  }
  std::optional<int64_t> SendCopyData(PlayerWindow, uint64_t id, const void* data, size_t bytes) override {
    if (!playlistWindow || id != lirobox::kCopyDataEnqueueFileW) return 0;
    // The size is in bytes, two to a UTF-16 unit. Copying into a string of its own also avoids
    // relying on the alignment of the data.
    std::u16string wide(bytes / 2, u'\0');
    std::memcpy(wide.data(), data, wide.size() * 2);
    // A terminating null sent with the path would otherwise become part of the entry.
    if (!wide.empty() && wide.back() == u'\0') wide.pop_back();
    entries.push_back(lirobox::WideToUtf8(wide));
    changed = true;
    return 1;
  }
  void AddToPlaylist(const std::string& m3uPath) override {
    lirobox::PlaylistSnapshot added;
    // The extension alone decides how the bytes are read. A playlist that fails to load adds
    // nothing, which the entry count after the run then shows.
    const bool utf8 = m3uPath.ends_with(".m3u8");
    if (!added.Load(m3uPath, utf8 ? lirobox::PlaylistText::Utf8 : lirobox::PlaylistText::Ansi)) return;
    for (const auto& e : added.Entries()) entries.push_back(e.path);
    changed = true;
  }

  // Builds the whole file in memory and writes it in one go, so its cost grows with the number of
  // entries. The lengths are made up, from 120 to 419 seconds.
  void Write() {
    std::string out = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (size_t i = 0; i < entries.size(); ++i) {
      out += "#EXTINF:" + std::to_string(120 + i % 300) + ",Title\r\n" + entries[i] + "\r\n";
    }
    lirobox::WriteWholeFile(folder + lirobox::kWinampPlaylistUtf8Name, out);
    ++writes;
  }
};

class BenchPlatform final : public lirobox::bench::BenchPlatformBase {
 public:
  ModelPlayer player;
  // The base is constructed before the player member, so it may only keep the reference, not call
  // through it.
  BenchPlatform() : BenchPlatformBase(player) {}
  // A counter instead of the clock: two writes in quick succession still get different times.
  // Every file that exists gets the same value, a missing one none.
  std::optional<uint64_t> FileWriteTime(const std::string& path) override {
    if (!lirobox::FileExists(path)) return std::nullopt;
    return player.writes;
  }
};

// Takes a copy, so the caller's order survives the sort. Needs at least one value; five give v[2],
// four the mean of v[1] and v[2].
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> Playlist(int32_t n) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out.push_back(EntryPathOf(i));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The closing separator is required, since file names are appended to this string directly.
  const std::string folder = std::filesystem::absolute(argc > 1 ? argv[1] : "edits-bench").string() + "/";
  // Text that is not a number counts as 0 and is raised to 1, so that Median has a value to work
  // on.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  BenchPlatform platform;
  lirobox::TSettings& settings = platform.settings;
  settings.Valid = true;
  settings.WinampFolder = folder;
  settings.WinampExe = folder + "winamp.exe";
  settings.TempPlaylist = folder + "temp.m3u";
  settings.ExtFilter = "mp3";
  settings.DisableMulti = true;
  platform.player.folder = folder;
  Plugin plugin(platform, 0);
  plugin.FsInit(1);
  // A fixed seed, so that repeated runs delete the same entries.
  std::mt19937 random(20261218);

  // ---- Delete ----
  std::printf("delete of k entries from n, milliseconds (medians of %d runs)\n", runs);
  std::printf("%8s %8s %12s %12s %10s\n", "n", "k", "in place", "reload", "reload/in place");
  for (int32_t n : {10000, 100000}) {
    const std::vector<std::string> all = Playlist(n);
    for (int32_t k : {1, 10, 100, 1000}) {
      std::vector<int32_t> order(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
      // Taking the first k of a shuffled list of all indices gives k different ones; sorting puts
      // them back in playlist order.
      std::shuffle(order.begin(), order.end(), random);
      std::vector<int32_t> picked(order.begin(), order.begin() + k);
      std::sort(picked.begin(), picked.end());
      double medians[2];
      // Way 0 is the current player, edited in place; way 1 the older one, reloaded.
      for (int way = 0; way < 2; ++way) {
        std::vector<double> times;
        // Round -1 warms up: it is checked like the others but not recorded.
        for (int r = -1; r < runs; ++r) {
          platform.player.playlistWindow = way == 0;
          // The previous round removed entries, so the full list is put back before the clock
          // starts.
          platform.player.entries = all;
          platform.player.position = n / 2;
          auto start = Clock::now();
          plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
          for (int32_t i : picked) plugin.FsDeleteFile("\\" + all[static_cast<size_t>(i)]);
          plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
          const double t = Since(start);
          // Checked after the time is taken, so that it costs the measurement nothing.
          if (platform.player.entries.size() != static_cast<size_t>(n - k)) {
            std::fprintf(stderr, "n=%d k=%d: the delete went wrong\n", n, k);
            return 1;
          }
          if (r >= 0) times.push_back(t);
        }
        medians[way] = Median(times);
      }
      std::printf("%8d %8d %12.1f %12.1f %10.2f\n", n, k, medians[0] * 1e3, medians[1] * 1e3,
                  medians[1] / medians[0]);
    }
  }

  // ---- Add ----
  std::printf("\nadd of 1,000 files, milliseconds (medians of %d runs)\n", runs);
  std::printf("%14s %13s %12s %12s %12s\n", "player", "DisableMulti", "to 10", "to 100,000", "ratio");
  std::vector<std::string> files;
  // These paths lie on another drive than the playlist's entries, so the duplicate test finds none
  // of them and all 1,000 must be added.
  for (int i = 0; i < 1000; ++i) files.push_back("E:\\New\\Album " + std::to_string(i / 10) + "\\" + std::to_string(i) + ".mp3");
  // Two choices in one number: even ways use the current player, odd ones the older; ways 0 and 1
  // set DisableMulti, 2 and 3 clear it.
  for (int way = 0; way < 4; ++way) {
    // The duplicate test reads the player's playlist once per add.
    settings.DisableMulti = way < 2;
    // The platform hands out its settings by value, so the init is repeated after the change
    // above.
    plugin.FsInit(1);
    double medians[2];
    int which = 0;
    for (int32_t n : {10, 100000}) {
      const std::vector<std::string> all = Playlist(n);
      std::vector<double> times;
      for (int r = -1; r < runs; ++r) {
        platform.player.playlistWindow = way % 2 == 0;
        platform.player.entries = all;
        platform.player.Write();  // as the player last wrote it, for the duplicate test
        auto start = Clock::now();
        plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_PUT_MULTI);
        for (const auto& f : files) plugin.FsPutFile(f);
        plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_PUT_MULTI);
        const double t = Since(start);
        // Adding 1,000 files to 10 entries must leave 1,010.
        if (platform.player.entries.size() != static_cast<size_t>(n) + files.size()) {
          std::fprintf(stderr, "n=%d: the add went wrong\n", n);
          return 1;
        }
        if (r >= 0) times.push_back(t);
      }
      medians[which++] = Median(times);
    }
    // The last column divides the time at 100,000 entries by that at 10: near 1 means that the add
    // hardly depends on the playlist's length.
    std::printf("%14s %13s %12.1f %12.1f %12.2f\n", way % 2 == 0 ? "current" : "older (/ADD)",
                settings.DisableMulti ? "1" : "0", medians[0] * 1e3, medians[1] * 1e3,
                medians[1] / medians[0]);
  }
  std::filesystem::remove_all(folder, error);
  return 0;
}
