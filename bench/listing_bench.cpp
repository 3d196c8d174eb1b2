// The panel's listing of a large playlist, timed natively (not a test): the
// plugin core from FsFindFirst to FsFindClose with a platform whose file data
// is a real stat of the file, so the file-data mode costs what it costs.
//   (a) the play-time mode (2) listed again with every analysis in the cache,
//       against the file-data mode (1) over the same playlist;
//   (b) the first play-time listing (the analysis cache emptied before each
//       run, the page cache warm) with the listing's workers and without.
// Runs alternate between the two sides of each comparison; it prints the
// medians, minimum and maximum, and the ratio of the medians.
//   listing_bench LIST [RUNS] [WORKERS]
// LIST names one MP3 file a line; WORKERS (default: the plugin's default)
// is the worker count of the "with workers" side. The work playlist goes to
// the folder of LIST.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "player/player_link.h"
#include "player/playlist.h"
#include "player/winamp_messages.h"
#include "bench/bench_platform.h"
#include "plugin/plugin_core.h"

namespace {

using lirobox::FindRecord;
using lirobox::Plugin;

// A running player that only reports the playlist's length; its playlist
// file is written once by the benchmark.
class BenchPlayer final : public lirobox::PlayerLink {
 public:
  int32_t length = 0;
  bool PlayerWindowFound() override { return true; }
  int32_t SendStartingPlayer(uint32_t, int32_t, int32_t lParam) override {
    return lParam == lirobox::IPC_GETLISTLENGTH ? length : 0;
  }
  void AddToPlaylist(const std::string&) override {}
};

// The file data is a real stat of the file.
class BenchPlatform final : public lirobox::bench::BenchPlatformBase {
 public:
  BenchPlayer player;
  BenchPlatform() : BenchPlatformBase(player) {}

