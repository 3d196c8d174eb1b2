// Copying an entry's file out of the panel (copy_out.h) and the real file
// behind an entry: the copy itself (bytes, time, flags, stops, progress) and
// the operation's answers and boxes through the plugin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "plugin/copy_out.h"
#include "tests/plugin/panel_fixture.h"

namespace lirobox {
namespace {

using namespace testing;

// Checks copying a playlist entry's file to disk on two levels. The first tests call CopyFileOut
// directly and look at the bytes, the write time, the result for each flag and the reported
// percentages; the later ones go through FsGetFile, where FsStatusInfo START and END bracket an
// operation and hold its message boxes back until the end. The rule shared by both levels is that
// a copy which fails or is stopped leaves no target behind and the source unchanged. The last
// tests cover FsGetLocalName, which resolves listed entries only, also while another thread lists.
std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  // Adding i / 7 makes the pattern repeat every 896 bytes instead of every 256. As 1 MiB is not a
  // multiple of 896, neighbouring 1 MiB steps differ, and a step written twice or out of order
  // shows up in the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

std::string Read(const std::string& path) {
  std::string s;
  // A file that cannot be read fails the test here instead of passing as an empty string.
  EXPECT_TRUE(ReadWholeFile(path, s));
  return s;
}

// Every report, and the largest step between two.
struct Reports {
  std::vector<int32_t> percents;
  int32_t stopAt = -1;  // answer "stop" once this percentage is reached
  // Returning true asks the copy to stop. The percentage is stored before the decision, so the
  // last element is the report that was answered with a stop. The lambda keeps a pointer to this
  // object, which must outlive the copy, and a Reports used for two copies collects the reports of
  // both.
  CopyProgress Callback() {
    return [this](int32_t percent) {
      percents.push_back(percent);
      return stopAt >= 0 && percent >= stopAt;
    };
  }
};

class CopyOut : public PanelTest {
 protected:
  // Lists a.mp3 (holding "a") between gone1.mp3 and gone2.mp3, which are
  // missing; the path of a.mp3.
  std::string ListBetweenTwoMissing() {
    const std::string a = dir.File("a.mp3");
    EXPECT_TRUE(WriteWholeFile(a, "a"));
    // The existing file sits in the middle so that a successful copy falls between two misses and
    // must not reset the list of missing names.
    Entries() = {dir.File("gone1.mp3"), a, dir.File("gone2.mp3")};
    List();
    return a;
  }
};

TEST_F(CopyOut, CopiesBytesAndTimeWithProgress) {
  const std::string source = dir.File("song.mp3");
  // The odd 123 bytes force a short sixth step and keep the percentages just below round numbers:
  // 1 MiB of 5243003 bytes is 19.99 %, which is reported as 19 because fractions are cut off.
  const std::string data = Bytes(5 * 1024 * 1024 + 123);
  ASSERT_TRUE(WriteWholeFile(source, data));
  // 2017-07-14 02:40 UTC in the stamp's own form: FILETIME counts from 1601.
#ifdef _WIN32
  const int64_t time = (int64_t{1500000000} + int64_t{11644473600}) * kStampTicksPerSecond;
#else
  const int64_t time = int64_t{1500000000} * kStampTicksPerSecond;
#endif
  // The source gets a time far in the past, so a copy that merely kept its own creation time would
  // not match.
  ASSERT_TRUE(SetWriteTime(source, time));
  Reports reports;
  EXPECT_EQ(CopyFileOut(source, dir.File("copy.mp3"), 0, reports.Callback()), FS_FILE_OK);
  EXPECT_EQ(Read(dir.File("copy.mp3")), data);
  FileStamp stamp;
  ASSERT_TRUE(FileStampOf(dir.File("copy.mp3"), stamp));
  EXPECT_EQ(stamp.write_time, time);
  // 0 %, after each of the 5 full steps, and 100 %.
  EXPECT_EQ(reports.percents, (std::vector<int32_t>{0, 19, 39, 59, 79, 99, 100}));
  EXPECT_TRUE(std::is_sorted(reports.percents.begin(), reports.percents.end()));
}

TEST_F(CopyOut, EmptyFileReportsDone) {
  const std::string source = dir.File("empty.mp3");
  ASSERT_TRUE(WriteWholeFile(source, ""));
  Reports reports;
  EXPECT_EQ(CopyFileOut(source, dir.File("copy.mp3"), 0, reports.Callback()), FS_FILE_OK);
  EXPECT_TRUE(FileExists(dir.File("copy.mp3")));
  // A size of zero leaves nothing to compute a percentage from, yet both the first and the final
  // report must arrive.
  EXPECT_EQ(reports.percents, (std::vector<int32_t>{0, 100}));
}

TEST_F(CopyOut, ExistingTargetNeedsOverwrite) {
  const std::string source = dir.File("song.mp3");
  const std::string target = dir.File("there.mp3");
  ASSERT_TRUE(WriteWholeFile(source, "new bytes"));
  ASSERT_TRUE(WriteWholeFile(target, "old"));
  Reports reports;
  EXPECT_EQ(CopyFileOut(source, target, 0, reports.Callback()), FS_FILE_EXISTS);
  EXPECT_EQ(Read(target), "old");
  // The refusal comes before the first report, so no progress is shown for a copy that never
  // starts.
  EXPECT_TRUE(reports.percents.empty());
  EXPECT_EQ(CopyFileOut(source, target, FS_COPYFLAGS_OVERWRITE, reports.Callback()), FS_FILE_OK);
  EXPECT_EQ(Read(target), "new bytes");
}

TEST_F(CopyOut, OverwritingTheSourceItselfIsRefused) {
  const std::string source = dir.File("song.mp3");
  ASSERT_TRUE(WriteWholeFile(source, "the song"));
  // Opening the target for writing would empty the song before it was read, so even the overwrite
  // flag must not allow this. The null callback shows that progress reporting is optional.
  EXPECT_EQ(CopyFileOut(source, source, FS_COPYFLAGS_OVERWRITE, nullptr), FS_FILE_NOTSUPPORTED);
  EXPECT_EQ(Read(source), "the song");
}

TEST_F(CopyOut, MissingSourceIsNotFound) {
  EXPECT_EQ(CopyFileOut(dir.File("gone.mp3"), dir.File("copy.mp3"), 0, nullptr), FS_FILE_NOTFOUND);
  // A missing source must be noticed without leaving an empty target behind.
  EXPECT_FALSE(FileExists(dir.File("copy.mp3")));
}

TEST_F(CopyOut, ResumeAndMoveAreNotSupported) {
  const std::string source = dir.File("song.mp3");
  ASSERT_TRUE(WriteWholeFile(source, "the song"));
  ASSERT_TRUE(WriteWholeFile(dir.File("half.mp3"), "the"));
  EXPECT_EQ(CopyFileOut(source, dir.File("half.mp3"), FS_COPYFLAGS_RESUME, nullptr), FS_FILE_NOTSUPPORTED);
  // The partial file must stay exactly as it was: a refused resume neither extends nor deletes it.
  EXPECT_EQ(Read(dir.File("half.mp3")), "the");
  EXPECT_EQ(CopyFileOut(source, dir.File("moved.mp3"), FS_COPYFLAGS_MOVE, nullptr), FS_FILE_NOTSUPPORTED);
  EXPECT_FALSE(FileExists(dir.File("moved.mp3")));
  EXPECT_EQ(Read(source), "the song");
}

TEST_F(CopyOut, StopLeavesNoTarget) {
  const std::string source = dir.File("song.mp3");
  ASSERT_TRUE(WriteWholeFile(source, Bytes(4 * 1024 * 1024)));
  // With 4 MiB the reports are 0, 25, 50, 75 and 100, so these values stop before any data,
  // midway, and after the last byte. Even the stop at 100 counts as an abort and removes the
  // finished copy.
  for (int32_t stopAt : {0, 50, 100}) {
    Reports reports;
    reports.stopAt = stopAt;
    EXPECT_EQ(CopyFileOut(source, dir.File("copy.mp3"), 0, reports.Callback()), FS_FILE_USERABORT)
        << stopAt;
    EXPECT_FALSE(FileExists(dir.File("copy.mp3"))) << stopAt;
    ASSERT_FALSE(reports.percents.empty());
    EXPECT_GE(reports.percents.back(), stopAt);
  }
  // A stop over an existing target removes the partial copy too.
  Reports reports;
  reports.stopAt = 50;
  ASSERT_TRUE(WriteWholeFile(dir.File("copy.mp3"), "old"));
  EXPECT_EQ(CopyFileOut(source, dir.File("copy.mp3"), FS_COPYFLAGS_OVERWRITE, reports.Callback()),
            FS_FILE_USERABORT);
  // The old content is not restored: once overwriting has begun, a stop costs the user the
  // previous target.
  EXPECT_FALSE(FileExists(dir.File("copy.mp3")));
  EXPECT_EQ(Read(source).size(), 4u * 1024 * 1024);
}

TEST_F(CopyOut, FailedWriteLeavesNoTarget) {
  const std::string source = dir.File("song.mp3");
  ASSERT_TRUE(WriteWholeFile(source, Bytes(3 * 1024 * 1024)));
  // Fail each file operation in turn: any answer but OK leaves no copy.
  for (int k = 1; k < 40; ++k) {
    // Makes the k-th file operation fail. The loop raises k until the copy finishes before the
    // fault is reached, which means that each of its operations has failed once.
    fault::Arm(k);
    const int32_t r = CopyFileOut(source, dir.File("copy.mp3"), 0, nullptr);
    const bool fired = fault::Fired();
    // Disarmed before the checks, since FileExists and DeleteFileAt are file operations too and
    // might otherwise meet the pending fault.
    fault::Disarm();
    if (!fired) {
      EXPECT_EQ(r, FS_FILE_OK);
      break;
    }
    // A fired fault may still end in FS_FILE_OK, so the target is required to be gone only when
    // the copy reports a failure.
    if (r != FS_FILE_OK) {
      EXPECT_FALSE(FileExists(dir.File("copy.mp3"))) << k;
    }
    // The next round copies with flags 0 and would get FS_FILE_EXISTS if a copy from this round
    // were still there.
    DeleteFileAt(dir.File("copy.mp3"));
  }
}


// ---- Through the plugin ----

TEST_F(CopyOut, GetFileCopiesEntriesOfAnOperation) {
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  // One byte over 2 MiB gives the percentages checked at the end: after the first step 1048576 of
  // 2097153 bytes is 49, after the second 99, and the last byte brings 100.
  ASSERT_TRUE(WriteWholeFile(a, Bytes(2 * 1024 * 1024 + 1)));
  ASSERT_TRUE(WriteWholeFile(b, "b"));
  Entries() = {a, b};
  List();
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_GET_MULTI);
  // The remote name is the entry's full path behind a backslash.
  EXPECT_EQ(plugin->FsGetFile("\\" + a, dir.File("a copy.mp3"), 0), FS_FILE_OK);
  EXPECT_EQ(plugin->FsGetFile("\\" + b, dir.File("b copy.mp3"), 0), FS_FILE_OK);
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_GET_MULTI);
  EXPECT_EQ(Read(dir.File("a copy.mp3")), Read(a));
  EXPECT_EQ(Read(dir.File("b copy.mp3")), "b");
  EXPECT_TRUE(platform.boxes.empty());
  // Reports carry the plugin's number, the source and the target.
  std::vector<int32_t> percents;
  for (const auto& r : platform.progress) {
    // The copy of b writes to the same progress log, so its reports are skipped.
    if (r.source != a) continue;
    EXPECT_EQ(r.plugin, 7);
    EXPECT_EQ(r.target, dir.File("a copy.mp3"));
    percents.push_back(r.percent);
  }
  EXPECT_EQ(percents, (std::vector<int32_t>{0, 49, 99, 100}));
}

