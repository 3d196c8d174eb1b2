#include "cli/options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::TempDir;
using testing::WriteAll;

TEST(ParseArguments, AcceptsTheDocumentedForms) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    OutputMode mode;
    int jobs;
    bool help;
    std::vector<std::string> paths;
  } cases[] = {
      {"OneFile", {"a.mp3"}, OutputMode::Report, 0, false, {"a.mp3"}},
      {"Json", {"--json", "a", "b"}, OutputMode::Json, 0, false, {"a", "b"}},
      {"LengthWithJobs", {"--length", "--jobs", "3", "a"}, OutputMode::Length, 3, false, {"a"}},
      {"JobsWithEquals", {"--jobs=2", "a"}, OutputMode::Report, 2, false, {"a"}},
      {"OptionsAfterFiles", {"a", "--json", "b"}, OutputMode::Json, 0, false, {"a", "b"}},
      {"SameModeTwice", {"--json", "--json", "a"}, OutputMode::Json, 0, false, {"a"}},
      {"LastJobsWins", {"--jobs", "2", "--jobs", "5", "a"}, OutputMode::Report, 5, false, {"a"}},
      {"MaxJobs", {"--jobs", "512", "a"}, OutputMode::Report, 512, false, {"a"}},
      {"DashDashEndsOptions", {"--", "--json", "@x"}, OutputMode::Report, 0, false,
       {"--json", "@x"}},
      {"LoneDashIsAFile", {"-"}, OutputMode::Report, 0, false, {"-"}},
      {"Help", {"--help"}, OutputMode::Report, 0, true, {}},
      {"ShortHelp", {"-h", "a"}, OutputMode::Report, 0, true, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArguments(c.args, o, error)) << error;
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.jobs, c.jobs);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.paths, c.paths);
  }
}

TEST(ParseArguments, RejectsUsageErrors) {
  TempDir dir;
  const std::string folder = dir.Path().string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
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

TEST(ParseArguments, ExpandsListFilesInPlace) {
  TempDir dir;
  std::string list = dir.File("list.m3u");
  WriteAll(list, "#EXTM3U\r\n#EXTINF:10,One\r\none.mp3\r\n\r\ntwo.mp3\r\n");
  std::string empty = dir.File("empty.m3u");
  WriteAll(empty, "#EXTM3U\n");
  Options o;
  std::string error;
  ASSERT_TRUE(ParseArguments({"first.mp3", "@" + list, "@" + empty, "last.mp3", "@" + list}, o,
                             error))
      << error;
  EXPECT_EQ(o.paths, (std::vector<std::string>{"first.mp3", "one.mp3", "two.mp3", "last.mp3",
                                                "one.mp3", "two.mp3"}));
  // A playlist without entries is not a usage error: there is nothing to do.
  ASSERT_TRUE(ParseArguments({"@" + empty}, o, error)) << error;
  EXPECT_TRUE(o.paths.empty());
}

TEST(ParseListText, TakesOnePathALine) {
  struct Case {
    const char* name;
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
      {"HighBytes", "M\xFCsic\\\xE9.mp3\n", {"M\xFCsic\\\xE9.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseListText(c.text), c.paths);
  }
}

}  // namespace
}  // namespace lirobox
