/*
 * Checks the reading, searching, index handling, writing and file choice that together delete
 * entries from a playlist. Each test writes small files into a temporary folder, runs them through
 * the code and compares results with tables of expected values. The path of a delete is followed
 * from end to end: a snapshot is loaded, paths are taken as indices, the indices are sorted and
 * checked for range, and the kept lines go through a writer and are read back. Error tests arm the
 * shared fault counter to fail the k-th file operation, and disarm it before going on to other
 * files or cases.
 */
#include "player/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
using Lines = std::vector<std::string>;

// Every line of a file, read with ReadLine until AtEnd.
Lines ReadLines(const std::string& path) {
  // The reader is local, so its file is closed when the function returns and a test can write the
  // same path again for its next case.
  PlaylistReader r;
  EXPECT_TRUE(r.Open(path));
  Lines out;
  std::string line;
  while (!r.AtEnd()) {
    EXPECT_TRUE(r.ReadLine(line));
    out.push_back(line);
  }
  // A read error also makes AtEnd true and would end the loop early. This check tells a list cut
  // short by an error from a complete one.
  EXPECT_FALSE(r.Failed());
  return out;
}

// The reading rules written the plainest way, on the whole file at once: an
// oracle for the buffered reader.
Lines ReferenceLines(std::string data) {
  // The cut comes before any splitting, so a Ctrl-Z in the middle of a line still leaves the part
  // before it as a last line: "ab", Ctrl-Z, "cd" gives "ab".
  if (auto z = data.find('\x1a'); z != std::string::npos) data.resize(z);
  Lines out;
  size_t i = 0;
  while (i < data.size()) {
    std::string line;
    for (; i < data.size() && data[i] != '\n'; ++i) {
      // A carriage return is dropped before the length counts, so ten of them in front of 255
      // letters cost nothing. Once the line is full, further bytes are skipped, but the loop runs
      // on to the line feed so that the rest does not turn into a line of its own.
      if (data[i] != '\r' && line.size() < 255) line.push_back(data[i]);
    }
    // Stepping over the line feed puts i at the end of the data after a final one, so "a\n" gives
    // one line and no empty second line.
    if (i < data.size()) ++i;  // the line feed
    out.push_back(line);
  }
  return out;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// A literal with its zero bytes.
template <size_t N>
std::string Raw(const char (&s)[N]) {
  // N counts the literal's closing zero, which is left off. Building the string from a plain
  // pointer would stop at the first inner zero, so "a\0b\n" would come out as "a".
  return std::string(s, N - 1);
}

// ---- lines ----

struct LineCase {
  const char* name;
  std::string data;
  Lines lines;
};

TEST(PlaylistReader, SplitsLinesByTheReadingRules) {
  const std::string a255 = Repeat('a', 255);
  // In the table below, literals are split after \x1a because a hex escape takes in all hex digits
  // that follow: "\x1acd" would be read as one escape, not as Ctrl-Z and "cd".
  const LineCase cases[] = {
      {"EmptyFileHasNoLine", "", {}},
      {"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
      {"LfOnly", "one\ntwo\n", {"one", "two"}},
      // A carriage return alone ends no line: the whole file is one line.
      {"CrOnlyIsOneLine", "one\rtwo\rthree\r", {"onetwothree"}},
      {"CrInsideALineIsDropped", "a\rb\r\r\nc", {"ab", "c"}},
      {"NoFinalLineFeed", "one\ntwo", {"one", "two"}},
      {"LoneLineFeedIsOneEmptyLine", "\n", {""}},
      {"EmptyLinesInBetween", "a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"CtrlZEndsTheFileMidLine", "ab\x1a" "cd\nef\n", {"ab"}},
      {"CtrlZAtTheStart", "\x1a" "abc\n", {}},
      {"CtrlZAfterALineFeed", "abc\n\x1a\n", {"abc"}},
      {"Exactly255Bytes", a255 + "\nb\n", {a255, "b"}},
      {"A256thByteIsSkipped", a255 + "X\nb\n", {a255, "b"}},
      {"A300ByteLineKeepsItsFirst255", a255 + Repeat('Z', 45) + "\r\nnext", {a255, "next"}},
      {"DroppedCarriageReturnsDoNotCount", Repeat('\r', 10) + a255 + "\n", {a255}},
      {"ZeroBytesAreKept", Raw("a\0b\n"), {Raw("a\0b")}},
      {"HighBytesAreKept", "\xff\xfe\x80\n", {"\xff\xfe\x80"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = dir.File("lines.m3u");
    WriteAll(p, c.data);
    EXPECT_EQ(ReadLines(p), c.lines);
    // The oracle is held to the same table, so that the random test can rely on it where no
    // expected lines are written out.
    EXPECT_EQ(ReferenceLines(c.data), c.lines) << "the oracle agrees";
  }
}

TEST(PlaylistReader, MatchesTheOracleOnGarbageAcrossBufferBoundaries) {
  // Random bytes, biased towards the bytes that matter, in files around and
  // well past the reader's 64 KiB chunk, with very long lines among them.
  std::mt19937 rng(12345);
  const char other[] = {'a', 'b', '#', '\0', '\xff'};
  TempDir dir;
  std::string p = dir.File("garbage.m3u");
  // The generator starts from a fixed seed, so a failing round number stands for the same bytes on
  // every run.
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // The first ten files have 0 to 599 bytes and fit in one chunk. The others have 60000 to
    // 139999, from just under one chunk of 65536 to past the second boundary at 131072.
    size_t size = round < 10 ? rng() % 600 : 60000 + rng() % 80000;
    // Per 100,000 bytes: some rounds have short lines, some lines far over 255.
    unsigned lineFeeds = round % 4 == 1 ? 100 : round % 4 == 2 ? 5000 : 1500;
    std::string data;
    for (size_t i = 0; i < size; ++i) {
      // One draw picks the kind of byte. With 1500 line feeds, 0 is Ctrl-Z, 1 to 1500 a line feed,
      // 1501 to 4499 a carriage return, and the rest comes from the other bytes. Lines then
      // average about 67 bytes; with 100 line feeds they average about 1000, far over the limit of
      // 255.
      unsigned r = rng() % 100000;
      if (r < 1) data.push_back('\x1a');  // rare, so most files run past a chunk
      else if (r < 1 + lineFeeds) data.push_back('\n');
      else if (r < 3000 + lineFeeds) data.push_back('\r');
      else data.push_back(other[rng() % sizeof other]);
    }
    WriteAll(p, data);
    EXPECT_EQ(ReadLines(p), ReferenceLines(data));
  }
}

TEST(PlaylistReader, LongLineAcrossChunksIsCutAndTheNextLineIsIntact) {
  TempDir dir;
  std::string p = dir.File("long.m3u");
  // The run of x covers offsets 8 to 200007, so the chunk boundaries at 65536, 131072 and 196608
  // all fall inside one line. The reader must remember across refills that this line is already
  // full.
  std::string data = "#EXTM3U\n" + Repeat('x', 200000) + "\r\nC:\\after.mp3\r\n";
  WriteAll(p, data);
  EXPECT_EQ(ReadLines(p), (Lines{"#EXTM3U", Repeat('x', 255), "C:\\after.mp3"}));
}

TEST(PlaylistReader, NotOpenAndMissingFiles) {
  TempDir dir;
  PlaylistReader r;
  // The text put in beforehand shows that a failed ReadLine empties the caller's string and does
  // not leave an old line that could be taken for a new one.
  std::string line = "left";
  EXPECT_TRUE(r.AtEnd()) << "a reader that is not open is at its end";
  EXPECT_FALSE(r.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(r.Open(dir.File("missing.m3u")));
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(r.Path(), dir.File("missing.m3u")) << "still bound to the path";
}

TEST(PlaylistReader, ReadErrorFailsTheReader) {
  TempDir dir;
  std::string p = dir.File("a.m3u");
  WriteAll(p, "#EXTM3U\r\nC:\\a.mp3\r\n");
  PlaylistReader r;
  ASSERT_TRUE(r.Open(p));
  // Armed after Open has succeeded, so the count starts with what ReadLine does.
  fault::Arm(1);  // the first read
  std::string line;
  EXPECT_FALSE(r.ReadLine(line));
  fault::Disarm();
  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.ReadLine(line)) << "stays failed until opened again";
  // Open without a path uses the one already bound. It clears the failed state and starts from the
  // top, so the header is the next line.
  ASSERT_TRUE(r.Open());
  EXPECT_FALSE(r.Failed());
  EXPECT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "#EXTM3U");
}

TEST(PlaylistReader, OpenStartsAgainFromTheTop) {
  TempDir dir;
  std::string p = dir.File("a.m3u");
  WriteAll(p, "#EXTM3U\r\nC:\\a.mp3\r\n");
  PlaylistReader r;
  std::string line;
  ASSERT_TRUE(r.Open(p));
  ASSERT_TRUE(r.ReadLine(line));
  ASSERT_TRUE(r.ReadLine(line));
  // True right after the last line has been read, before any read comes back empty. Loops on AtEnd
  // depend on this to get no extra empty line after a final line feed.
  EXPECT_TRUE(r.AtEnd());
  // This differs from a reader that is not open or has failed, where ReadLine gives false.
  // ReadEntry can therefore give an empty path after an info line that ends the file.
  EXPECT_TRUE(r.ReadLine(line)) << "a read at the end gives an empty line";
  EXPECT_EQ(line, "");
  ASSERT_TRUE(r.Open());
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "#EXTM3U");
}

// ---- entries ----

const std::string kFourLines =
    "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nC:\\a.mp3\r\nC:\\b.mp3\r\n";

// An entry as the tests compare it. The path comes first although the info line stands before it
// in the file, and info is empty when there was none. The defaulted comparison lets whole vectors
// be compared at once.
struct Entry {
  std::string path;
  std::string info;
  bool operator==(const Entry&) const = default;
};

// The entries of a file as the listing reads them: header dropped, then
// ReadEntry until AtEnd.
std::vector<Entry> ReadEntries(const std::string& path) {
  PlaylistReader r;
  EXPECT_TRUE(r.Open(path));
  std::string line;
  // On an empty file this read is already at the end and still succeeds with an empty line, so the
  // function gives no entries and no failure.
  EXPECT_TRUE(r.ReadLine(line));
  std::vector<Entry> out;
  while (!r.AtEnd()) {
    Entry e;
    EXPECT_TRUE(r.ReadEntry(e.path, e.info));
    out.push_back(e);
  }
  return out;
}

struct EntryCase {
  const char* name;
  std::string data;
  std::vector<Entry> entries;
};

TEST(PlaylistReader, ReadsEntries) {
  // An info line takes the next line as its path, whatever that holds. In "InfoAfterInfoIsThePath"
  // the second info line becomes the path of the first, and C:\c.mp3 is left as an entry without
  // info. At the end of the file the path stays empty.
  const EntryCase cases[] = {
      {"InfoLineAndPlainPath", kFourLines,
       {{"C:\\a.mp3", "#EXTINF:123,Artist - Title"}, {"C:\\b.mp3", ""}}},
      {"HeaderOnly", "#EXTM3U\r\n", {}},
      {"EmptyFile", "", {}},
      {"AnyFirstLineIsDropped", "C:\\first.mp3\r\nC:\\second.mp3\r\n", {{"C:\\second.mp3", ""}}},
      // Case matters: a lower-case info line is a path of its own.
      {"LowerCaseInfoIsAPath", "#EXTM3U\n#extinf:1,x\nC:\\a.mp3\n",
       {{"#extinf:1,x", ""}, {"C:\\a.mp3", ""}}},
      {"InfoAsLastLineGivesAnEmptyPath", "#EXTM3U\n#EXTINF:5,t\n", {{"", "#EXTINF:5,t"}}},
      {"InfoAfterInfoIsThePath", "#EXTM3U\n#EXTINF:1,a\n#EXTINF:2,b\nC:\\c.mp3\n",
       {{"#EXTINF:2,b", "#EXTINF:1,a"}, {"C:\\c.mp3", ""}}},
      {"ShortPrefixIsAPath", "#EXTM3U\n#EXTINF\nx\n", {{"#EXTINF", ""}, {"x", ""}}},
      {"BlankLineIsAnEmptyEntry", "#EXTM3U\r\n\r\nC:\\a.mp3\r\n", {{"", ""}, {"C:\\a.mp3", ""}}},
      {"PathsAreNotTrimmed", "#EXTM3U\n  C:\\a.mp3 \t\n", {{"  C:\\a.mp3 \t", ""}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = dir.File("entries.m3u");
    WriteAll(p, c.data);
    EXPECT_EQ(ReadEntries(p), c.entries);
    // The snapshot must split a file into entries just as the reader does, because indices found
    // through one are used with the other.
    PlaylistSnapshot s;
    ASSERT_TRUE(s.Load(p));
    // The count has to stop the test when it is wrong, since the loop below uses it to index the
    // expected entries.
    ASSERT_EQ(s.Count(), static_cast<int32_t>(c.entries.size()));
    for (int32_t i = 0; i < s.Count(); ++i) {
      EXPECT_EQ(s.Entry(i).path, c.entries[i].path);
      EXPECT_EQ(s.Entry(i).info, c.entries[i].info);
      // An info line starts with "#EXTINF:" and so is not empty when present, which is why empty
      // text here can stand for no info line.
      EXPECT_EQ(s.Entry(i).hasInfo, !c.entries[i].info.empty());
    }
  }
}

// The index counts entries from 0, not lines: in kFourLines, C:\b.mp3 is on the fourth line but
// has index 1. A path that is not there has -1.
struct FindCase {
  const char* name;
  std::string data;
  std::string path;
  int32_t index;
};

TEST(FindEntry, FindsTheFirstEqualPath) {
  const FindCase cases[] = {
      {"AfterAnInfoLine", kFourLines, "C:\\a.mp3", 0},
      {"PlainPath", kFourLines, "C:\\b.mp3", 1},
      {"CaseDiffers", kFourLines, "C:\\A.MP3", -1},
      {"InfoLineIsNoPath", kFourLines, "#EXTINF:123,Artist - Title", -1},
      {"HeaderIsNoEntry", kFourLines, "#EXTM3U", -1},
      {"TwiceGivesTheLower", "#EXTM3U\nC:\\x\nC:\\d.mp3\nC:\\y\nC:\\d.mp3\n", "C:\\d.mp3", 1},
      {"EmptyPlaylist", "#EXTM3U\r\n", "C:\\a.mp3", -1},
      {"EmptyPathMatchesABlankLine", "#EXTM3U\nC:\\a\n\n", "", 1},
      {"PrefixDoesNotMatch", kFourLines, "C:\\a.mp", -1},
      {"LongerDoesNotMatch", kFourLines, "C:\\a.mp3 ", -1},
      {"CutLineMatchesItsFirst255Bytes", "#EXTM3U\n" + Repeat('p', 300) + "\n", Repeat('p', 255), 0},
      {"AfterGarbage", Raw("#EXTM3U\n\x01\x02\0\xff\n\r\r\nC:\\z\n"), "C:\\z", 2},
      {"BehindCtrlZIsNotFound", "#EXTM3U\nC:\\a\n\x1a" "C:\\z\n", "C:\\z", -1},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = dir.File("find.m3u");
    WriteAll(p, c.data);
    PlaylistReader r;
    // Bind only sets the path; FindEntry opens the file itself.
    r.Bind(p);
    // The result is an optional. An empty one, meaning the file could not be read, does not equal
    // -1, so a read error cannot pass here as "not found".
    EXPECT_EQ(FindEntry(r, c.path), c.index);
    EXPECT_TRUE(r.IsOpen()) << "the file is left open";
    PlaylistSnapshot s;
    ASSERT_TRUE(s.Load(p));
    // TakeEntry uses up what it returns, so it agrees with FindEntry only for the first take of a
    // path after Load.
    EXPECT_EQ(s.TakeEntry(c.path), c.index) << "the snapshot's first take agrees";
  }
}

TEST(FindEntry, ReopensAnOpenFileFromTheStart) {
  TempDir dir;
  std::string p = dir.File("a.m3u");
  WriteAll(p, kFourLines);
  PlaylistReader r;
  ASSERT_TRUE(r.Open(p));
  std::string line;
  // Four reads use up the whole file. A search that went on from the current position would find
  // nothing.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(FindEntry(r, "C:\\a.mp3"), 0);
  EXPECT_EQ(FindEntry(r, "C:\\a.mp3"), 0) << "every call reads from the start";
}

TEST(FindEntry, UnreadableFileIsAnError) {
  TempDir dir;
  PlaylistReader r;
  r.Bind(dir.File("missing.m3u"));
  EXPECT_EQ(FindEntry(r, "C:\\a.mp3"), std::nullopt);
  PlaylistReader unbound;
  EXPECT_EQ(FindEntry(unbound, "C:\\a.mp3"), std::nullopt);

  std::string p = dir.File("a.m3u");
  WriteAll(p, kFourLines);
  r.Bind(p);
  // Fails the first operation, then the second, and so on. When the armed fault did not fire, k is
  // past the last operation, and that round must give the normal answer. The path sought is the
  // last entry, so the search has to get through the whole file.
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    fault::Arm(k);
    auto found = FindEntry(r, "C:\\b.mp3");
    bool fired = fault::Fired();
    fault::Disarm();
    if (!fired) {
      EXPECT_EQ(found, 1);
      break;
    }
    EXPECT_EQ(found, std::nullopt) << "a failed open or read is not 'not found'";
  }
}

// ---- the index set ----

TEST(TDynamicArrayI, KeepsOrderAndDuplicates) {
  struct Step {
    int32_t add;
    std::vector<int32_t> after;
  };
  const Step steps[] = {
      {5, {5}},
      {3, {5, 3}},
      {5, {5, 3, 5}},  // duplicates are kept
      {-1, {5, 3, 5, -1}},
  };
  // The array is carried from step to step, so each expected value holds all the additions so far.
  // Even -1 is stored: TakeEntry gives it for a path that is not found, and SortedIndices drops it
  // later.
  TDynamicArrayI a;
  EXPECT_EQ(a.Count(), 0);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.add);
    a.Add(s.add);
    EXPECT_EQ(a.Items(), s.after);
    EXPECT_EQ(a.Count(), static_cast<int32_t>(s.after.size()));
  }
}

TDynamicArrayI SetOf(std::initializer_list<int32_t> values) {
  TDynamicArrayI a;
  for (int32_t v : values) a.Add(v);
  return a;
}

TEST(SortedIndices, HoldsEveryIndexOfTheSet) {
  // An index is deleted when the set holds it, once or more, and it names an
  // entry of the playlist (here of 10).
  struct Case {
    int32_t index;
    std::initializer_list<int32_t> set;
    bool in;
  };
  const Case cases[] = {
      {0, {}, false}, {0, {0}, true}, {2, {5, 1, 2}, true}, {3, {5, 1, 2}, false},
      {-1, {-1}, false}, {4, {4, 4}, true}, {10, {10}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // With 10 entries the valid indices are 0 to 9, so 10 is dropped as well as -1, even though
    // the set holds them.
    const std::vector<int32_t> sorted = SortedIndices(SetOf(c.set), 10);
    // The binary search needs ascending order, so this also relies on SortedIndices having sorted
    // 5, 1, 2.
    EXPECT_EQ(std::binary_search(sorted.begin(), sorted.end(), c.index), c.in);
  }
}

TEST(SortedIndices, AscendingUniqueAndInRange) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> set;
    int32_t count;
    std::vector<int32_t> sorted;
  };
  const Case cases[] = {
      {"Empty", {}, 5, {}},
      {"Unordered", {3, 0, 2}, 5, {0, 2, 3}},
      {"Duplicates", {1, 1, 4, 1}, 5, {1, 4}},
      {"OutOfRange", {-1, 5, 99, 4}, 5, {4}},
      {"EmptyPlaylist", {0, 1}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is the first index out of range: with 5 entries, -1, 5 and 99 go and 4 stays. An
    // empty playlist leaves nothing.
    EXPECT_EQ(SortedIndices(SetOf(c.set), c.count), c.sorted);
  }
}

// ---- the kept lines of a delete ----

// The work playlist of a delete as the plugin writes it: the lines the
// snapshot keeps without the deleted entries, through a PlaylistWriter.
// False when the playlist cannot be read or the work playlist written.
bool WriteKept(const std::string& playlist, const TDynamicArrayI& set, const std::string& out) {
  PlaylistSnapshot s;
  // Returns before the writer is created, so an unreadable playlist leaves no work playlist
  // behind.
  if (!s.Load(playlist)) return false;
  PlaylistWriter w;
  bool ok = w.Create(out);
  // The kept lines do not include the header, because Create has already written "#EXTM3U". This
  // is how an input with any other first line still ends up with the standard one.
  for (const std::string& line : KeptLines(s, SortedIndices(set, s.Count()))) {
    // After the first failure ok stays false and the remaining lines are not written.
    ok = ok && w.WriteLine(line);
  }
  // Close stands first so that it runs even after a failed write; the other way round it would be
  // skipped. Its own failure makes the result false too.
  return w.Close() && ok;
}

struct FilterCase {
  const char* name;
  std::string data;
  std::initializer_list<int32_t> set;
  std::string written;
};

TEST(KeptLines, CopiesTheKeptEntries) {
  const std::string h = "#EXTM3U\r\n";
  // Info and path stay or go together. In "InfoAsLastLineKeptWithEmptyPath" entry 0 is dropped,
  // and entry 1 is written as its info line and a blank line for the empty path. Lines are written
  // as the reader gave them: 260 letters come out as 255, and "x\ry" as "xy".
  const FilterCase cases[] = {
      {"DropTheFirst", kFourLines, {0}, h + "C:\\b.mp3\r\n"},
      {"EmptySetCopiesAll", kFourLines, {}, kFourLines},
      {"DropTheSecond", kFourLines, {1}, h + "#EXTINF:123,Artist - Title\r\nC:\\a.mp3\r\n"},
      {"DropAll", kFourLines, {1, 0}, h},
      {"SameIndexTwiceRemovesOnce", "#EXTM3U\na\nb\nc\n", {1, 1}, h + "a\r\nc\r\n"},
      {"OutOfRangeIndicesAreIgnored", "#EXTM3U\na\nb\n", {-1, 2, 7}, h + "a\r\nb\r\n"},
      {"LfOnlyBecomesCrLf", "#EXTM3U\na\nb", {}, h + "a\r\nb\r\n"},
      {"AnyHeaderBecomesExtM3u", "header\na\n", {}, h + "a\r\n"},
      {"EmptyFile", "", {}, h},
      {"InfoAsLastLineKeptWithEmptyPath", "#EXTM3U\na\n#EXTINF:1,t", {0}, h + "#EXTINF:1,t\r\n\r\n"},
      {"InfoAsLastLineDropped", "#EXTM3U\na\n#EXTINF:1,t", {1}, h + "a\r\n"},
      {"LinesAsRead", "#EXTM3U\r\n" + Repeat('q', 260) + "\r\nx\ry\r\n", {},
       h + Repeat('q', 255) + "\r\nxy\r\n"},
      {"DuplicatePathsByIndex", "#EXTM3U\nd\nd\nd\n", {1}, h + "d\r\nd\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = dir.File("in.m3u");
    std::string out = dir.File("out.m3u");
    WriteAll(p, c.data);
    ASSERT_TRUE(WriteKept(p, SetOf(c.set), out));
    EXPECT_EQ(ReadAll(out), c.written);
  }
}

TEST(KeptLines, EmptiesAnExistingWorkPlaylist) {
  TempDir dir;
  std::string p = dir.File("in.m3u");
  std::string out = dir.File("temp.m3u");
  WriteAll(p, "#EXTM3U\na\n");
  // The old content is much longer than the 12 bytes to be written, so a file that was overwritten
  // but not cut would show leftover letters.
  WriteAll(out, Repeat('o', 5000));
  ASSERT_TRUE(WriteKept(p, {}, out));
  EXPECT_EQ(ReadAll(out), "#EXTM3U\r\na\r\n");
}

TEST(KeptLines, FailuresAreReported) {
  TempDir dir;
  std::string p = dir.File("in.m3u");
  WriteAll(p, kFourLines);
  const std::string expected = "#EXTM3U\r\nC:\\b.mp3\r\n";
  // The k-th file operation fails, for every k until none is left to fail.
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    // A new name for each k, so that the last round cannot pass on a file written by an earlier
    // one.
    std::string out = dir.File("out_" + std::to_string(k));
    fault::Arm(k);
    const bool ok = WriteKept(p, SetOf({0}), out);
    bool fired = fault::Fired();
    fault::Disarm();
    if (!fired) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(ReadAll(out), expected);
      break;
    }
    // The fault can strike while loading, creating, writing or closing. Each must reach the
    // caller, or an incomplete work playlist would be taken for a good one.
    EXPECT_FALSE(ok);
  }
  EXPECT_FALSE(WriteKept(dir.File("missing.m3u"), {}, dir.File("x.m3u")));
  EXPECT_FALSE(FileExists(dir.File("x.m3u"))) << "nothing written from an unreadable playlist";
  EXPECT_FALSE(WriteKept(p, {}, dir.File("nofolder/x.m3u")));
}