TEST_F(CopyOut, MissingFilesAreNamedInOneBoxAtTheEnd) {
  const std::string a = ListBetweenTwoMissing();
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_GET_MULTI);
  EXPECT_EQ(plugin->FsGetFile("\\" + dir.File("gone1.mp3"), dir.File("1.mp3"), 0), FS_FILE_NOTFOUND);
  EXPECT_EQ(plugin->FsGetFile("\\" + a, dir.File("2.mp3"), 0), FS_FILE_OK);
  EXPECT_EQ(plugin->FsGetFile("\\" + dir.File("gone2.mp3"), dir.File("3.mp3"), 0), FS_FILE_NOTFOUND);
  EXPECT_TRUE(platform.boxes.empty());  // not before the end
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_GET_MULTI);
  // One box lists both names in the order they were asked for, one per line, under a shared
  // heading.
  EXPECT_EQ(platform.boxes,
            (std::vector<std::string>{std::string("Lirobox|") + kCopyOutMissing + "\n" +
                                      dir.File("gone1.mp3") + "\n" + dir.File("gone2.mp3")}));
  EXPECT_FALSE(FileExists(dir.File("1.mp3")));
  EXPECT_FALSE(FileExists(dir.File("3.mp3")));
}

TEST_F(CopyOut, ABackgroundCopyIsAnOperationOfItsOwn) {
  // The file manager runs a copy in the background while another copy's
  // operation is open on its main thread: each names only its own misses.
  const std::string a = ListBetweenTwoMissing();
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_GET_MULTI);
  EXPECT_EQ(plugin->FsGetFile("\\" + dir.File("gone1.mp3"), dir.File("1.mp3"), 0), FS_FILE_NOTFOUND);
  std::thread background([&] {
    // This START must not reset the misses already gathered on the main thread, and the END below
    // must not close the operation there.
    plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_GET_MULTI);
    EXPECT_EQ(plugin->FsGetFile("\\" + dir.File("gone2.mp3"), dir.File("2.mp3"), 0), FS_FILE_NOTFOUND);
    EXPECT_EQ(plugin->FsGetFile("\\" + a, dir.File("3.mp3"), FS_COPYFLAGS_MOVE), FS_FILE_NOTSUPPORTED);
    plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_GET_MULTI);
  });
  // Joining before the main thread goes on fixes the order of the boxes, so the exact comparison
  // below is dependable.
  background.join();
  EXPECT_EQ(plugin->FsGetFile("\\" + a, dir.File("4.mp3"), 0), FS_FILE_OK);
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_GET_MULTI);
  const std::string missing = std::string("Lirobox|") + kCopyOutMissing + "\n";
  // The background's boxes come first because its operation ends first. Its refusal box precedes
  // the one for missing files, although the miss happened earlier.
  EXPECT_EQ(platform.boxes, (std::vector<std::string>{
                                std::string("Lirobox|") + kMoveOutRefused, missing + dir.File("gone2.mp3"),
                                missing + dir.File("gone1.mp3")}));
  EXPECT_EQ(Read(dir.File("4.mp3")), "a");
}

