// The panel's delete of k entries from a playlist of n, timed natively (not
// a test): the path the panel takes, through the same calls the exports
// make (Plugin::FsStatusInfo with the delete's start, FsDeleteFile for each
// name, FsStatusInfo with its end), with a stand-in player whose messages
// cost nothing (they belong to the player):
//   read winamp.m3u once (PlaylistSnapshot::Load at the first name),
//   for each of the k names: TakeEntry(path of the name) and add the index,
//   the sorted deleted indices, the kept lines (KeptLines) written as the
//   work playlist, and the restored position sent to the player.
// For n = 10,000 and 100,000 and k = 1, n/10, n/2 it prints the median,
// minimum and maximum time of several runs, the time per (n + k) and the
// ratio of that to the first case's, so that linear growth shows as ratios
// near 1; also the medians of the three phases (read: the start and the
// first name; take: the other names; write: the end) and a least-squares
// fit time = a*n + b*k with each case's measured/fit ratio.
//   delete_bench [FOLDER] [RUNS]
// FOLDER (default "delete-bench") gets a folder per playlist size with the
// player's winamp.m3u, and the work playlist.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "bench/bench_platform.h"
#include "player/player_link.h"
#include "player/winamp_messages.h"
#include "plugin/plugin_core.h"
#include "plugin/wfx_constants.h"

namespace {

using lirobox::Plugin;

// A path as the player would list it: folders of artists and albums.
std::string EntryPathOf(int32_t i) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer,
                "D:\\Music\\Artist %03d\\Album %02d - Some Longer Title\\%02d Track number %06d.mp3",
                i / 400, (i / 20) % 20, i % 20 + 1, i);
  return buffer;
}

// winamp.m3u as the player writes it: header, #EXTINF line and path, CR LF.
bool WritePlaylist(const std::string& file, int32_t n) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "#EXTM3U\r\n";
  for (int32_t i = 0; i < n; ++i) {
    out << "#EXTINF:" << 120 + i % 300 << ",Artist " << i / 400 << " - Track " << i << "\r\n"
        << EntryPathOf(i) << "\r\n";
  }
  return static_cast<bool>(out.flush());
}