// ---- the delete: occurrences and the restored position ----

TEST(PlaylistSnapshot, NthTakeGivesTheNthOccurrence) {
  TempDir dir;
  std::string p = dir.File("dup.m3u");
  WriteAll(p, "#EXTM3U\nd\n#EXTINF:1,x\ne\nd\nf\nd\n");
  PlaylistSnapshot s;
  ASSERT_TRUE(s.Load(p));
  struct Take {
    const char* path;
    int32_t index;
  };
  // The entries are d, e, d, f, d with indices 0 to 4. Each path has its own progress: the takes
  // of "missing" and "e" in between do not disturb "d", which gives 0, 2, 4 and then -1.
  const Take takes[] = {
      {"d", 0}, {"missing", -1}, {"d", 2}, {"e", 1}, {"e", -1}, {"d", 4}, {"d", -1}, {"f", 3},
  };
  for (const auto& t : takes) {
    SCOPED_TRACE(t.path);
    EXPECT_EQ(s.TakeEntry(t.path), t.index);
  }
  // Loaded again (each delete loads it once), every occurrence is there again.
  ASSERT_TRUE(s.Load(p));
  EXPECT_EQ(s.TakeEntry("d"), 0);
  // The progress goes along with the move: 0 was taken from the old snapshot, so the next "d" is
  // 2.
  PlaylistSnapshot moved = std::move(s);
  EXPECT_EQ(moved.TakeEntry("d"), 2) << "a moved snapshot keeps its index";
  EXPECT_EQ(moved.TakeEntry("f"), 3);
}

