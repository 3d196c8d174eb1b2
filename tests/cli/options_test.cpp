/*
 * Checks how command-line arguments become an Options record and how list files become a sequence
 * of paths, without starting the program. Tables of argument lists drive ParseArguments: accepted
 * ones are compared field by field, refused ones by a part of the error message. ParseArguments
 * keeps a list file as a marked Input and does not expand it; PathReader later opens it and hands
 * out its lines one at a time. ParseListText does the same for a text held in memory and serves as
 * the yardstick for the chunked reader.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::TempDir;
using testing::WriteAll;

TEST(ParseArguments, AcceptsTheDocumentedForms) {
  TempDir dir;
  const std::string list = dir.File("list.m3u");
  // The list has to exist because ParseArguments refuses one it cannot read. Its line a.mp3 does
  // not appear among the expected inputs, which name just the list itself.
  WriteAll(list, "a.mp3\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    OutputMode mode;
    // 0 means that --jobs was not given. It cannot be mistaken for a request, since "--jobs 0" is
    // refused; the same holds for code_page below.
    int jobs;
    bool help;
    // The flag in an Input is true for a list file and false for a plain path. After "--" the
    // argument "@x" is a plain path with its @ kept.
    std::vector<Input> inputs;
    // Rows that stop after the inputs rely on these defaults, and so also check that the options
    // they leave out stay off.
    TextForm texts = TextForm::Unicode;
    int code_page = 0;
    bool exact = false;
  } cases[] = {
      {"OneFile", {"a.mp3"}, OutputMode::Report, 0, false, {{false, "a.mp3"}}},
      {"Json", {"--json", "a", "b"}, OutputMode::Json, 0, false, {{false, "a"}, {false, "b"}}},
      {"LengthWithJobs", {"--length", "--jobs", "3", "a"}, OutputMode::Length, 3, false,
       {{false, "a"}}},
      {"JobsWithEquals", {"--jobs=2", "a"}, OutputMode::Report, 2, false, {{false, "a"}}},
      {"OptionsAfterFiles", {"a", "--json", "b"}, OutputMode::Json, 0, false,
       {{false, "a"}, {false, "b"}}},
      {"SameModeTwice", {"--json", "--json", "a"}, OutputMode::Json, 0, false, {{false, "a"}}},
      {"LastJobsWins", {"--jobs", "2", "--jobs", "5", "a"}, OutputMode::Report, 5, false,
       {{false, "a"}}},
      {"MaxJobs", {"--jobs", "512", "a"}, OutputMode::Report, 512, false, {{false, "a"}}},
      {"ListFile", {"a", "@" + list, "b"}, OutputMode::Report, 0, false,
       {{false, "a"}, {true, list}, {false, "b"}}},
      {"DashDashEndsOptions", {"--", "--json", "@x"}, OutputMode::Report, 0, false,
       {{false, "--json"}, {false, "@x"}}},
      {"LoneDashIsAFile", {"-"}, OutputMode::Report, 0, false, {{false, "-"}}},
      {"Ansi", {"--json", "--ansi", "a"}, OutputMode::Json, 0, false, {{false, "a"}},
       TextForm::Ansi},
      {"CodePage", {"--codepage", "1251", "a"}, OutputMode::Report, 0, false, {{false, "a"}},
       TextForm::Unicode, 1251},
      {"CodePageWithEquals", {"a", "--codepage=1252", "--ansi"}, OutputMode::Report, 0, false,
       {{false, "a"}}, TextForm::Ansi, 1252},
      {"Exact", {"--exact", "--json", "a"}, OutputMode::Json, 0, false, {{false, "a"}},
       TextForm::Unicode, 0, true},
      {"Help", {"--help"}, OutputMode::Report, 0, true, {}},
      {"ShortHelp", {"-h", "a"}, OutputMode::Report, 0, true, {{false, "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each case, so nothing set by one command line can carry over into the next.
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArguments(c.args, o, error)) << error;
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.jobs, c.jobs);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.inputs, c.inputs);
    EXPECT_EQ(o.texts, c.texts);
    EXPECT_EQ(o.code_page, c.code_page);
    EXPECT_EQ(o.exact, c.exact);
  }
}

// The limits are tested from just outside: 513 jobs where 512 are accepted, and a count of twenty
// nines, which does not fit in 64 bits. The value -1 after --jobs has to be read as its number and
// not as an unknown option.
TEST(ParseArguments, RejectsUsageErrors) {
  TempDir dir;
  const std::string folder = dir.Path().string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Quotes around a value are part of the expected text, so '0' is not satisfied by a zero
    // elsewhere in the message, and the empty value of "--jobs=" must show as ''.
    std::string error_part;  // the message names what is wrong
  } cases[] = {
      {"Nothing", {}, "no files"},
      {"OnlyOptions", {"--json", "--jobs", "2"}, "no files"},
      {"UnknownOption", {"--bogus", "a"}, "--bogus"},
      {"UnknownShortOption", {"-x", "a"}, "-x"},
      {"BothModes", {"--json", "--length", "a"}, "--json and --length"},
      {"JobsMissing", {"a", "--jobs"}, "--jobs"},
      {"JobsZero", {"--jobs", "0", "a"}, "'0'"},
      {"JobsNegative", {"--jobs", "-1", "a"}, "'-1'"},
      {"JobsNotANumber", {"--jobs", "x", "a"}, "'x'"},
      {"JobsTrailingText", {"--jobs", "3x", "a"}, "'3x'"},
      {"JobsEmpty", {"--jobs=", "a"}, "''"},
      {"JobsTooMany", {"--jobs", "513", "a"}, "'513'"},
      {"JobsOverflow", {"--jobs", "99999999999999999999", "a"}, "99999999999999999999"},
      {"CodePageMissing", {"a", "--codepage"}, "--codepage needs a number"},
      {"CodePageNotANumber", {"--codepage", "cp1251", "a"}, "'cp1251'"},
      {"CodePageZero", {"--codepage=0", "a"}, "'0'"},
      {"CodePageTooLarge", {"--codepage", "70000", "a"}, "'70000'"},
      {"ListWithoutName", {"@"}, "@"},
      {"ListMissing", {"@" + dir.File("missing.m3u")}, "missing.m3u: no such file"},
      {"ListIsAFolder", {"@" + folder}, "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    std::string error;
    EXPECT_FALSE(ParseArguments(c.args, o, error));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

// Drains a PathReader that reads list files in pieces of `chunk` bytes. Next returns false both at
// the end and on a failure, so error() is what tells them apart: it is empty after a normal end.
// Paths handed out before a failure are kept.
std::vector<std::string> ReadPaths(const std::vector<Input>& inputs, size_t chunk,
                                   std::string* error = nullptr) {
  PathReader reader(inputs, chunk);
  std::vector<std::string> paths;
  std::string p;
  while (reader.Next(p)) paths.push_back(p);
  if (error) *error = reader.error();
  return paths;
}

TEST(PathReader, ExpandsListFilesInPlace) {
  TempDir dir;
  std::string list = dir.File("list.m3u");
  // The last line has no line feed, so the reader has to hand out what is left when the file ends.
  WriteAll(list, "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:10,One\r\none.mp3\r\n\r\ntwo.mp3\r\nthree.mp3");
  std::string empty = dir.File("empty.m3u");
  WriteAll(empty, "#EXTM3U\n");
  // The same list stands here twice: the second time it has to be read again from its start,
  // byte-order mark included.
  std::vector<Input> inputs = {{false, "first.mp3"}, {true, list}, {true, empty},
                               {false, "last.mp3"}, {true, list}};
  const std::vector<std::string> expected = {"first.mp3", "one.mp3", "two.mp3", "three.mp3",
                                             "last.mp3",  "one.mp3", "two.mp3", "three.mp3"};
  // Chunks that end anywhere: in a line, in the CR LF, in the byte-order mark.
  for (size_t chunk : {1u, 2u, 3u, 5u, 7u, 64u, 65536u}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    std::string error;
    EXPECT_EQ(ReadPaths(inputs, chunk, &error), expected);
    EXPECT_EQ(error, "");
  }
  // A playlist without entries is not a usage error: there is nothing to do.
  EXPECT_TRUE(ReadPaths({{true, empty}}, 16).empty());
}

TEST(PathReader, ReadsTheSameAsParseListText) {
  TempDir dir;
  std::string list = dir.File("list.txt");
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += (i % 7 == 0 ? "#comment " : "dir/file ") + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    if (i % 11 == 0) text += "\n";
  }
  WriteAll(list, text);
  EXPECT_EQ(ReadPaths({{true, list}}, 100), ParseListText(text));
}

// Calls the reader without ParseArguments, which would have refused the missing list. This is how
// a list that disappears after the arguments were checked looks to the reader: "a" is still handed
// out, then reading stops, and "b" behind the list is not reached.
TEST(PathReader, NamesAListFileThatIsGone) {
  TempDir dir;
  std::string error;
  EXPECT_EQ(ReadPaths({{false, "a"}, {true, dir.File("gone.m3u")}, {false, "b"}}, 64, &error),
            std::vector<std::string>{"a"});
  EXPECT_NE(error.find("gone.m3u"), std::string::npos) << error;
}

TEST(ParseListText, TakesOnePathALine) {
  struct Case {
    const char* name;
    // Where a letter from a to f follows a byte such as \xBF, the literal is split in two, because
    // a hex escape takes in every hex digit that follows it.
    std::string text;
    std::vector<std::string> paths;
  } cases[] = {
      {"Empty", "", {}},
      {"LineFeeds", "a.mp3\nb.mp3\n", {"a.mp3", "b.mp3"}},
      {"NoFinalLineFeed", "a.mp3\nb.mp3", {"a.mp3", "b.mp3"}},
      {"CarriageReturns", "a.mp3\r\nb.mp3\r\n", {"a.mp3", "b.mp3"}},
      {"OnlyOneCarriageReturnGoes", "a\r\r\n", {"a\r"}},
      {"M3u", "#EXTM3U\r\n#EXTINF:261,Artist - Title\r\nC:\\Music\\a.mp3\r\n",
       {"C:\\Music\\a.mp3"}},
      {"EmptyLinesSkipped", "\n\r\na\n\n", {"a"}},
      {"HashOnlyAtTheStart", " #a\nb#c\n", {" #a", "b#c"}},
      {"BlanksKept", "My Song .mp3 \n", {"My Song .mp3 "}},
      {"ByteOrderMark", "\xEF\xBB\xBF#EXTM3U\na\n", {"a"}},
      {"ByteOrderMarkBeforeAPath", "\xEF\xBB\xBF" "a\n", {"a"}},
      // A line that is well-formed UTF-8 is taken as it is, any other line
      // through the code page (1252 here), line by line.
      {"Utf8", "M\xC3\xBCsic\\\xE6\x97\xA5.mp3\n", {"M\xC3\xBCsic\\\xE6\x97\xA5.mp3"}},
      {"Utf8WithByteOrderMark", "\xEF\xBB\xBF\xC3\xA9.mp3\n", {"\xC3\xA9.mp3"}},
      {"AnsiLine", "M\xFCsic\\\xE9 \x80.mp3\n", {"M\xC3\xBCsic\\\xC3\xA9 \xE2\x82\xAC.mp3"}},
      {"EachLineOnItsOwn", "\xC3\xA9\r\n\xE9\r\n", {"\xC3\xA9", "\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No code page is passed, so the rows with single bytes count on the default. In
    // EachLineOnItsOwn the first line, C3 A9, is valid UTF-8 and stays, while the lone E9 of the
    // second is converted to the same two bytes.
    EXPECT_EQ(ParseListText(c.text), c.paths);
  }
}

}  // namespace
}  // namespace lirobox

namespace lirobox {
namespace {

// The option takes the two arguments after it literally, even "--json" or "@x", and they go to
// picture_from and picture_to instead of the inputs.
TEST(ParseArguments, ExtractPictureTakesAFileAndAnOutputFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string from, to;
  } cases[] = {
      {"Plain", {"--extract-picture", "a.mp3", "cover.jpg"}, "a.mp3", "cover.jpg"},
      {"NamesThatLookLikeOptions", {"--extract-picture", "--json", "@x"}, "--json", "@x"},
      {"WithACodePage", {"--codepage", "1251", "--extract-picture", "a", "b"}, "a", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArguments(c.args, o, error)) << error;
    EXPECT_TRUE(o.extract_picture);
    EXPECT_EQ(o.picture_from, c.from);
    EXPECT_EQ(o.picture_to, c.to);
    EXPECT_TRUE(o.inputs.empty());
  }
  // Refused are a missing or empty name, a further file before or after, an output mode or --exact
  // beside it, and the option given twice. --codepage is not among these: it is accepted in the
  // table above.
  const std::vector<std::string> bad[] = {
      {"--extract-picture"},
      {"--extract-picture", "a.mp3"},
      {"--extract-picture", "", "b"},
      {"--extract-picture", "a", "b", "c.mp3"},
      {"a.mp3", "--extract-picture", "b", "c"},
      {"--json", "--extract-picture", "a", "b"},
      {"--extract-picture", "a", "b", "--length"},
      {"--extract-picture", "a", "b", "--exact"},
      {"--extract-picture", "a", "b", "--extract-picture", "c", "d"},
  };
  for (const std::vector<std::string>& args : bad) {
    SCOPED_TRACE(args.size());
    Options o;
    std::string error;
    EXPECT_FALSE(ParseArguments(args, o, error));
    EXPECT_NE(error.find("--extract-picture"), std::string::npos) << error;
  }
  Options o;
  std::string error;
  // With an ordinary file argument the flag has to stay off.
  EXPECT_FALSE(ParseArguments({"a.mp3"}, o, error) && o.extract_picture);
}

}  // namespace
}  // namespace lirobox