TEST_F(CopyOut, MoveIsRefusedWithOneBoxAndKeepsTheSong) {
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  ASSERT_TRUE(WriteWholeFile(a, "a"));
  ASSERT_TRUE(WriteWholeFile(b, "b"));
  Entries() = {a, b};
  List();
  const auto journal = PlayerJournal();
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_GET_MULTI);
  EXPECT_EQ(plugin->FsGetFile("\\" + a, dir.File("a2.mp3"), FS_COPYFLAGS_MOVE), FS_FILE_NOTSUPPORTED);
  // The overwrite flag does not soften the refusal, and the second refused move of the operation
  // adds no second box.
  EXPECT_EQ(plugin->FsGetFile("\\" + b, dir.File("b2.mp3"), FS_COPYFLAGS_MOVE | FS_COPYFLAGS_OVERWRITE),
            FS_FILE_NOTSUPPORTED);
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_GET_MULTI);
  EXPECT_EQ(platform.boxes, (std::vector<std::string>{
                                "Lirobox|Moving out of the playlist is not supported: copy (F5) instead"}));
  EXPECT_EQ(Read(a), "a");
  EXPECT_EQ(Read(b), "b");
  EXPECT_FALSE(FileExists(dir.File("a2.mp3")));
  // The playlist must be unchanged as well: a refused move may not drop the entry.
  EXPECT_EQ(Entries(), (std::vector<std::string>{a, b}));
  // A single move outside an operation has its box at once.
  platform.boxes.clear();
  EXPECT_EQ(plugin->FsGetFile("\\" + a, dir.File("a2.mp3"), FS_COPYFLAGS_MOVE), FS_FILE_NOTSUPPORTED);
  EXPECT_EQ(platform.boxes.size(), 1u);
}