TEST(RestoredPosition, KeepsTheSameEntryCurrent) {
  struct Case {
    const char* name;
    int32_t saved;
    std::vector<int32_t> deleted;
    int32_t newLength;
    int32_t restored;
  };
  // The saved position drops by the number of deleted entries before it and is then held below the
  // new length. Position 5 with 1, 6 and 7 deleted gives 4; position 4 with 2, 3 and 4 deleted
  // gives 2, held to 1 in a list of 2. An emptied list gives 0, but a saved -1 stays -1.
  const Case cases[] = {
      {"NothingDeleted", 3, {}, 10, 3},
      {"DeletedAfter", 3, {4, 9}, 8, 3},
      {"DeletedBefore", 5, {0, 2}, 8, 3},
      {"BeforeAndAfter", 5, {1, 6, 7}, 7, 4},
      {"CurrentDeletedNextTakesItsPlace", 2, {2}, 4, 2},
      {"CurrentAndNextDeleted", 2, {1, 2, 3}, 2, 1},
      {"CurrentWasLast", 4, {4}, 4, 3},
      {"LastSeveralDeleted", 4, {2, 3, 4}, 2, 1},
      {"AllDeleted", 1, {0, 1, 2}, 0, 0},
      {"NoPositionStaysNoPosition", -1, {0}, 3, -1},
      {"NoPositionOnEmptyList", -1, {}, 0, -1},
      {"FirstEntry", 0, {0}, 3, 0},
      {"BeyondTheEndIsKeptWithin", 9, {}, 5, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RestoredPosition(c.saved, c.deleted, c.newLength), c.restored);
  }
}

