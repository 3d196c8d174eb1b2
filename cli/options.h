#pragma once
// The command line of liroinfo:
//   liroinfo [--json | --length] [--jobs N] FILE... | @LISTFILE

#include <string>
#include <string_view>
#include <vector>

namespace lirobox {

enum class OutputMode {
  Report,  // readable report per file
  Json,    // one JSON object per file and line
  Length,  // play time in whole seconds, a tab, the path
};

struct Options {
  OutputMode mode = OutputMode::Report;
  int jobs = 0;  // 0: one per processor core
  bool help = false;
  std::vector<std::string> paths;  // list files already expanded, in order
};

inline constexpr int kMaxJobs = 512;

extern const char* const kUsage;

// Parses the arguments that follow the program name and expands every
// @LISTFILE in place. False on a usage error, with `error` saying what is
// wrong (an unknown option, no files, a bad --jobs, a list file that cannot
// be read).
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// The paths of a list file: one a line; a CR before the line feed is
// dropped, so are a UTF-8 byte-order mark, lines that begin with '#' and
// empty lines. An M3U playlist is such a file. Paths are taken as written
// (relative ones from the current folder).
std::vector<std::string> ParseListText(std::string_view text);

}  // namespace lirobox
