// Runs the built liroinfo program (natively, or liroinfo.exe under Wine in the
// Windows builds) and checks what it writes and its exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tests/cli/json_reader.h"
#include "tests/cli/mp3_fixture.h"
#include "tests/cli/run_program.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::JsonReader;
using testing::JsonValue;
using testing::ProgramResult;
using testing::TempDir;
using testing::VbrAudio;
using testing::WriteAll;

// Turns the compile-time program path into one that can be started under Wine. A path such as
// /build/liroinfo.exe becomes Z:\build\liroinfo.exe. A path that does not begin with a slash is
// left as it is, and natively nothing changes.
std::string LiroinfoPath() {
  std::string path = LIROINFO_PATH;
#ifdef _WIN32
  // The build tree's path as Wine sees it: the Unix root is drive Z:.
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
  }
#endif
  return path;
}

// Line ends as written natively (the Windows C runtime writes CR LF).
std::string Unix(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound on i + 1 comes before the look at the next character, so a text that ends in a
    // carriage return is not read past its end.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Gives each test its own folders and the steps they share: Make writes an input file, Run starts
// the program, and JsonLines parses what --json printed. googletest builds a new fixture object
// for each test, so files made in one test do not show up in another.
class Liroinfo : public ::testing::Test {
 protected:
  // Both streams pass through Unix() before a test sees them, so the expected texts can be written
  // with plain line feeds on either platform.
  ProgramResult Run(const std::vector<std::string>& args) {
    ProgramResult r = testing::RunProgram(LiroinfoPath(), args, scratch_.Path().string());
    r.out = Unix(r.out);
    r.err = Unix(r.err);
    return r;
  }
  // A file in the test's folder; `name` is UTF-8 on Windows, natively any
  // bytes.
  std::string Make(const std::string& name, const std::string& bytes) {
    std::string path = dir_.File(name);
    WriteAll(path, bytes);
    return path;
  }
  // Cuts the output at line feeds and parses one JSON value from each piece. Empty output gives an
  // empty vector, so callers assert the size before they look at element 0. A piece that fails to
  // parse is reported but still adds a value, which keeps the count equal to the number of lines.
  std::vector<JsonValue> JsonLines(const std::string& out) {
    std::vector<JsonValue> values;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      EXPECT_NE(end, std::string::npos) << "every object ends its line";
      // EXPECT_NE does not leave the function, and the ASSERT forms need a function that returns
      // void, so the loop is left by hand. Going on would compute npos + 1, which wraps to 0, and
      // the scan would start over without end.
      if (end == std::string::npos) break;
      JsonValue v;
      std::string error;
      EXPECT_TRUE(JsonReader::Parse(out.substr(start, end - start), v, error)) << error;
      values.push_back(std::move(v));
      start = end + 1;
    }
    return values;
  }

  TempDir dir_;
  // The folder given to RunProgram, kept apart from dir_ so that nothing put there mixes with a
  // test's input files.
  TempDir scratch_;
};

// Exit status 2 stands for a wrong command line, as opposed to 1 for files that did not load. The
// a.mp3 in these cases is not created: the argument error has to win before a missing file could
// matter. Each failure also prints the usage text, and on standard error only.
TEST_F(Liroinfo, UsageErrorsExitWithTwo) {
  std::string folder = dir_.Path().string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message_part;
  } cases[] = {
      {"NoArguments", {}, "no files"},
      {"UnknownOption", {"--frobnicate", "a.mp3"}, "unknown option --frobnicate"},
      {"BadJobs", {"--jobs", "none", "a.mp3"}, "--jobs"},
      {"ZeroJobs", {"--jobs", "0", "a.mp3"}, "--jobs"},
      {"JobsWithoutNumber", {"a.mp3", "--jobs"}, "--jobs"},
      {"TwoModes", {"--json", "--length", "a.mp3"}, "--json and --length"},
      {"MissingListFile", {"@" + dir_.File("nope.m3u")}, "cannot read list file"},
      {"ListFileIsAFolder", {"@" + folder}, "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "") << "nothing on standard output";
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: liroinfo"), std::string::npos) << r.err;
  }
}