// ---- writing the work playlist ----

TEST(PlaylistWriter, WritesHeaderAndCrLfLines) {
  TempDir dir;
  std::string out = dir.File("temp.m3u");
  std::string existing = dir.File("there.mp3");
  WriteAll(existing, "x");
  // One path names a file that exists and one a file that does not. Both must be written, since
  // the writer takes lines as text and does not look for the files.
  const std::string lines[] = {existing, dir.File("missing.mp3"), "C:\\Music\\a b.mp3"};
  PlaylistWriter w;
  WriteAll(out, "old contents");
  ASSERT_TRUE(w.Create(out));
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(w.WriteLine(line));
  }
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(ReadAll(out), "#EXTM3U\r\n" + existing + "\r\n" + dir.File("missing.mp3") +
                              "\r\nC:\\Music\\a b.mp3\r\n");
  // What is written reads back as the same entries.
  EXPECT_EQ(ReadEntries(out), (std::vector<Entry>{{existing, ""},
                                                  {dir.File("missing.mp3"), ""},
                                                  {"C:\\Music\\a b.mp3", ""}}));
}

TEST(PlaylistWriter, FailuresAreReported) {
  TempDir dir;
  PlaylistWriter w;
  EXPECT_FALSE(w.Create(dir.File("nofolder/temp.m3u")));
  EXPECT_FALSE(w.WriteLine("x")) << "not open";
  EXPECT_FALSE(w.WriteLine("C:\\a.mp3"));
  ASSERT_TRUE(w.Create(dir.File("temp.m3u")));
  // Armed while the file is open, so the first operation counted is the write. The error has to
  // show in WriteLine itself and not wait for Close.
  fault::Arm(1);
  EXPECT_FALSE(w.WriteLine("C:\\a.mp3"));
  fault::Disarm();
  fault::Arm(1);
  EXPECT_FALSE(w.Create(dir.File("temp2.m3u")));
  fault::Disarm();
  // The first operation opens the file and the second writes the header, so here Create fails with
  // the file already open.
  fault::Arm(2);  // the header
  EXPECT_FALSE(w.Create(dir.File("temp3.m3u")));
  fault::Disarm();
  // A Create that fails at the header must not leave the writer open, or lines could follow in a
  // file without one.
  EXPECT_FALSE(w.IsOpen());
}

