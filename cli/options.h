#pragma once
// The command line of liroinfo:
//   liroinfo [--json | --length] [--exact] [--ansi] [--codepage N] [--jobs N]
//            FILE... | @LISTFILE
//   liroinfo --extract-picture FILE OUT

#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"

namespace lirobox {

enum class OutputMode {
  Report,  // readable report per file
  Json,    // one JSON object per file and line
  Length,  // play time in whole seconds, a tab, the path
};

// How tag texts are written.
enum class TextForm {
  Unicode,  // UTF-8: ID3v2 texts as decoded, single-byte texts through the code page
  Ansi,     // the ANSI getters' bytes (in JSON each byte the code point of its value)
};

// One path argument, or a list file (an argument that begins with @).
struct Input {
  bool list = false;
  std::string name;
  bool operator==(const Input&) const = default;
};

struct Options {
  OutputMode mode = OutputMode::Report;
  TextForm texts = TextForm::Unicode;
  int code_page = 0;  // 0: the system's (natively 1252)
  int jobs = 0;       // 0: one per processor core
  bool exact = false;  // the report and JSON add the exact length
  bool help = false;
  std::vector<Input> inputs;  // in the order given
  // --extract-picture FILE OUT: the cover of FILE written to OUT, nothing
  // else done (inputs stay empty).
  bool extract_picture = false;
  std::string picture_from;
  std::string picture_to;
};

inline constexpr int kMaxJobs = 512;

extern const char* const kUsage;

// Parses the arguments that follow the program name. False on a usage error,
// with `error` saying what is wrong: an unknown option, no files, a bad
// --jobs or --codepage number, a list file that cannot be opened,
// --extract-picture without its two names or with other files or modes. List files
// are only opened here; PathReader reads them. Whether this system has the
// code page is for the caller to ask (SelectCodePage).
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// The rule for one line of a list file: a UTF-8 byte-order mark at the start
// of the first line and a CR at the end are dropped; what remains is a path
// unless it is empty or begins with '#'. An M3U playlist is such a file.
// Paths are taken as written (relative ones from the current folder).
bool ListLine(std::string_view& line, bool first_line);
// A path line of a list file in the one internal form, UTF-8: the line as it
// is when it is well-formed UTF-8, else single-byte text of the code page.
std::string ListPath(std::string_view line);

// The paths of a whole list file's text, by the rules of ListLine and
// ListPath.
std::vector<std::string> ParseListText(std::string_view text);

// The paths of the inputs, one at a time and in order, reading list files a
// chunk at a time: memory stays the same however long the list is.
class PathReader {
 public:
  explicit PathReader(std::vector<Input> inputs, size_t chunk = 1 << 16);

  // The next path; false at the end, or when a list file fails (see error).
  bool Next(std::string& path);
  // Empty unless a list file could not be read to its end.
  const std::string& error() const { return error_; }

 private:
  bool NextListLine(std::string& line);

  std::vector<Input> inputs_;
  size_t chunk_;
  size_t next_input_ = 0;
  File list_;
  std::string list_name_;
  std::string buffer_;
  size_t pos_ = 0;
  bool list_ended_ = false;
  bool first_line_ = true;
  std::string error_;
};

}  // namespace lirobox