  bool FillFindData(const std::string& path, FindRecord& record) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    record.Attributes = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
    record.SizeHigh = static_cast<uint32_t>(size >> 32);
    record.SizeLow = static_cast<uint32_t>(size);
    record.LastWriteTime =
        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    record.LastAccessTime =
        static_cast<uint64_t>(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
    record.CreationTime = record.LastWriteTime;
    return true;
  }
};

// CPU time of the whole process (every thread), user and system.
double CpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ListingRun {
  double seconds = 0;
  double cpu = 0;  // CPU seconds of all threads
  int64_t entries = 0;
  uint64_t sum = 0;  // of the sizes shown, to check both sides show the same
};

ListingRun ListOnce(Plugin& plugin, BenchPlatform& platform, uint8_t mode) {
  platform.settings.DisplayMode = mode;
  ListingRun out;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  FindRecord r;
  if (plugin.FsFindFirst("\\", r)) {
    do {
      ++out.entries;
      out.sum += r.SizeLow;
    } while (plugin.FsFindNext(r));
    plugin.FsFindClose();
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu = CpuSeconds() - cpuStart;
  return out;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void Print(const char* name, const std::vector<double>& times, int64_t entries) {
  const double median = Median(times);
  std::printf("  %-36s median %8.2f ms  (%6.2f us/entry)  min %8.2f  max %8.2f\n", name,
              median * 1e3, median * 1e6 / static_cast<double>(entries),
              *std::min_element(times.begin(), times.end()) * 1e3,
              *std::max_element(times.begin(), times.end()) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: listing_bench LIST [RUNS] [WORKERS]\n");
    return 2;
  }
  const std::string list = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const int32_t workers = argc > 3 ? std::atoi(argv[3]) : lirobox::Listing::DefaultWorkers();

  std::vector<std::string> paths;
  {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) paths.push_back(line);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "no files in %s\n", list.c_str());
    return 1;
  }
  const std::string folder = list.substr(0, list.find_last_of('/') + 1);
  {
    std::ofstream out(folder + lirobox::kWinampPlaylistName, std::ios::binary | std::ios::trunc);
    out << "#EXTM3U\r\n";
    for (size_t i = 0; i < paths.size(); ++i) {
      out << "#EXTINF:" << 20 << ",Track " << i << "\r\n" << paths[i] << "\r\n";
    }
  }
  std::remove((folder + lirobox::kWinampPlaylistUtf8Name).c_str());

  BenchPlatform platform;
  platform.player.length = static_cast<int32_t>(paths.size());
  lirobox::TSettings& s = platform.settings;
  s.Valid = true;
  s.WinampFolder = folder;
  s.WinampExe = folder + "winamp.exe";
  s.TempPlaylist = folder + "temp.m3u";
  // The same plugin with the workers, and one without.
  Plugin plugin(platform, workers);
  plugin.FsInit(1);
  Plugin single(platform, 0);
  single.FsInit(1);

  std::printf("%zu entries, %d runs, %d workers (this machine: %d)\n", paths.size(), runs, workers,
              lirobox::Listing::DefaultWorkers());
  // Warm: the page cache (every file read once) and the analysis cache.
  ListOnce(plugin, platform, 2);
  ListOnce(plugin, platform, 1);

  // (a) play times from a warm cache against file data.
  std::vector<double> modeOne, modeTwoWarm, ratiosA;
  ListingRun one, two;
  for (int run = 0; run < runs; ++run) {
    one = ListOnce(plugin, platform, 1);
    two = ListOnce(plugin, platform, 2);
    modeOne.push_back(one.seconds);
    modeTwoWarm.push_back(two.seconds);
    ratiosA.push_back(two.seconds / one.seconds);
  }
  const int analysesBefore = plugin.Columns.Cache().Analyses();
  ListOnce(plugin, platform, 2);
  const int warmAnalyses = plugin.Columns.Cache().Analyses() - analysesBefore;

  // (b) the first play-time listing, with and without workers.
  std::vector<double> cold, coldAlone, ratiosB, cpuCold, cpuAlone;
  ListingRun withWorkers, alone;
  for (int run = 0; run < runs; ++run) {
    plugin.ForgetAnalyses();
    withWorkers = ListOnce(plugin, platform, 2);
    single.ForgetAnalyses();
    alone = ListOnce(single, platform, 2);
    cold.push_back(withWorkers.seconds);
    coldAlone.push_back(alone.seconds);
    ratiosB.push_back(alone.seconds / withWorkers.seconds);
    cpuCold.push_back(withWorkers.cpu);
    cpuAlone.push_back(alone.cpu);
  }

  std::printf("(a) listed again, warm analysis cache (%d analyses in a warm listing)\n",
              warmAnalyses);
  Print("mode 1 (file data)", modeOne, one.entries);
  Print("mode 2 (play times, warm)", modeTwoWarm, two.entries);
  const double a = Median(modeTwoWarm) / Median(modeOne);
  std::printf("  mode 2 / mode 1: %.3f (median of run ratios %.3f)  [target <= 1.2]\n", a,
              Median(ratiosA));
  std::printf("(b) first play-time listing, analysis cache emptied, page cache warm\n");
  Print("mode 2, no workers", coldAlone, alone.entries);
  char name[64];
  std::snprintf(name, sizeof name, "mode 2, %d workers", workers);
  Print(name, cold, withWorkers.entries);
  const double b = Median(coldAlone) / Median(cold);
  std::printf("  CPU time (all threads), median: %.2f ms without workers, %.2f ms with\n",
              Median(cpuAlone) * 1e3, Median(cpuCold) * 1e3);
  std::printf("  speed-up: %.2fx (median of run ratios %.2fx)  [target >= 1.5x]\n", b,
              Median(ratiosB));
  if (withWorkers.sum != alone.sum || one.entries != two.entries) {
    std::printf("MISMATCH: the two sides listed different values\n");
    return 1;
  }
  return 0;
}