// Counts the lines of a file, to check the work playlist.
int64_t LineCount(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  int64_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// A running player whose playlist file the benchmark wrote: "write
// playlist" only moves the file's last-write time on (the plugin reloads
// the player only from a file written for the delete), and the work
// playlist handed over with "/ADD" is moved aside to be checked afterwards.
class BenchPlayer final : public lirobox::PlayerLink {
 public:
  int32_t position = 0;  // the current entry before the delete, then the one restored
  uint64_t writes = 0;
  std::string handedTo;  // where the handed work playlist is moved

  bool PlayerWindowFound() override { return true; }
  int32_t SendStartingPlayer(uint32_t, int32_t wParam, int32_t lParam) override {
    if (lParam == lirobox::IPC_WRITEPLAYLIST) {
      ++writes;
      return position;
    }
    if (lParam == lirobox::IPC_SETPLAYLISTPOS) position = wParam;
    return 0;
  }
  void AddToPlaylist(const std::string& m3uPath) override {
    std::error_code error;
    std::filesystem::rename(m3uPath, handedTo, error);
  }
};

// The player's playlist file counts as written at each "write playlist".
class BenchPlatform final : public lirobox::bench::BenchPlatformBase {
 public:
  BenchPlayer player;
  BenchPlatform() : BenchPlatformBase(player) {}

  std::optional<uint64_t> FileWriteTime(const std::string& path) override {
    if (!lirobox::FileExists(path)) return std::nullopt;
    return player.writes;
  }
};

struct Outcome {
  double seconds = 0;  // the whole delete
  double read = 0, take = 0, write = 0;  // its phases
  bool ok = false;     // every name was looked up in the playlist read
  int32_t position = 0;
};

// One delete as the panel performs it, of the playlist in `folder`. names
// are the panel's names ("\" and the path), in the order the file manager
// hands them over.
Outcome DeleteOnce(Plugin& plugin, BenchPlatform& platform, const std::string& folder,
                   const std::vector<std::string>& names, int32_t savedPosition) {
  platform.settings.WinampFolder = folder;
  plugin.FsInit(1);
  platform.player.position = savedPosition;
  Outcome outcome;
  outcome.ok = true;
  auto start = std::chrono::steady_clock::now();
  plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_DELETE);
  // The plugin reads the playlist at the first name it is handed.
  auto name = names.begin();
  if (name != names.end()) outcome.ok = plugin.FsDeleteFile(*name++);
  auto loaded = std::chrono::steady_clock::now();
  for (; name != names.end(); ++name) outcome.ok = plugin.FsDeleteFile(*name) && outcome.ok;
  auto taken = std::chrono::steady_clock::now();
  plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_DELETE);
  auto end = std::chrono::steady_clock::now();
  outcome.position = platform.player.position;
  using Seconds = std::chrono::duration<double>;
  outcome.seconds = Seconds(end - start).count();
  outcome.read = Seconds(loaded - start).count();
  outcome.take = Seconds(taken - loaded).count();
  outcome.write = Seconds(end - taken).count();
  return outcome;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "delete-bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string handed = folder + "/handed.m3u";
  BenchPlatform platform;
  lirobox::TSettings& settings = platform.settings;
  settings.Valid = true;
  settings.WinampExe = folder + "/winamp.exe";
  settings.TempPlaylist = folder + "/work.m3u";
  platform.player.handedTo = handed;
  Plugin plugin(platform);

  struct Case {
    int32_t n, k;
    std::string playlistFolder;  // holds winamp.m3u
    std::vector<std::string> names;
    std::vector<double> times, reads, takes, writes;
    double median, min, max;
    double read, take, write;  // medians of the phases
  };
  std::vector<Case> cases;
  std::mt19937 random(20240601);
  for (int32_t n : {10000, 100000}) {
    const std::string playlistFolder = folder + "/n" + std::to_string(n) + "/";
    std::filesystem::create_directories(playlistFolder, error);
    const std::string playlist = playlistFolder + lirobox::kWinampPlaylistName;
    std::filesystem::remove(playlistFolder + lirobox::kWinampPlaylistUtf8Name, error);
    if (!WritePlaylist(playlist, n)) {
      std::fprintf(stderr, "cannot write %s\n", playlist.c_str());
      return 1;
    }
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    for (int32_t k : {1, n / 10, n / 2}) {
      // k entries picked at random across the playlist, in the panel's order.
      std::shuffle(order.begin(), order.end(), random);
      std::vector<int32_t> picked(order.begin(), order.begin() + k);
      std::sort(picked.begin(), picked.end());
      Case c{n, k, playlistFolder, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0};
      c.names.reserve(static_cast<size_t>(k));
      for (int32_t i : picked) {
        std::string name = "\\";
        name += EntryPathOf(i);
        c.names.push_back(std::move(name));
      }
      cases.push_back(std::move(c));
    }
  }

  // A warm-up round (page cache, allocator), then the rounds; within a round
  // every case once, so that a busy spell of the machine hits all of them.
  for (int r = -1; r < runs; ++r) {
    for (Case& c : cases) {
      std::filesystem::remove(handed, error);
      Outcome o = DeleteOnce(plugin, platform, c.playlistFolder, c.names, c.n / 2);
      const int64_t lines = LineCount(handed);
      if (!o.ok || lines != 1 + 2 * static_cast<int64_t>(c.n - c.k)) {
        std::fprintf(stderr, "n=%d k=%d: the delete went wrong (%lld lines handed over)\n", c.n,
                     c.k, static_cast<long long>(lines));
        return 1;
      }
      if (r < 0) continue;
      c.times.push_back(o.seconds);
      c.reads.push_back(o.read);
      c.takes.push_back(o.take);
      c.writes.push_back(o.write);
    }
  }
  for (Case& c : cases) {
    c.median = Median(c.times);
    c.min = *std::min_element(c.times.begin(), c.times.end());
    c.max = *std::max_element(c.times.begin(), c.times.end());
    c.read = Median(c.reads);
    c.take = Median(c.takes);
    c.write = Median(c.writes);
  }
  std::filesystem::remove(handed, error);

  std::printf("the panel's delete of k entries from n (read once, take k, write the work playlist); %d runs\n",
              runs);
  std::printf("%8s %8s %8s %10s %9s %9s %9s %9s %9s %10s %7s\n", "n", "k", "n+k", "median ms",
              "min ms", "max ms", "read ms", "take ms", "write ms", "ns/(n+k)", "ratio");
  const double base = cases.front().median / (cases.front().n + cases.front().k);
  for (const Case& c : cases) {
    const double perItem = c.median / (c.n + c.k);
    std::printf("%8d %8d %8d %10.2f %9.2f %9.2f %9.2f %9.2f %9.2f %10.1f %7.2f\n", c.n, c.k,
                c.n + c.k, c.median * 1e3, c.min * 1e3, c.max * 1e3, c.read * 1e3, c.take * 1e3,
                c.write * 1e3, perItem * 1e9, perItem / base);
  }
  // A least-squares fit time = a*n + b*k over the cases: linear growth means
  // every case lies close to it.
  double snn = 0, snk = 0, skk = 0, snt = 0, skt = 0;
  for (const Case& c : cases) {
    snn += double(c.n) * c.n;
    snk += double(c.n) * c.k;
    skk += double(c.k) * c.k;
    snt += c.n * c.median;
    skt += c.k * c.median;
  }
  const double det = snn * skk - snk * snk;
  const double a = (snt * skk - skt * snk) / det, b = (skt * snn - snt * snk) / det;
  std::printf("fit time = a*n + b*k: a = %.1f ns per entry read, b = %.1f ns per entry taken;"
              " measured/fit:", a * 1e9, b * 1e9);
  for (const Case& c : cases) std::printf(" %.2f", c.median / (a * c.n + b * c.k));
  std::printf("\n");
  // The same k share at n = 100,000 against n = 10,000: ten times the work.
  std::printf("time at n = 100,000 / time at n = 10,000 (same k/n; linear gives 10.0):");
  for (size_t i = 0; i + 3 < cases.size() && i < 3; ++i) {
    std::printf(" k=%s %.1f", i == 0 ? "1" : (i == 1 ? "n/10" : "n/2"),
                cases[i + 3].median / cases[i].median);
  }
  std::printf("\n");
  return 0;
}
