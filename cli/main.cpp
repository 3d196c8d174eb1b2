// liroinfo: the tags, MPEG audio properties and play times of MP3 files.
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/extract.h"
#include "cli/options.h"
#include "cli/ordered_run.h"
#include "cli/os.h"
#include "cli/report.h"
#include "base/codepage.h"

namespace lirobox {
namespace {

// From this many files on, a terminal on standard error shows progress.
constexpr size_t kProgressFrom = 50;
// Results held at most while waiting for an earlier, slower file.
constexpr size_t kWindowPerJob = 16;

void Write(std::FILE* stream, const std::string& text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

int Run(int argc, char** argv) {
  PrepareConsole();
  std::vector<std::string> args = CommandLineArguments(argc, argv);
  Options options;
  std::string error;
  // The code page is set before any list file is read, since list lines that are not UTF-8 are
  // converted with it. A failed parse skips the call and keeps its own error.
  if (ParseArguments(args, options, error) && options.code_page != 0 &&
      !SelectCodePage(options.code_page)) {
    error = "code page " + std::to_string(options.code_page) + " is not supported";
  }
  if (!error.empty()) {
    std::fprintf(stderr, "liroinfo: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    Write(stdout, kUsage);
    return 0;
  }
  if (options.extract_picture) {
    ExtractResult extracted = ExtractPicture(options.picture_from, options.picture_to);
    Write(stderr, extracted.message);
    return extracted.exit_code;
  }

  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  unsigned jobs = options.jobs > 0 ? static_cast<unsigned>(options.jobs)
                                   : std::max(1u, std::thread::hardware_concurrency());
  // Static because stdout goes on using the buffer after Run returns, up to the flush at exit.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, IsTerminal(stdout) ? _IOLBF : _IOFBF, sizeof buffer);

  // Progress needs the number of files: count them in a first pass over the
  // inputs (list files are read twice, but nothing is kept).
  size_t total = 0;
  // Without a terminal on standard error total stays 0, which also turns progress off below.
  if (IsTerminal(stderr)) {
    PathReader counter(options.inputs);
    std::string path;
    while (counter.Next(path)) ++total;
  }
  const bool progress = total >= kProgressFrom;
  const bool shared_terminal = progress && IsTerminal(stdout);
  // About 200 updates at most for large runs: 1,000 files give a step of 5, while 50 files give 0,
  // raised to 1 so that the modulo below is valid.
  const size_t step = std::max<size_t>(1, total / 200);
  bool progress_shown = false;
  auto clear_progress = [&] {
    if (!progress_shown) return;
    std::fputs("\r                                        \r", stderr);
    progress_shown = false;
  };

  // A second reader, because the counting one has used up its inputs.
  PathReader reader(options.inputs);
  bool all_loaded = true;
  RunInOrder<std::string>(
      [&](std::string& path) { return reader.Next(path); }, jobs, kWindowPerJob * jobs,
      [&](std::string&& path) {
        return ProcessFile(path, options.mode, options.texts, options.exact);
      },
      [&](size_t i, Outcome&& o) {
        all_loaded = all_loaded && o.loaded;
        if (shared_terminal || !o.message.empty()) {
          // Pending output goes out before the progress line is erased, so that the two do not mix
          // on one terminal.
          std::fflush(stdout);
          clear_progress();
        }
        Write(stdout, o.output);
        if (!o.message.empty()) {
          // Standard output may be fully buffered; the flush puts this file's output ahead of its
          // message when both streams go to the same place.
          std::fflush(stdout);
          Write(stderr, o.message);
        }
        if (progress && ((i + 1) % step == 0 || i + 1 == total)) {
          if (shared_terminal) std::fflush(stdout);
          std::fprintf(stderr, "\rliroinfo: %zu/%zu files", i + 1, total);
          progress_shown = true;
        }
      });
  clear_progress();
  // ferror also catches a write that failed earlier in the run, which the last flush alone might
  // not report.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("liroinfo: cannot write the output\n", stderr);
    return 1;
  }
  // A list file that fails midway ends the input early, so the results before it are already
  // printed when status 2 is returned.
  if (!reader.error().empty()) {
    std::fprintf(stderr, "liroinfo: %s\n", reader.error().c_str());
    return 2;
  }
  return all_loaded ? 0 : 1;
}

}  // namespace
}  // namespace lirobox

int main(int argc, char** argv) { return lirobox::Run(argc, argv); }