TEST_F(CopyOut, StopThroughTheHostLeavesNoTarget) {
  const std::string a = dir.File("a.mp3");
  ASSERT_TRUE(WriteWholeFile(a, Bytes(4 * 1024 * 1024)));
  Entries() = {a};
  List();
  platform.progress.clear();
  platform.cancelAtReport = 3;  // 0 %, 25 %, then stop at 50 %
  plugin->FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_GET_SINGLE);
  EXPECT_EQ(plugin->FsGetFile("\\" + a, dir.File("copy.mp3"), 0), FS_FILE_USERABORT);
  plugin->FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_GET_SINGLE);
  // No report may follow the one that was cancelled, so the log ends at exactly three.
  ASSERT_EQ(platform.progress.size(), 3u);
  EXPECT_EQ(platform.progress.back().percent, 50);
  EXPECT_FALSE(FileExists(dir.File("copy.mp3")));
  // A stop is the user's own choice and needs no message, unlike a missing file or a refused move.
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(CopyOut, LocalNameOnlyForListedEntries) {
  // These files are never created, so the answers below come from the listing and not from a look
  // at the disk.
  Entries() = {"C:\\music\\a.mp3", "D:\\Caf\xC3\xA9.mp3"};
  EXPECT_EQ(plugin->FsGetLocalName("\\C:\\music\\a.mp3"), std::nullopt);  // nothing listed yet
  List();
  EXPECT_EQ(plugin->FsGetLocalName("\\C:\\music\\a.mp3"), std::optional<std::string>("C:\\music\\a.mp3"));
  EXPECT_EQ(plugin->FsGetLocalName("\\D:\\Caf\xC3\xA9.mp3"),
            std::optional<std::string>("D:\\Caf\xC3\xA9.mp3"));
  // The root, an empty name and a path that is not in the listing all give no local name, so the
  // caller never receives a path that was not an entry.
  EXPECT_EQ(plugin->FsGetLocalName("\\"), std::nullopt);
  EXPECT_EQ(plugin->FsGetLocalName(""), std::nullopt);
  EXPECT_EQ(plugin->FsGetLocalName("\\C:\\music\\other.mp3"), std::nullopt);
}

// The file manager asks for local names from its background threads while
// the panel lists again.
TEST_F(CopyOut, LocalNameWhileListing) {
  std::vector<std::string> entries;
  for (int i = 0; i < 2000; ++i) entries.push_back("C:\\m\\" + std::to_string(i) + ".mp3");
  // The asking thread uses the local vector, so the test itself does not touch Entries() from two
  // threads and the only concurrent access is inside the plugin.
  Entries() = entries;
  List();
  std::atomic<bool> stop{false};
  std::atomic<int> found{0};
  std::thread asker([&] {
    while (!stop) {
      // Steps of 97 give 21 lookups spread over the whole list in each pass, which keeps passes
      // short and lets many of them overlap the listings.
      for (int i = 0; i < 2000; i += 97) {
        if (plugin->FsGetLocalName("\\" + entries[static_cast<std::size_t>(i)])) ++found;
      }
    }
  });
  for (int i = 0; i < 20; ++i) EXPECT_EQ(List().size(), 2000u);
  // Must be set before join, as the asking thread loops until it sees the flag.
  stop = true;
  asker.join();
  EXPECT_EQ(plugin->FsGetLocalName("\\" + entries[5]), std::optional<std::string>(entries[5]));
}

}  // namespace
}  // namespace lirobox
