#include "cli/options.h"

#include <charconv>

#include "cli/os.h"
#include "metadata/file_io.h"

namespace lirobox {

const char* const kUsage =
    "usage: liroinfo [--json | --length] [--jobs N] FILE... | @LISTFILE\n"
    "\n"
    "Shows the ID3v1 and ID3v2 tags and the MPEG audio properties of MP3 files.\n"
    "\n"
    "  (default)   a readable report per file\n"
    "  --json      one JSON object per file and line; every text byte is written\n"
    "              as the code point of the same value\n"
    "  --length    the play time in whole seconds, a tab, the path\n"
    "  --jobs N    analyse N files at a time (default: one per processor core)\n"
    "  @LISTFILE   the paths in LISTFILE, one a line; lines beginning with # are\n"
    "              skipped, so an M3U playlist works\n"
    "  --          what follows are file names, even if they begin with - or @\n"
    "\n"
    "Results come in the order of the input. Exit status: 0 when every file was\n"
    "read, 1 when some could not be, 2 for a usage error.\n";

namespace {

bool ParseJobs(std::string_view text, int& jobs) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < 1 || value > kMaxJobs) {
    return false;
  }
  jobs = value;
  return true;
}

bool ExpandListFile(const std::string& list, std::vector<std::string>& paths,
                    std::string& error) {
  if (list.empty()) {
    error = "@ needs a list file name";
    return false;
  }
  PathStatus status = ExaminePath(list);
  std::string text;
  if (status.kind != PathKind::File) {
    error = "cannot read list file " + list + ": " + status.reason;
    return false;
  }
  if (!ReadWholeFile(list, text)) {
    std::string reason;
    if (ProbeOpen(list, reason)) reason = "read error";
    error = "cannot read list file " + list + ": " + reason;
    return false;
  }
  for (std::string& p : ParseListText(text)) paths.push_back(std::move(p));
  return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
  options = Options{};
  bool mode_set = false;
  bool only_files = false;
  bool saw_input = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!only_files && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        only_files = true;
      } else if (a == "--help" || a == "-h") {
        options.help = true;
      } else if (a == "--json" || a == "--length") {
        OutputMode mode = a == "--json" ? OutputMode::Json : OutputMode::Length;
        if (mode_set && mode != options.mode) {
          error = "--json and --length cannot be combined";
          return false;
        }
        options.mode = mode;
        mode_set = true;
      } else if (a == "--jobs" || a.rfind("--jobs=", 0) == 0) {
        std::string value;
        if (a == "--jobs") {
          if (i + 1 >= args.size()) {
            error = "--jobs needs a number";
            return false;
          }
          value = args[++i];
        } else {
          value = a.substr(7);
        }
        if (!ParseJobs(value, options.jobs)) {
          error = "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) +
                  ", not '" + value + "'";
          return false;
        }
      } else {
        error = "unknown option " + a;
        return false;
      }
      continue;
    }
    saw_input = true;
    if (!only_files && !a.empty() && a[0] == '@') {
      if (!ExpandListFile(a.substr(1), options.paths, error)) return false;
    } else {
      options.paths.push_back(a);
    }
  }
  if (options.help) return true;
  if (!saw_input) {
    error = "no files given";
    return false;
  }
  return true;
}

std::vector<std::string> ParseListText(std::string_view text) {
  std::vector<std::string> paths;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    paths.emplace_back(line);
  }
  return paths;
}

}  // namespace lirobox