TEST_F(Liroinfo, HelpGoesToStandardOutput) {
  ProgramResult r = Run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  // rfind with start position 0 can match at the very beginning only, so this is a test for
  // "starts with".
  EXPECT_EQ(r.out.rfind("usage: liroinfo", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

// One list mixes files that load with three kinds that do not, and the run has to print a line for
// each in list order. A failed file gets length 0 and a message on standard error; the exit status
// becomes 1, but the files after it are still handled.
TEST_F(Liroinfo, LengthGoesOnThroughFilesThatCannotBeRead) {
  // 10,000 frames of 1,152 samples at 44100 Hz: 261.22 seconds.
  std::string vbr = Make("vbr.mp3", VbrAudio(10000));
  // 24 frames of 417 bytes at 128 kbit/s and no VBR header: 0.6255 seconds.
  std::string cbr = Make("cbr.mp3", testing::PlainFrames(24));
  std::string shortfile = Make("short.mp3", std::string(50, 'x'));
  std::string missing = dir_.File("missing.mp3");
  std::string folder = dir_.File("folder.mp3");
  // The folder's name ends in .mp3, so the message about a directory has to come from what the
  // entry is and not from its name.
  std::filesystem::create_directory(folder);
  // The list carries playlist comments, CR LF line ends and an empty line between two entries.
  // Neither the comments nor the empty line may turn into an output line.
  std::string list = Make("list.m3u", "#EXTM3U\r\n#EXTINF:261,Artist - Title\r\n" + vbr +
                                          "\r\n" + missing + "\r\n\r\n" + folder + "\r\n" +
                                          shortfile + "\r\n" + cbr + "\r\n");
  ProgramResult r = Run({"--length", "@" + list});
  EXPECT_EQ(r.exit_code, 1) << "some files did not load";
  // The fixture's VBR file holds just nine frames, so 261 can come only from the frame count in
  // its Xing header. The last 0 is a real result: 0.6255 seconds are cut to whole seconds, where
  // rounding would give 1. What sets it apart from the failed files is that no message names it.
  EXPECT_EQ(r.out, "261\t" + vbr + "\n0\t" + missing + "\n0\t" + folder + "\n0\t" + shortfile +
                       "\n0\t" + cbr + "\n");
  EXPECT_NE(r.err.find(missing + ": no such file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(folder + ": is a directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(shortfile + ": too short: 50 bytes"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(vbr), std::string::npos) << "no message for a file that loaded";
  EXPECT_EQ(r.err.find(cbr + ":"), std::string::npos) << r.err;

  // The same two good files without the bad ones: the 0 printed for the short one must not count
  // as a failure.
  ProgramResult good = Run({"--length", vbr, cbr});
  EXPECT_EQ(good.exit_code, 0) << good.err;
  EXPECT_EQ(good.err, "");
}

TEST_F(Liroinfo, ShortFileWithoutVbrHeaderIsAnalysedFromTheBytesItHas) {
  // Frames are found, and the end-of-file window would begin before the
  // start of a 3,000-byte file: the file's own bytes are searched instead.
  std::string small = Make("small.mp3", Bytes(testing::PlainFrames(7)).padTo(3000, 0x55));
  ProgramResult r = Run({"--json", small});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<JsonValue> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 1u);
  // The file has neither kind of tag, yet both must report "loaded": that flag says the file could
  // be read for the tag, while "present" is the one that says a tag was there.
  EXPECT_TRUE(lines[0]["id3v1"]["loaded"].boolean);
  EXPECT_TRUE(lines[0]["id3v2"]["loaded"].boolean);
  EXPECT_TRUE(lines[0]["mpeg"]["loaded"].boolean);
  EXPECT_TRUE(lines[0]["mpeg"]["found"].boolean);
  ProgramResult length = Run({"--length", small});
  EXPECT_EQ(length.exit_code, 0) << length.err;
  EXPECT_EQ(length.err, "");
}

TEST_F(Liroinfo, AnsiJsonKeepsTheExactBytesOfTheTags) {
  // The texts are chosen so that each needs a step of its own: UTF-16 that has to be converted, a
  // byte above 0x7F that has to survive, a track given as "number/total", and a genre with its
  // number in brackets before the name.
  Bytes frames = Bytes()
                     .frame("TIT2", Bytes::Utf16Text(u"Caf\u00e9 \u20ac"))
                     .frame("TPE1", Bytes::Latin1Text("Art\xEEst"))
                     .frame("TRCK", Bytes::Latin1Text("3/12"))
                     .frame("TCON", Bytes::Latin1Text("(17)Rock"));
  // The ID3v1 title is built with an explicit length of 7 because a plain literal would end at its
  // embedded zero byte. The bytes after that zero must not reach the output. The quotes and the
  // backslash in the comment test the JSON escaping.
  Bytes file = testing::Id3v23Tag(frames)
                   .append(VbrAudio(10000))
                   .append(testing::Id3v1Block(std::string("Ti\0t\x01le", 7), "Artist",
                                               "Album", "1999", "Comment \"q\" \\", 5, 17));
#ifdef _WIN32
  // Wine spells file names in the Unix locale, which may not hold e-acute.
  std::string path = Make("tagged.mp3", file);
#else
  // A lone 0xE9 before the dot is not valid UTF-8, so the path comes back unchanged only if its
  // bytes are passed on as they are.
  std::string path = Make("tagged \xE9.mp3", file);
#endif
  ProgramResult r = Run({"--json", "--ansi", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<JsonValue> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 1u);
  const JsonValue& v = lines[0];
  EXPECT_EQ(v["path"].Bytes(), path);
  const JsonValue& v1 = v["id3v1"];
  EXPECT_TRUE(v1["present"].boolean);
  // The value for a block with a track number, which the readable report calls version 1.1.
  EXPECT_EQ(v1["version"].Int(), 2);
  EXPECT_EQ(v1["title"].Bytes(), "Ti");  // an ID3v1 text ends at its first zero byte
  EXPECT_EQ(v1["comment"].Bytes(), "Comment \"q\" \\");
  EXPECT_EQ(v1["track"].Int(), 5);
  EXPECT_EQ(v1["genre_index"].Int(), 17);
  const JsonValue& v2 = v["id3v2"];
  EXPECT_TRUE(v2["present"].boolean);
  EXPECT_EQ(v2["major_version"].Int(), 3);
  // The size counts the 10-byte tag header, the frames and the 16 bytes of padding that Id3v23Tag
  // adds.
  EXPECT_EQ(v2["tag_size"].Int(), static_cast<int64_t>(10 + frames.size() + 16));
  // UTF-16 text comes out in code page 1252: e-acute 0xE9, euro sign 0x80.
  EXPECT_EQ(v2["title"].Bytes(), "Caf\xE9 \x80");
  EXPECT_EQ(v2["artist"].Bytes(), "Art\xEEst");
  // "3/12" is given twice: as the number before the slash and, in track_text, as it was written.
  EXPECT_EQ(v2["track"].Int(), 3);
  EXPECT_EQ(v2["track_text"].Bytes(), "3/12");
  EXPECT_EQ(v2["genre"].Bytes(), "Rock");
  const JsonValue& m = v["mpeg"];
  EXPECT_TRUE(m["loaded"].boolean);
  EXPECT_TRUE(m["found"].boolean);
  EXPECT_EQ(m["position"].Int(), 0) << "counted from the end of the ID3v2 tag";
  EXPECT_EQ(m["frame_size"].Int(), 417);
  EXPECT_EQ(m["version"].Bytes(), "MPEG 1");
  EXPECT_EQ(m["layer"].Bytes(), "Layer III");
  EXPECT_EQ(m["sample_rate"].Int(), 44100);
  // Compared without a tolerance: the number has to be written with enough digits to read back as
  // the very same double, about 261.2245.
  EXPECT_EQ(m["duration"].Double(), 10000.0 * 1152 / 44100);
  EXPECT_TRUE(m["vbr"]["found"].boolean);
  EXPECT_EQ(m["vbr"]["id"].Bytes(), "Xing");
  EXPECT_EQ(m["vbr"]["frames"].Int(), 10000);
  // The fixture puts frames * 300 into the Xing header, here 3,000,000, although the file holds
  // only 3,753 bytes of audio. The value must therefore come from the header and not from the
  // file's size.
  EXPECT_EQ(m["vbr"]["bytes"].Int(), 3000000);
  EXPECT_EQ(m["vbr"]["scale"].Int(), 57);
  EXPECT_EQ(m["vbr"]["vendor_id"].Bytes(), "LAME3.99");
  EXPECT_EQ(m["encoder"].Bytes(), "LAME 3.99");
}

// One file whose tags hold text in every encoding, read in both text forms
// and both native code pages (under Wine the system's, 1252 and 1251).
TEST_F(Liroinfo, JsonGivesTagTextsInUnicodeOrAnsi) {
  // UTF-8, UTF-16 with a byte-order mark, UTF-16BE and single bytes.
  Bytes frames =
      Bytes()
          .frame4("TIT2", Bytes().u8(3).raw("\xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5"))
          .frame4("TPE1", Bytes::Utf16Text(u"\u00c4rzte \u00ff"))
          .frame4("TALB", Bytes().u8(2).utf16be(u"\u0410\u043b\u044c\u0431\u043e\u043c", false))
          .frame4("TCOM", Bytes::Latin1Text("Caf\xE9"));
  Bytes file = Bytes()
                   .id3v2Header(4, 0, 0, static_cast<uint32_t>(frames.size() + 16))
                   .append(frames)
                   .zeros(16)
                   .append(VbrAudio(1000))
                   .append(testing::Id3v1Block("Caf\xE9 \x80", "\xCC\xE8\xF0", "", "", "", 1, 0));
  std::string path = Make("texts.mp3", file);
  struct Texts {
    // UTF-8 for the Unicode form, the bytes for --ansi.
    std::string title, artist, album, composer, v1_title, v1_artist;
  };
  const Texts unicode1252 = {"\xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5", "\xC3\x84rzte \xC3\xBF",
                             "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC", "Caf\xC3\xA9",
                             "Caf\xC3\xA9 \xE2\x82\xAC", "\xC3\x8C\xC3\xA8\xC3\xB0"};
  const Texts unicode1251 = {"\xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5", "\xC3\x84rzte \xC3\xBF",
                             "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC", "Caf\xD0\xB9",
                             "Caf\xD0\xB9 \xD0\x82", "\xD0\x9C\xD0\xB8\xD1\x80"};
  const Texts ansi1252 = {"??? ?",    "\xC4rzte \xFF", "??????",
                          "Caf\xE9", "Caf\xE9 \x80",  "\xCC\xE8\xF0"};
  const Texts ansi1251 = {"\xCC\xE8\xF0 ?", "?rzte ?",       "\xC0\xEB\xFC\xE1\xEE\xEC",
                          "Caf\xE9",        "Caf\xE9 \x80", "\xCC\xE8\xF0"};
  // Without --codepage the system's code page: natively 1252; under Wine
  // 1252 or, in the run for code page 1251, 1251.
#ifdef _WIN32
  const bool system1251 = GetACP() == 1251;
  const char* expect = std::getenv("LIROBOX_EXPECT_ACP");
  // A run that announces code page 1251 but gets another one fails here. Otherwise the cases
  // without --codepage would quietly be compared with the 1252 texts and the 1251 run would prove
  // nothing.
  ASSERT_TRUE(expect == nullptr || system1251 || std::string(expect) != "1251")
      << "ANSI code page is " << GetACP() << ", not 1251";
#else
  const bool system1251 = false;
#endif
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // Refers to one of the four constants above, which outlive the table; both arms of the
    // conditional are such constants, so no temporary is bound.
    const Texts& texts;
  } cases[] = {
      {"Unicode", {}, system1251 ? unicode1251 : unicode1252},
      {"Unicode1252", {"--codepage", "1252"}, unicode1252},
      {"Unicode1251", {"--codepage", "1251"}, unicode1251},
      {"Ansi", {"--ansi"}, system1251 ? ansi1251 : ansi1252},
      {"Ansi1252", {"--ansi", "--codepage", "1252"}, ansi1252},
      {"Ansi1251", {"--ansi", "--codepage=1251"}, ansi1251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keep this order: the options, then --json, then the path. The report run below removes the
    // last argument but one, which must be --json.
    std::vector<std::string> args = c.options;
    args.push_back("--json");
    args.push_back(path);
    ProgramResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<JsonValue> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    const JsonValue& v2 = lines[0]["id3v2"];
    const JsonValue& v1 = lines[0]["id3v1"];
    // Only the first option is looked at, so a case that uses --ansi has to list it first. The
    // flag decides whether the JSON strings are compared as raw bytes or as UTF-8.
    const bool ansi = !c.options.empty() && c.options[0] == "--ansi";
    auto text = [ansi](const JsonValue& v) { return ansi ? v.Bytes() : v.Utf8(); };
    EXPECT_EQ(text(v2["title"]), c.texts.title);
    EXPECT_EQ(text(v2["artist"]), c.texts.artist);
    EXPECT_EQ(text(v2["album"]), c.texts.album);
    EXPECT_EQ(text(v2["composer"]), c.texts.composer);
    EXPECT_EQ(text(v1["title"]), c.texts.v1_title);
    EXPECT_EQ(text(v1["artist"]), c.texts.v1_artist);
    if (!ansi) {
      // The readable report shows the same texts.
      args.erase(args.end() - 2);
      ProgramResult report = Run(args);
      EXPECT_EQ(report.exit_code, 0) << report.err;
      // The line feed put in front lets a search for a whole line, with a line feed on both sides,
      // match the first line too.
      const std::string out = "\n" + report.out;
      // The title is taken from the ID3v2 tag and the artist from the ID3v1 block. These texts
      // differ between the two tags, so one tag's section cannot stand in for the other's.
      EXPECT_NE(out.find("\n  Title: " + c.texts.title + "\n"), std::string::npos) << report.out;
      EXPECT_NE(out.find("\n  Artist: " + c.texts.v1_artist + "\n"), std::string::npos)
          << report.out;
    }
  }
}

// Refused values are text after the digits, zero, and numbers that are not accepted as a code
// page. Each is a usage error with status 2, and the message has to repeat the value.
TEST_F(Liroinfo, CodePageMustBeOneThisSystemHas) {
  for (std::string page : {"1250x", "0", "37", "65001", "99999"}) {
    SCOPED_TRACE(page);
    ProgramResult r = Run({"--codepage", page, "a.mp3"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("liroinfo: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(page), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: liroinfo"), std::string::npos) << r.err;
  }
}

// File names outside the code page, on the command line and in list files
// in UTF-8 (with and without a byte-order mark) or in the code page 1252.
TEST_F(Liroinfo, PathsInUnicodeFromTheCommandLineAndListFiles) {
  // Used as a prefix for ansi_name below, so it has to end in a separator. The name cannot go
  // through Make there, because the file exists only once, under its UTF-8 name.
  const std::string folder = dir_.File("");
  struct Case {
    const char* name;
    std::string file_name;  // UTF-8
    std::string ansi_name;  // the same in code page 1252; "" when it has none
  } cases[] = {
      {"Latin", "Caf\xC3\xA9 \xE2\x82\xAC.mp3", "Caf\xE9 \x80.mp3"},
      {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.mp3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.file_name, VbrAudio(10000));
    const std::string expected = "261\t" + path + "\n";
    ProgramResult arg = Run({"--length", path});
    EXPECT_EQ(arg.exit_code, 0) << arg.err;
    EXPECT_EQ(arg.out, expected);
    ProgramResult json = Run({"--json", path});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    std::vector<JsonValue> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["path"].Utf8(), path);

    // The same path in three UTF-8 lists. In the last one the byte-order mark stands directly
    // before the path, so if it were not removed the file would not be found.
    std::vector<std::pair<std::string, std::string>> lists = {
        {"utf8-bom.m3u", "\xEF\xBB\xBF#EXTM3U\r\n" + path + "\r\n"},
        {"utf8.m3u", path + "\n"},
        {"bom-first.txt", "\xEF\xBB\xBF" + path + "\n"},
    };
    if (!c.ansi_name.empty()) {
      // Holds the name in code page 1252, while the expected line has it in UTF-8: E9 has to
      // become C3 A9 and 80 become E2 82 AC before the file can be opened and its path printed.
      lists.push_back({"ansi.m3u", "#EXTM3U\r\n" + folder + c.ansi_name + "\r\n"});
    }
    for (const auto& [list_name, text] : lists) {
      SCOPED_TRACE(list_name);
      // The page is named here so that the result does not depend on the system's own code page.
      ProgramResult r = Run({"--length", "--codepage", "1252", "@" + Make(list_name, text)});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, expected);
    }
  }
}

// With 40 files and up to 16 jobs, work may finish in another order than it began; the output must
// still follow the list.
TEST_F(Liroinfo, ResultsKeepTheInputOrderWhateverTheJobs) {
  std::vector<std::string> paths;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    // i * 1000 frames last i * 26.12 seconds.
    std::string p = Make("f" + std::to_string(i) + ".mp3", VbrAudio(i * 1000 + 1));
    paths.push_back(p);
    expected += std::to_string(static_cast<int>((i * 1000 + 1) * 1152.0 / 44100)) + "\t" + p + "\n";
  }
  std::string list_text;
  for (const std::string& p : paths) list_text += p + "\n";
  std::string list = Make("all.txt", list_text);
  for (std::string jobs : {"1", "3", "16"}) {
    SCOPED_TRACE("jobs " + jobs);
    ProgramResult r = Run({"--length", "--jobs", jobs, "@" + list});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  ProgramResult one = Run({"--json", "--jobs", "1", "@" + list});
  ProgramResult many = Run({"--json", "--jobs", "4", "@" + list});
  EXPECT_EQ(one.out, many.out);
  // The count makes sure that the two equal outputs above are not equal merely because both are
  // empty or cut short.
  EXPECT_EQ(JsonLines(many.out).size(), 40u);
}

TEST_F(Liroinfo, ReportShowsTagsAndTheMpegLines) {
  std::string vbr = Make("vbr.mp3", Bytes(VbrAudio(10000))
                                        .append(testing::Id3v1Block("Title", "Artist", "Album",
                                                                    "2001", "", 9, 13)));
  std::string zeros = Make("zeros.mp3", std::string(10000, '\0'));
  std::string missing = dir_.File("missing.mp3");
  ProgramResult r = Run({vbr, missing, zeros});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  std::string out = "\n" + r.out;
  for (const std::string& line :
       {vbr, std::string("ID3v1: version 1.1"), std::string("  Title: Title"),
        std::string("  Genre: 13 (Pop)"), std::string("ID3v2: none"),
        std::string("  MPEG 1 Layer III"), std::string("  Bitrate: 92 kbps (VBR)"),
        std::string("  VBR information:"), std::string("    VBR number of frames: 10000"),
        std::string("    VBR vendor ID: LAME3.99"), zeros, std::string("  Length: unknown"),
        std::string("  MPEG ? Layer ?")}) {
    // Looks for whole lines, so "ID3v2: none" cannot match inside a longer line. The order of the
    // lines is not checked here.
    EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(out.find("\n" + missing + "\n"), std::string::npos)
      << "no report for a missing file";
  EXPECT_NE(r.err.find(missing + ": no such file"), std::string::npos) << r.err;
  EXPECT_LT(r.out.find(vbr), r.out.find(zeros)) << "input order";
}

TEST_F(Liroinfo, BadInputGivesAResultOrAClearMessage) {
  std::string random;
  // A fixed seed gives the same bytes on every run. The RandomBytes case expects that no MPEG
  // frame is found in them, so a change to the seed or the formula can change that result.
  uint32_t state = 12345;
  for (int i = 0; i < 10000; ++i) {
    // The unsigned multiplication wraps modulo 2^32 by definition. The top byte is taken because
    // the low bits of such a generator repeat after short periods.
    state = state * 1103515245 + 12345;
    random += static_cast<char>(state >> 24);
  }
  // Damaged tags and audio are results, not failures; only a file too short to analyse gives
  // status 1. In FrameLargerThanTheTag the tag size of 30 is exact: a 10-byte frame header, one
  // encoding byte, five letters and 14 zeros. Only the frame's own size is false, so the audio
  // behind the tag must still be found. TruncatedAudio keeps four whole frames, 1,668 bytes, and
  // 332 bytes of a fifth.
  struct Case {
    const char* name;
    std::string bytes;
    int exit_code;
    std::string message;  // part of the message on standard error; "" for none
    bool found;           // an MPEG frame was found
  } cases[] = {
      {"Empty", "", 1, "too short: 0 bytes", false},
      {"ShorterThanAnId3v1Block", std::string(127, 'x'), 1, "too short: 127 bytes", false},
      {"ZeroFilled", std::string(10000, '\0'), 0, "", false},
      {"RandomBytes", random, 0, "", false},
      {"TagSizeFarBeyondTheFile",
       Bytes().id3v2Header(3, 0, 0, 100000000).frame("TIT2", Bytes::Latin1Text("T")).padTo(5000).str(),
       0, "", false},
      {"FrameLargerThanTheTag",
       Bytes()
           .id3v2Header(3, 0, 0, 30)
           .ascii("TIT2")
           .be32(1000000)
           .u8({0, 0})
           .u8(0)
           .ascii("Title")
           .zeros(14)
           .append(VbrAudio(1000))
           .str(),
       0, "", true},
      {"TruncatedAudio", VbrAudio(1000).str().substr(0, 2000), 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Make(std::string(c.name) + ".mp3", c.bytes);
    ProgramResult r = Run({"--json", path});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.message.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(path + ": " + c.message), std::string::npos) << r.err;
    }
    std::vector<JsonValue> lines = JsonLines(r.out);
    // A file that fails still gets its JSON object, so the lines can be matched with the inputs
    // one to one.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["mpeg"]["found"].boolean, c.found);
    // The report and --length take the same files.
    EXPECT_EQ(Run({path}).exit_code, c.exit_code);
    EXPECT_EQ(Run({"--length", path}).exit_code, c.exit_code);
  }
}

TEST_F(Liroinfo, UnreadableFileIsNamed) {
#ifdef _WIN32
  GTEST_SKIP() << "file permissions are POSIX ones";
#else
  // Permission bits do not stop root, so the file would load and the expectations below would
  // fail.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string locked = Make("locked.mp3", VbrAudio(100));
  // The permissions are not put back: on POSIX, deleting a file needs write access to its folder,
  // not to the file.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  ProgramResult r = Run({"--length", locked});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "0\t" + locked + "\n");
  EXPECT_NE(r.err.find(locked + ": permission denied"), std::string::npos) << r.err;
#endif
}

}  // namespace
}  // namespace lirobox
