/*
 * Turns the command line into Options and then feeds the named paths out one at a time.
 * ParseArguments checks the options and probes each list file, but keeps only the list's name.
 * PathReader opens the lists later, one after another, and reads them in chunks, so a long list is
 * never held whole. ListLine and ListPath hold the line rules that PathReader and ParseListText
 * share.
 */
#include "cli/options.h"

#include <charconv>

#include "cli/os.h"
#include "base/codepage.h"

namespace lirobox {

const char* const kUsage =
    "usage: liroinfo [--json | --length] [--exact] [--ansi] [--codepage N]\n"
    "                [--jobs N] FILE... | @LISTFILE\n"
    "       liroinfo --extract-picture FILE OUT\n"
    "\n"
    "Shows the ID3v1 and ID3v2 tags and the MPEG audio properties of MP3 files.\n"
    "\n"
    "  (default)     a readable report per file, in UTF-8\n"
    "  --json        one JSON object per file and line, in UTF-8\n"
    "  --length      the play time in whole seconds, a tab, the path\n"
    "  --exact       the report and JSON add the exact length: the frames counted\n"
    "                to the end of the audio (slower: the whole file is read)\n"
    "  --ansi        tag texts as single-byte text of the code page; in JSON every\n"
    "                byte is written as the code point of the same value\n"
    "  --codepage N  the code page of single-byte text (ID3v1 tags, ID3v2 text\n"
    "                without an encoding, list files that are not UTF-8);\n"
    "                default: the system's, 1252 where there is none\n"
    "  --jobs N      analyse N files at a time (default: one per processor core)\n"
    "  @LISTFILE     the paths in LISTFILE, one a line, in UTF-8 or in the code\n"
    "                page; lines beginning with # are skipped, so an M3U\n"
    "                playlist works\n"
    "  --            what follows are file names, even if they begin with - or @\n"
    "  --extract-picture FILE OUT\n"
    "                write the cover of FILE's ID3v2 tag (the front cover, else the\n"
    "                first picture) to OUT, as the bytes the tag holds\n"
    "\n"
    "Results come in the order of the input. Exit status: 0 when every file was\n"
    "read, 1 when some could not be, 2 for a usage error. --extract-picture\n"
    "exits with 1, writing nothing, when FILE cannot be read or has no picture.\n";

namespace {

// A whole number from `low` to `high`, digits only.
bool ParseNumber(std::string_view text, int low, int high, int& number) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The end test rejects trailing text: "4x" stops at the x. from_chars accepts a minus sign, but
  // both callers pass a low of 1, so "-5" fails on range. number is written only on success.
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
    return false;
  }
  number = value;
  return true;
}

// The value of an option given as "--name VALUE" or "--name=VALUE" at
// args[i]; false when `a` is neither, or when VALUE is missing (error set).
bool OptionValue(const std::vector<std::string>& args, size_t& i, std::string_view name,
                 std::string& value, std::string& error) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) {
      error = std::string(name) + " needs a number";
      return false;
    }
    // i is the caller's loop index; moving it here keeps the value from being parsed as the next
    // argument.
    value = args[++i];
    return true;
  }
  // For "--jobs=4" the character after the 6 of the name is '=', so the value is "4". "--jobsx"
  // does not match, and "--jobs=" gives an empty value that ParseNumber rejects.
  if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
    value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool CheckListFile(const std::string& list, std::string& error) {
  if (list.empty()) {
    error = "@ needs a list file name";
    return false;
  }
  PathStatus status = ExaminePath(list);
  if (status.kind != PathKind::File) {
    error = "cannot read list file " + list + ": " + status.reason;
    return false;
  }
  std::string reason;
  if (!ProbeOpen(list, reason)) {
    error = "cannot read list file " + list + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace

// error must be empty on entry: it is not cleared here, and text in it is taken below as a missing
// option value.
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
  options = Options{};
  bool mode_set = false;
  bool only_files = false;
  bool saw_input = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is too short to be an option and counts as a file name.
    if (!only_files && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        only_files = true;
      } else if (a == "--help" || a == "-h") {
        options.help = true;
      } else if (a == "--json" || a == "--length") {
        OutputMode mode = a == "--json" ? OutputMode::Json : OutputMode::Length;
        // Repeating the same mode is allowed; only a mix of the two is an error.
        if (mode_set && mode != options.mode) {
          error = "--json and --length cannot be combined";
          return false;
        }
        options.mode = mode;
        mode_set = true;
      } else if (a == "--extract-picture") {
        if (options.extract_picture) {
          error = "--extract-picture can be given once";
          return false;
        }
        // Both names must follow: with three arguments and i at 0, 2 >= 3 is false and the option
        // is accepted. The names are taken as they stand, even if they begin with a dash.
        if (i + 2 >= args.size() || args[i + 1].empty() || args[i + 2].empty()) {
          error = "--extract-picture needs a file and an output file";
          return false;
        }
        options.extract_picture = true;
        options.picture_from = args[++i];
        options.picture_to = args[++i];
      } else if (a == "--exact") {
        options.exact = true;
      } else if (a == "--ansi") {
        options.texts = TextForm::Ansi;
      } else if (std::string value; OptionValue(args, i, "--jobs", value, error)) {
        if (!ParseNumber(value, 1, kMaxJobs, options.jobs)) {
          error = "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) +
                  ", not '" + value + "'";
          return false;
        }
      } else if (OptionValue(args, i, "--codepage", value, error)) {
        if (!ParseNumber(value, 1, 65535, options.code_page)) {
          error = "--codepage needs a code page number, not '" + value + "'";
          return false;
        }
      } else if (!error.empty()) {
        // Reached when "--jobs" or "--codepage" comes last without a value: OptionValue returned
        // false but set error, which must not be replaced by "unknown option".
        return false;
      } else {
        error = "unknown option " + a;
        return false;
      }
      continue;
    }
    saw_input = true;
    if (!only_files && !a.empty() && a[0] == '@') {
      // Probing here makes an unreadable list a usage error before any result is printed.
      if (!CheckListFile(a.substr(1), error)) return false;
      options.inputs.push_back({true, a.substr(1)});
    } else {
      options.inputs.push_back({false, a});
    }
  }
  // Help needs no files, so it returns ahead of the input checks; a bad option has already failed
  // in the loop.
  if (options.help) return true;
  if (options.extract_picture) {
    if (saw_input || mode_set || options.exact) {
      error = "--extract-picture takes one file and one output file, and no other files, "
              "--json, --length or --exact";
      return false;
    }
    return true;
  }
  if (!saw_input) {
    error = "no files given";
    return false;
  }
  return true;
}