TEST(PlaylistWriter, CreateNewNeverTakesAnExistingFile) {
  TempDir dir;
  const std::string there = dir.File("there.m3u");
  WriteAll(there, "another program's");
  PlaylistWriter out;
  EXPECT_FALSE(out.CreateNew(there));
  // Create would have emptied this file; CreateNew must refuse it and leave the contents as they
  // were.
  EXPECT_EQ(ReadAll(there), "another program's");
  const std::string fresh = dir.File("fresh.m3u");
  ASSERT_TRUE(out.CreateNew(fresh));
  EXPECT_TRUE(out.WriteLine("C:\\a.mp3"));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(ReadAll(fresh), "#EXTM3U\r\nC:\\a.mp3\r\n");
}

// ---- the player's playlist files ----

// The player writes both files of one request in either order, moments
// apart: winamp.m3u8 is taken unless it is older by more than 2 seconds
// (then it is another player's leftover).
TEST(PlayerPlaylistFile, TheUtf8FileUnlessItIsOlderByMoreThanTwoSeconds) {
  using Clock = std::filesystem::file_time_type::clock;
  // Read once, so that the ages of both files count from the same moment however long the cases
  // take.
  const auto now = Clock::now();
  struct Case {
    const char* name;
    std::optional<int> ansiAge, utf8Age;  // milliseconds before now; nullopt: no file
    bool utf8FolderInstead = false;       // "winamp.m3u8" is a folder
    bool chooseUtf8;
  };
  // The age difference decides. Ages of 5000 and 6500 put the UTF-8 file 1.5 seconds behind, and
  // it is still taken; 5000 and 8500 put it 3.5 seconds behind, and the ANSI file is taken.
  const Case cases[] = {
      {"Utf8Newer", 10000, 5000, false, true},
      {"SameTime", 10000, 10000, false, true},
      {"Utf8WrittenFirstASecondBefore", 5000, 6000, false, true},
      // (Some file systems keep whole seconds: the cases keep clear of 2 s.)
      {"Utf8OlderByUnderTwoSeconds", 5000, 6500, false, true},
      {"Utf8OlderByOverTwoSeconds", 5000, 8500, false, false},
      {"Utf8OlderByMinutes", 5000, 300000, false, false},
      {"OnlyUtf8", std::nullopt, 10000, false, true},
      {"OnlyAnsi", 10000, std::nullopt, false, false},
      {"Neither", std::nullopt, std::nullopt, false, false},
      {"Utf8IsAFolder", 10, std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, since a file left by an earlier one would spoil the cases where
    // a file is absent.
    TempDir dir;
    const std::string folder = dir.File("");
    const std::filesystem::path base = dir.Path();
    if (c.ansiAge) {
      WriteAll(folder + "winamp.m3u", "#EXTM3U\r\n");
      // Set after the writing, which itself gives the file the current time.
      std::filesystem::last_write_time(base / "winamp.m3u", now - std::chrono::milliseconds(*c.ansiAge));
    }
    if (c.utf8Age) {
      WriteAll(folder + "winamp.m3u8", "#EXTM3U\r\n");
      std::filesystem::last_write_time(base / "winamp.m3u8", now - std::chrono::milliseconds(*c.utf8Age));
    }
    // The folder is newer than the ANSI file, so by time alone it would win. It must be passed
    // over because it is no file.
    if (c.utf8FolderInstead) std::filesystem::create_directory(base / "winamp.m3u8");
    const PlayerPlaylist chosen = PlayerPlaylistFile(folder);
    // With neither file there, the ANSI path is still given, and it is loading it that fails.
    EXPECT_EQ(chosen.path, folder + (c.chooseUtf8 ? "winamp.m3u8" : "winamp.m3u"));
    EXPECT_EQ(chosen.utf8, c.chooseUtf8);
    EXPECT_EQ(chosen.TextForm(), c.chooseUtf8 ? PlaylistText::Utf8 : PlaylistText::Ansi);
  }
}

TEST(PlaylistReader, GivesUtf8FromEitherFile) {
  // Latin-1, Cyrillic and Japanese names; the ANSI file holds what code page
  // 1252 can (the player writes '?' for the rest).
  const std::string latin = "C:\\M\xC3\xBCsik\\Caf\xC3\xA9.mp3";
  const std::string cyrillic = "C:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0.mp3";
  const std::string japanese = "C:\\\xE9\x9F\xB3\xE6\xA5\xBD.mp3";
  const std::string utf8Body = "#EXTINF:5,Caf\xC3\xA9\r\n" + latin + "\r\n" + cyrillic + "\r\n" + japanese + "\r\n";
  // The player's '?' stands for a character, not a byte: the six Cyrillic letters take twelve
  // bytes in UTF-8 and become six marks.
  const std::string ansiBody = "#EXTINF:5,Caf\xE9\r\nC:\\M\xFCsik\\Caf\xE9.mp3\r\nC:\\??????.mp3\r\n";
  struct Case {
    const char* name;
    std::string data;
    PlaylistText text;
    std::vector<Entry> entries;
  };
  const std::vector<Entry> all = {{latin, "#EXTINF:5,Caf\xC3\xA9"}, {cyrillic, ""}, {japanese, ""}};
  const Case cases[] = {
      {"Utf8WithBom", "\xEF\xBB\xBF#EXTM3U\r\n" + utf8Body, PlaylistText::Utf8, all},
      {"Utf8WithoutBom", "#EXTM3U\r\n" + utf8Body, PlaylistText::Utf8, all},
      // Without a header the first line is still dropped, mark and all.
      {"Utf8BomBeforeAPath", "\xEF\xBB\xBF" + latin + "\n" + japanese + "\n", PlaylistText::Utf8,
       {{japanese, ""}}},
      // A mark further on is text of the line.
      {"Utf8MarkNotAtTheStart", "#EXTM3U\n\xEF\xBB\xBFx\n", PlaylistText::Utf8, {{"\xEF\xBB\xBFx", ""}}},
      {"Ansi", "#EXTM3U\r\n" + ansiBody, PlaylistText::Ansi,
       {{latin, "#EXTINF:5,Caf\xC3\xA9"}, {"C:\\??????.mp3", ""}}},
      {"AsWrittenKeepsTheBytes", "#EXTM3U\r\n" + ansiBody, PlaylistText::AsWritten,
       {{"C:\\M\xFCsik\\Caf\xE9.mp3", "#EXTINF:5,Caf\xE9"}, {"C:\\??????.mp3", ""}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ANSI cases use this name too: the text form passed in decides how the bytes are read,
    // not the file's extension.
    const std::string p = dir.File("list.m3u8");
    WriteAll(p, c.data);
    PlaylistSnapshot s;
    ASSERT_TRUE(s.Load(p, c.text));
    std::vector<Entry> got;
    for (const auto& e : s.Entries()) got.push_back({e.path, e.info});
    EXPECT_EQ(got, c.entries);
    // The same lines through a bound reader, as the plugin reads them.
    PlaylistReader r;
    r.Bind(p, c.text);
    EXPECT_EQ(r.TextForm(), c.text);
    if (!c.entries.empty()) {
      // The path sought is in the form the reader gives: UTF-8 for both the Utf8 and the Ansi
      // form, the raw bytes for AsWritten. The last entry has the index count minus one.
      EXPECT_EQ(FindEntry(r, c.entries.back().path), static_cast<int32_t>(c.entries.size()) - 1);
    }
  }
}

TEST(PlaylistReader, Utf8LinesHoldUpTo1023Units) {
  const std::string e2 = "\xC3\xA9";              // U+00E9, one unit
  const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600, two units
  auto times = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    std::string line;
    std::string kept;
  };
  // The limit counts UTF-16 units, not bytes, so 1023 two-byte characters fit. A pair is kept
  // whole or dropped: after 1022 letters one unit is left, too little for the smile. Of 600 smiles
  // 511 stay, since they use 1022 units and one more would need 1024.
  const Case cases[] = {
      {"AsciiAtTheLimit", Repeat('a', 1023), Repeat('a', 1023)},
      {"AsciiOverTheLimit", Repeat('a', 1100), Repeat('a', 1023)},
      {"TwoByteCharacters", times(e2, 1100), times(e2, 1023)},
      {"PairsAreNotSplit", Repeat('a', 1022) + smile, Repeat('a', 1022)},
      {"PairsCountTwice", times(smile, 600), times(smile, 511)},
      {"LongestUtf8Line", times(smile, 1100), times(smile, 511)},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = dir.File("long.m3u8");
    WriteAll(p, "\xEF\xBB\xBF#EXTM3U\r\n" + c.line + "\r\nC:\\next.mp3\r\n");
    PlaylistSnapshot s;
    ASSERT_TRUE(s.Load(p, PlaylistText::Utf8));
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Entry(0).path, c.kept);
    // The rest of the cut line must be skipped up to its line feed, or it would show up here as an
    // entry.
    EXPECT_EQ(s.Entry(1).path, "C:\\next.mp3");
  }
}

// ---- a long playlist ----

TEST(PlaylistSnapshot, HundredThousandEntries) {
  constexpr int32_t n = 100000;
  TempDir dir;
  std::string p = dir.File("big.m3u");
  std::string data = "#EXTM3U\r\n";
  // The remainder makes each path occur twice, 50000 entries apart.
  auto pathOf = [](int32_t i) { return "C:\\Music\\" + std::to_string(i % 50000) + ".mp3"; };
  for (int32_t i = 0; i < n; ++i) {
    if (i % 2 == 0) data += "#EXTINF:" + std::to_string(i) + ",Title " + std::to_string(i) + "\r\n";
    data += pathOf(i) + "\r\n";
  }
  WriteAll(p, data);

  PlaylistSnapshot s;
  ASSERT_TRUE(s.Load(p));
  ASSERT_EQ(s.Count(), n);
  EXPECT_EQ(s.Entry(n - 1).path, pathOf(n - 1));
  EXPECT_EQ(s.Entry(n - 2).info, "#EXTINF:99998,Title 99998");

  PlaylistReader r;
  r.Bind(p);
  // The path is also at 99999; the lower index must come back.
  EXPECT_EQ(FindEntry(r, pathOf(49999)), 49999);
  EXPECT_EQ(FindEntry(r, "C:\\Music\\none.mp3"), -1);

  // Delete every entry of the second half by path: each path occurs twice,
  // so each call takes the next occurrence, the first half's copy first.
  TDynamicArrayI set;
  // For i from 50000 to 99999 this takes indices 0 to 49999, the earlier copies. The same loop
  // again takes 50000 to 99999, after which no occurrence is left.
  for (int32_t i = n / 2; i < n; ++i) set.Add(s.TakeEntry(pathOf(i)));
  for (int32_t i = n / 2; i < n; ++i) set.Add(s.TakeEntry(pathOf(i)));
  EXPECT_EQ(s.TakeEntry(pathOf(0)), -1);
  std::vector<int32_t> deleted = SortedIndices(set, s.Count());
  ASSERT_EQ(static_cast<int32_t>(deleted.size()), n);
  EXPECT_TRUE(KeptLines(s, deleted).empty());
  std::string out = dir.File("temp.m3u");
  // WriteKept loads the playlist into a snapshot of its own, so the takes already made from this
  // one do not matter.
  ASSERT_TRUE(WriteKept(p, set, out));
  EXPECT_EQ(ReadAll(out), "#EXTM3U\r\n");
  EXPECT_EQ(RestoredPosition(70000, deleted, 0), 0);

  // Delete every tenth entry.
  TDynamicArrayI tenth;
  for (int32_t i = 0; i < n; i += 10) tenth.Add(i);
  ASSERT_TRUE(WriteKept(p, tenth, out));
  PlaylistSnapshot kept;
  ASSERT_TRUE(kept.Load(out));
  EXPECT_EQ(kept.Count(), n - n / 10);
  // Entry 0 was deleted, so the old entry 1 is now first. The last index, 99999, is not a multiple
  // of ten and stays.
  EXPECT_EQ(kept.Entry(0).path, pathOf(1));
  EXPECT_EQ(kept.Entry(kept.Count() - 1).path, pathOf(n - 1));
  // A few deleted: the other lines exactly as the file was made.
  TDynamicArrayI few = SetOf({0, 77, 50000, n - 1});
  Lines expected;
  for (int32_t i = 0; i < n; ++i) {
    // Entries 0 and 50000 have an info line, 77 and 99999 have none. Skipping before both
    // additions drops the info line with its path.
    if (i == 0 || i == 77 || i == 50000 || i == n - 1) continue;
    if (i % 2 == 0) expected.push_back("#EXTINF:" + std::to_string(i) + ",Title " + std::to_string(i));
    expected.push_back(pathOf(i));
  }
  // All occurrences were taken from this snapshot above, yet its lines are complete: taking an
  // entry does not remove it.
  EXPECT_EQ(KeptLines(s, SortedIndices(few, n)), expected);
  std::vector<int32_t> tenthSorted = SortedIndices(tenth, n);
  // Six deleted entries, 0 to 50, lie before 55, which gives 49. Before 50 there are five, which
  // gives 45; as 50 itself is gone, that is now the place of the old entry 51.
  EXPECT_EQ(RestoredPosition(55, tenthSorted, n - n / 10), 49);
  EXPECT_EQ(RestoredPosition(50, tenthSorted, n - n / 10), 45);
}

}  // namespace
}  // namespace lirobox