bool ListLine(std::string_view& line, bool first_line) {
  // The byte order mark goes first, or a marked "#EXTM3U" line would not be seen as a comment. The
  // carriage return goes before the empty test, so a blank line ending in CR LF is skipped.
  if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return !line.empty() && line[0] != '#';
}

std::string ListPath(std::string_view line) {
  // Decided line by line, so one list may mix UTF-8 and code page paths.
  return IsWellFormedUtf8(line) ? std::string(line) : AnsiToUtf8(line);
}

std::vector<std::string> ParseListText(std::string_view text) {
  std::vector<std::string> paths;
  bool first = true;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a line feed the rest of the text is the last line. A final line feed leaves the text
    // empty and adds no extra line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (ListLine(line, first)) paths.push_back(ListPath(line));
    first = false;
  }
  return paths;
}

// A chunk below 1 is raised to 1, because a read of 0 bytes would look like the end of the file.
PathReader::PathReader(std::vector<Input> inputs, size_t chunk)
    : inputs_(std::move(inputs)), chunk_(chunk < 1 ? 1 : chunk) {}

bool PathReader::Next(std::string& path) {
  // An error stays set, so every later call returns false as well; the caller tells it from the
  // normal end by error().
  while (error_.empty()) {
    if (list_.IsOpen()) {
      std::string line;
      if (NextListLine(line)) {
        std::string_view view(line);
        bool first = first_line_;
        // Cleared even when the first line is skipped, since only the start of a file can hold the
        // byte order mark.
        first_line_ = false;
        if (ListLine(view, first)) {
          path = ListPath(view);
          return true;
        }
        continue;
      }
      // Reached at the end of the list and on a read error alike; after an error the loop
      // condition then stops.
      list_.Close();
      continue;
    }
    if (next_input_ >= inputs_.size()) return false;
    const Input& in = inputs_[next_input_++];
    if (!in.list) {
      path = in.name;
      return true;
    }
    // The reading state starts afresh for each list; a list_ended_ left true would end the next
    // list before its first read.
    list_name_ = in.name;
    buffer_.clear();
    pos_ = 0;
    list_ended_ = false;
    first_line_ = true;
    if (!list_.Open(list_name_, OpenMode::Read)) {
      error_ = "cannot read list file " + list_name_;
    }
  }
  return false;
}

// The next line of the open list file without its line feed; false at the
// end of the file or on a read error (error_ set).
bool PathReader::NextListLine(std::string& line) {
  // With a chunk of 4, "ab\ncd" is read as "ab\nc" and gives "ab"; the "c" is kept, the next read
  // makes it "cd", and a read of 0 bytes marks the end, so "cd" is returned without a line feed.
  for (;;) {
    size_t nl = buffer_.find('\n', pos_);
    if (nl != std::string::npos) {
      line.assign(buffer_, pos_, nl - pos_);
      pos_ = nl + 1;
      return true;
    }
    if (list_ended_) {
      if (pos_ >= buffer_.size()) return false;
      line.assign(buffer_, pos_, std::string::npos);
      pos_ = buffer_.size();
      return true;
    }
    // Dropping the consumed part keeps the buffer to one unfinished line plus a chunk. pos_ must
    // return to 0 with it.
    buffer_.erase(0, pos_);
    pos_ = 0;
    size_t had = buffer_.size();
    buffer_.resize(had + chunk_);
    int64_t got = list_.Read(buffer_.data() + had, static_cast<int64_t>(chunk_));
    if (got < 0) {
      error_ = "cannot read list file " + list_name_ + ": read error";
      return false;
    }
    // Cuts the buffer back to what was really read. A short read is not the end; only 0 bytes is.
    buffer_.resize(had + static_cast<size_t>(got));
    if (got == 0) list_ended_ = true;
  }
}

}  // namespace lirobox
