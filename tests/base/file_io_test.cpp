/*
 * Drives File and the free file functions on real files in temporary folders, and checks both what
 * the calls return and what is left on disk. The tests with fault:: also use its process-wide
 * counters: Arm(k) starts them afresh and makes the k-th counted operation fail, Arm(0) only
 * counts, and Count, Opens and Fired tell what happened. Disarm clears all this, so the results
 * must be read before it, and each test that arms the seam disarms it on its way out.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

TEST(FileLayer, ReadsWritesSeeksAndTruncates) {
  TempDir dir;
  std::string p = dir.File("a.bin");
  WriteAll(p, std::string("0123456789", 10));
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::ReadWrite));
  EXPECT_EQ(f.Size(), 10);
  char buf[4];
  ASSERT_TRUE(f.Seek(6));
  EXPECT_EQ(f.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.Read(buf, 4), 0) << "at the end a read gives 0 bytes";
  // Traced: writing "ab" at 2 gives 01ab456789 and leaves the position at 4; the seek moves it to
  // 5, and Truncate cuts at the position, which leaves 01ab4.
  ASSERT_TRUE(f.Seek(2));
  ASSERT_TRUE(f.Write("ab", 2));
  ASSERT_TRUE(f.Seek(5));
  ASSERT_TRUE(f.Truncate());
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadAll(p), "01ab4");
}

TEST(FileLayer, ShortReadReportsWhatWasRead) {
  TempDir dir;
  std::string p = dir.File("short");
  WriteAll(p, "abc");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::Read));
  char buf[10];
  EXPECT_EQ(f.Read(buf, 10), 3);
  // The short read left the position at the end, so the seek goes back first. Read reports 3 of 10
  // bytes as a result, while ReadExact treats 3 of 4 as a failure.
  ASSERT_TRUE(f.Seek(0));
  EXPECT_FALSE(f.ReadExact(buf, 4));
}

TEST(FileLayer, MissingFilesAndFoldersDoNotOpen) {
  TempDir dir;
  File f;
  EXPECT_FALSE(f.Open(dir.File("missing"), OpenMode::Read));
  // ReadWrite must not create the file, which the FileExists check after it confirms.
  EXPECT_FALSE(f.Open(dir.File("missing"), OpenMode::ReadWrite));
  EXPECT_FALSE(FileExists(dir.File("missing")));
  EXPECT_FALSE(FileExists(dir.Path().string())) << "a folder is not a file";
  // On POSIX systems a plain open for reading succeeds on a folder, so Read is the mode where the
  // refusal does not come by itself. The same File is used throughout: a failed Open has to leave
  // it closed and fit for the next try.
  for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Create}) {
    EXPECT_FALSE(f.Open(dir.Path().string(), mode)) << "a folder, mode " << static_cast<int>(mode);
    EXPECT_FALSE(f.IsOpen());
  }
}

TEST(FileLayer, CreateEmptiesAnExistingFile) {
  TempDir dir;
  std::string p = dir.File("c");
  WriteAll(p, "old content");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::Create));
  // Shorter than the old text on purpose: if Create did not empty the file, it would now hold "new
  // content".
  ASSERT_TRUE(f.Write("new", 3));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadAll(p), "new");
}

TEST(FileLayer, RenameNeverReplacesButAtomicReplaceDoes) {
  TempDir dir;
  std::string a = dir.File("a"), b = dir.File("b");
  WriteAll(a, "A");
  WriteAll(b, "B");
  // POSIX rename replaces an existing target without a word, so this refusal takes more than the
  // plain system call there.
  EXPECT_FALSE(RenameFile(a, b));
  EXPECT_EQ(ReadAll(b), "B");
  EXPECT_TRUE(AtomicReplace(a, b));
  EXPECT_EQ(ReadAll(b), "A");
  EXPECT_FALSE(FileExists(a));
  // The replace used up the name a, so nothing stands in the way of renaming back.
  EXPECT_TRUE(RenameFile(b, a));
  EXPECT_TRUE(DeleteFileAt(a));
  EXPECT_FALSE(FileExists(a));
  // Deleting what is already gone is reported as a failure, not passed over.
  EXPECT_FALSE(DeleteFileAt(a));
}

// Paths are UTF-8 on every system: names outside the ANSI code page (Windows
// runs these tests under code page 1252) are created, read, renamed,
// replaced and deleted under their own names.
TEST(FileLayer, UnicodeNamesWorkInEveryOperation) {
#ifdef _WIN32
  // A different code page is reported as a failure, but the cases below still run.
  EXPECT_EQ(GetACP(), 1252u) << "the case is meant for a code page without these characters";
#endif
  struct Case {
    const char* name;
    std::string first, second;  // UTF-8 file names
  };
  // The Latin1 names do fit code page 1252, but they still show a mix-up: their UTF-8 bytes read
  // in that page spell other characters, as C3 A9 would become two characters instead of one.
  const Case cases[] = {
      {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C.mp3",
       "\xE6\x9D\xB1\xE4\xBA\xAC.m3u"},
      {"Cyrillic", "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3",
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.m3u"},
      {"Latin1", "Caf\xC3\xA9 M\xC3\xBCsic.mp3", "\xC3\x85ngstr\xC3\xB6m \xC3\xBF.m3u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string first = dir.File(c.first), second = dir.File(c.second);
    // The names as the system lists them, in UTF-8.
    auto listed = [&dir] {
      // The folder is listed without the functions under test. If they garbled a name the same way
      // each time, they would still find their own file; only the listing shows the wrong name.
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        const std::u8string name = e.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
      }
      // A directory iterator promises no order, so the names are sorted before they are compared.
      std::sort(names.begin(), names.end());
      return names;
    };

    ASSERT_TRUE(WriteWholeFile(first, "one"));
    // Comparing the whole list also shows that no other file was left in the folder.
    EXPECT_EQ(listed(), std::vector<std::string>{c.first});
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(ReadAll(first), "one");
    File f;
    ASSERT_TRUE(f.Open(first, OpenMode::ReadWrite));
    EXPECT_EQ(f.Size(), 3);
    ASSERT_TRUE(f.Seek(3));
    ASSERT_TRUE(f.Write("!", 1));
    ASSERT_TRUE(f.Close());

    EXPECT_TRUE(RenameFile(first, second));
    EXPECT_EQ(listed(), std::vector<std::string>{c.second});
    EXPECT_FALSE(FileExists(first));
    EXPECT_EQ(ReadAll(second), "one!");

    // With first written again both names exist, the situation that tells RenameFile (refuses)
    // from AtomicReplace (takes the target over).
    ASSERT_TRUE(WriteWholeFile(first, "two"));
    EXPECT_FALSE(RenameFile(first, second)) << "a rename never replaces";
    EXPECT_TRUE(AtomicReplace(first, second));
    EXPECT_EQ(listed(), std::vector<std::string>{c.second});
    EXPECT_EQ(ReadAll(second), "two");

    EXPECT_TRUE(ClearAttributes(second));
    EXPECT_TRUE(DeleteFileAt(second));
    EXPECT_FALSE(FileExists(second));
    EXPECT_TRUE(listed().empty());
  }
}

TEST(FileLayer, ClearAttributesMakesAReadOnlyFileWritable) {
  TempDir dir;
  std::string p = dir.File("ro");
  WriteAll(p, "x");
  std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
#ifdef _WIN32
  // Hidden is set along with read-only, so ClearAttributes meets more than one attribute on
  // Windows.
  SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
#endif
  EXPECT_TRUE(IsReadOnly(p));
  ASSERT_TRUE(ClearAttributes(p));
  EXPECT_FALSE(IsReadOnly(p));
  File f;
  // IsReadOnly only reports a state; opening for writing shows that the file can really be used
  // again.
  EXPECT_TRUE(f.Open(p, OpenMode::ReadWrite));
  EXPECT_FALSE(IsReadOnly(dir.File("missing")));
}

// Armed at k, the k-th operation of a run fails and every other one does its
// work; a run stops when its file does not open.
TEST(FileLayer, FaultSeamFailsExactlyTheKthOperation) {
  TempDir dir;
  std::string p = dir.File("f");
  WriteAll(p, "hello");
  struct Step {
    const char* name;
    // Calls that return bool are widened to 0 or 1, so one type holds them beside byte counts and
    // the -1 of a failure.
    std::function<int64_t(File&)> run;
    int64_t done, failed;  // what run gives when the operation works, fails
  };
  char buf[5] = {};
  const Step open{"Open", [&](File& f) { return int64_t{f.Open(p, OpenMode::Read)}; }, 1, 0};
  const Step size{"Size", [](File& f) { return f.Size(); }, 5, -1};
  // The second run holds the calls that a File could answer from what it remembers, a size already
  // known and a seek to where it already is. They must still count, and fail when armed, like the
  // others.
  const std::vector<Step> runs[] = {
      {open, size, {"Read", [&](File& f) { return f.Read(buf, 5); }, 5, -1}},
      {open,
       {"Size known since Open", size.run, 5, -1},
       {"ReadAt", [&](File& f) { return f.ReadAt(1, buf, 4); }, 4, -1},
       {"Seek in place", [](File& f) { return int64_t{f.Seek(0)}; }, 1, 0}},
  };
  for (const std::vector<Step>& steps : runs) {
    const int n = static_cast<int>(steps.size());
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE(std::string(steps.back().name) + " run, armed at " + std::to_string(k));
      fault::Arm(k);
      File f;
      for (int i = 0; i < n; ++i) {
        const Step& step = steps[static_cast<size_t>(i)];
        const int64_t result = step.run(f);
        // Steps are numbered from 1 for the seam. In the second run with k = 3, Open and Size
        // work, ReadAt gives -1, and the seek after it works again.
        EXPECT_EQ(result, i + 1 == k ? step.failed : step.done) << step.name;
        // Calls on a closed File are refused before the seam and count nothing, so going on would
        // only muddle the result. This happens at k = 1 only.
        if (i == 0 && !f.IsOpen()) break;
      }
      EXPECT_TRUE(fault::Fired());
      // The count goes on after the failure: for n = 4 and k = 3 it still reaches 4. At k = 1 the
      // failed open is the only operation, and it counts as an open too.
      EXPECT_EQ(fault::Count(), k == 1 ? 1 : n);
      EXPECT_EQ(fault::Opens(), 1);
    }
  }
  // Disarm sets the counters back to zero but does not stop them. Two opens and one ReadAt, spread
  // over two File objects, therefore give Opens 2 and Count 3.
  fault::Disarm();
  File a, b;
  ASSERT_TRUE(a.Open(p, OpenMode::Read));
  ASSERT_TRUE(b.Open(p, OpenMode::Read));
  EXPECT_EQ(a.ReadAt(0, buf, 5), 5);
  EXPECT_EQ(fault::Opens(), 2);
  EXPECT_EQ(fault::Count(), 3);
  EXPECT_FALSE(fault::Fired());
}

TEST(FileLayer, ReadAtReadsAtAPositionAndStopsAtTheEnd) {
  TempDir dir;
  std::string p = dir.File("at.bin");
  WriteAll(p, "0123456789");
  File f;
  char buf[8] = {};
  EXPECT_EQ(f.ReadAt(0, buf, 4), -1) << "no file open";
  ASSERT_TRUE(f.Open(p, OpenMode::Read));
  EXPECT_EQ(f.ReadAt(6, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.ReadAt(0, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "012");
  // Eight bytes are asked for at 8 in a file of 10, so 2 come back.
  EXPECT_EQ(f.ReadAt(8, buf, 8), 2) << "a short read at the end";
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(f.ReadAt(10, buf, 4), 0) << "at the end";
  // A position past the end is no error: it gives 0 like the end itself, while -1 is kept for
  // failures and refused arguments.
  EXPECT_EQ(f.ReadAt(1000, buf, 4), 0) << "past the end";
  EXPECT_EQ(f.ReadAt(-1, buf, 4), -1);
  EXPECT_EQ(f.ReadAt(3, buf, -1), -1);
  EXPECT_EQ(f.ReadAt(3, buf, 0), 0);
}

TEST(FileLayer, SeekAfterReadAtGoesWhereItIsTold) {
  TempDir dir;
  std::string p = dir.File("mix.bin");
  WriteAll(p, "0123456789");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::Read));
  char buf[4];
  ASSERT_TRUE(f.Seek(2));
  // This read ends at 10. Where a positional read also moves the system's file pointer, as
  // ReadFile does on an ordinary Windows handle, a File that skipped the next Seek(2) because it
  // remembers 2 would read at 10 and get nothing.
  ASSERT_EQ(f.ReadAt(6, buf, 4), 4);
  // The seek to the position of before the positional read must still land there.
  ASSERT_TRUE(f.Seek(2));
  ASSERT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(f.Tell(), 4);
  // The read of 2 bytes at 2 ended at 4, so this seek changes nothing, and the next read must go
  // on with "45".
  ASSERT_TRUE(f.Seek(4)) << "already there";
  ASSERT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "45");
  ASSERT_TRUE(f.Seek(0));
  ASSERT_EQ(f.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST(FileLayer, WritesMoveThePositionAndChangeTheSize) {
  TempDir dir;
  std::string p = dir.File("w.bin");
  WriteAll(p, "0123456789");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::ReadWrite));
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Size(), 10) << "asked again";
  // The size has just been asked for twice, so a remembered 10 would show here: the append has to
  // raise it to 12.
  ASSERT_TRUE(f.Seek(10));
  ASSERT_TRUE(f.Write("ab", 2));
  EXPECT_EQ(f.Tell(), 12);
  EXPECT_EQ(f.Size(), 12);
  // Overwriting inside the file leaves the size alone. The contents go from 0123456789ab to
  // xy23456789ab, then to xyz3456789ab with the write at 2, and the cut at 5 leaves xyz34.
  ASSERT_TRUE(f.Seek(0));
  ASSERT_TRUE(f.Write("xy", 2));
  EXPECT_EQ(f.Size(), 12);
  ASSERT_TRUE(f.Seek(2)) << "already there";
  ASSERT_TRUE(f.Write("z", 1));
  ASSERT_TRUE(f.Seek(5));
  ASSERT_TRUE(f.Truncate());
  EXPECT_EQ(f.Size(), 5);
  char buf[5];
  // Read through the same File before it is closed, so the writes and the cut must already be
  // visible to it.
  EXPECT_EQ(f.ReadAt(0, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "xyz34");
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadAll(p), "xyz34");

  File c;
  ASSERT_TRUE(c.Open(p, OpenMode::Create));
  // The file held 5 bytes until now; Create has to show 0 at once, not the earlier size.
  EXPECT_EQ(c.Size(), 0);
  ASSERT_TRUE(c.Write("new", 3));
  EXPECT_EQ(c.Size(), 3);
}

// Every operation that reaches the file system counts once in the fault seam,
// and armed at it fails alone, before it touches anything. Reading the kept
// position and closing count nothing.
TEST(FileLayer, EachOperationCountsOnceAndFailsWithoutTouchingTheFiles) {
  struct Case {
    const char* name;
    bool on_open_file;  // runs on `a`, open for reading and writing at 0
    int operations;     // counted when nothing fails
    // Opens are part of operations, not added to them: a plain Open is 1 and 1.
    int opens;
    std::function<bool(File& f, const std::string& a, const std::string& b)> run;
  };
  char buf[4];
  // Each run gives true only if the call did its work. File a holds ten digits and b does not
  // exist, so RenameFile has a free target and WriteWholeFile has to create its file.
  const Case cases[] = {
      {"Open", false, 1, 1, [](File& f, auto& a, auto&) { return f.Open(a, OpenMode::Read); }},
      {"Read", true, 1, 0, [&](File& f, auto&, auto&) { return f.Read(buf, 4) == 4; }},
      {"ReadExact", true, 1, 0, [&](File& f, auto&, auto&) { return f.ReadExact(buf, 4); }},
      {"ReadAt", true, 1, 0, [&](File& f, auto&, auto&) { return f.ReadAt(2, buf, 4) == 4; }},
      {"Write", true, 1, 0, [](File& f, auto&, auto&) { return f.Write("xy", 2); }},
      {"Seek", true, 1, 0, [](File& f, auto&, auto&) { return f.Seek(3); }},
      {"Seek in place", true, 1, 0, [](File& f, auto&, auto&) { return f.Seek(0); }},
      {"Size", true, 1, 0, [](File& f, auto&, auto&) { return f.Size() == 10; }},
      {"Truncate", true, 1, 0, [](File& f, auto&, auto&) { return f.Truncate(); }},
      {"Flush", true, 1, 0, [](File& f, auto&, auto&) { return f.Flush(); }},
      {"Tell", true, 0, 0, [](File& f, auto&, auto&) { return f.Tell() == 0; }},
      {"Close", true, 0, 0, [](File& f, auto&, auto&) { return f.Close(); }},
      {"FileExists", false, 1, 0, [](File&, auto& a, auto&) { return FileExists(a); }},
      {"ClearAttributes", false, 1, 0, [](File&, auto& a, auto&) { return ClearAttributes(a); }},
      {"DeleteFileAt", false, 1, 0, [](File&, auto& a, auto&) { return DeleteFileAt(a); }},
      {"RenameFile", false, 1, 0, [](File&, auto& a, auto& b) { return RenameFile(a, b); }},
      {"AtomicReplace", false, 1, 0, [](File&, auto& a, auto& b) { return AtomicReplace(a, b); }},
      {"ReadWholeFile", false, 3, 1,  // open, size, read
       [](File&, auto& a, auto&) {
         std::string out;
         return ReadWholeFile(a, out) && out == "0123456789";
       }},
      {"WriteWholeFile", false, 2, 1,  // open, write
       [](File&, auto&, auto& b) { return WriteWholeFile(b, "new"); }},
  };
  for (const Case& c : cases) {
    for (bool armed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (armed ? ", armed at 1" : ""));
      // A fresh folder for every round, since several cases delete, rename or change a.
      TempDir dir;
      const std::string a = dir.File("a"), b = dir.File("b");
      WriteAll(a, "0123456789");
      File f;
      if (c.on_open_file) {
        ASSERT_TRUE(f.Open(a, OpenMode::ReadWrite));
      }
      // Armed only now, so that the Open above is not counted. Zero counts without failing
      // anything.
      fault::Arm(armed ? 1 : 0);
      const bool ok = c.run(f, a, b);
      // A composite stops at its first failed operation.
      EXPECT_EQ(fault::Count(), armed ? std::min(c.operations, 1) : c.operations);
      // The same number holds when armed: a failed open still counts, and the two composites begin
      // with their open.
      EXPECT_EQ(fault::Opens(), c.opens);
      // Tell and Close count nothing, so arming cannot make them fail, and they must succeed in
      // both rounds.
      EXPECT_EQ(fault::Fired(), armed && c.operations > 0);
      // Kept in a variable because Disarm clears it.
      const bool fired = fault::Fired();
      EXPECT_EQ(ok, !fired);
      fault::Disarm();
      if (fired) {
        f.Close();
        // Shows that the failure came before the work. Truncate at position 0, for one, would have
        // emptied the file, and DeleteFileAt would have removed it.
        EXPECT_EQ(ReadAll(a), "0123456789");
        EXPECT_FALSE(FileExists(b));
      }
    }
  }
}

// A call refused for a closed file or for its arguments fails before the
// fault seam and counts nothing.
TEST(FileLayer, RefusedCallsCountNoOperation) {
  TempDir dir;
  const std::string p = dir.File("g");
  WriteAll(p, "0123456789");
  // One File is never opened; the other is open for reading and writing, so its calls can only be
  // refused for their arguments.
  File closed, open;
  ASSERT_TRUE(open.Open(p, OpenMode::ReadWrite));
  char buf[4];
  const std::pair<const char*, std::function<bool()>> refused[] = {
      {"Read closed", [&] { return closed.Read(buf, 4) == -1; }},
      {"ReadExact closed", [&] { return !closed.ReadExact(buf, 4); }},
      {"ReadAt closed", [&] { return closed.ReadAt(0, buf, 4) == -1; }},
      {"Write closed", [&] { return !closed.Write("x", 1); }},
      {"Seek closed", [&] { return !closed.Seek(0); }},
      {"Tell closed", [&] { return closed.Tell() == -1; }},
      {"Size closed", [&] { return closed.Size() == -1; }},
      {"Truncate closed", [&] { return !closed.Truncate(); }},
      {"Flush closed", [&] { return !closed.Flush(); }},
      {"Close closed", [&] { return closed.Close(); }},
      {"Read -1 bytes", [&] { return open.Read(buf, -1) == -1; }},
      {"ReadAt -1 bytes", [&] { return open.ReadAt(0, buf, -1) == -1; }},
      {"ReadAt position -1", [&] { return open.ReadAt(-1, buf, 4) == -1; }},
      {"Write -1 bytes", [&] { return !open.Write("x", -1); }},
      {"Seek to -1", [&] { return !open.Seek(-1); }},
  };
  for (const auto& [name, run] : refused) {
    SCOPED_TRACE(name);
    // Armed at 1, a call that got as far as the seam would also fail and look refused; Count and
    // Fired tell the two apart.
    fault::Arm(1);
    EXPECT_TRUE(run());
    EXPECT_EQ(fault::Count(), 0);
    EXPECT_FALSE(fault::Fired());
  }
  // Needed before the checks below: Size is a counted operation and would fail while the seam is
  // still armed at 1.
  fault::Disarm();
  EXPECT_EQ(open.Tell(), 0) << "the refused calls moved nothing";
  EXPECT_EQ(open.Size(), 10);
}

// liroinfo reads files on several threads: the seam counts every operation of
// every thread, and an armed failure happens exactly once.
TEST(FileLayer, FaultSeamCountsTheOperationsOfAllThreads) {
  // Each thread opens once and reads 200 times: 4 * 201 = 804 operations.
  constexpr int kThreads = 4, kReads = 200, kAll = kThreads * (1 + kReads);
  TempDir dir;
  const std::string p = dir.File("shared");
  WriteAll(p, "0123456789");
  // No failure, the first operation, one in the middle (402) and the very last (804).
  for (int fail_at : {0, 1, kAll / 2, kAll}) {
    SCOPED_TRACE(fail_at);
    struct Outcome {
      bool opened = false;
      int failed_reads = 0;
    };
    // Sized before the threads start and not changed after, so the references stay valid. Each
    // thread writes only its own Outcome, which therefore needs no lock.
    std::vector<Outcome> outcomes(kThreads);
    fault::Arm(fail_at);
    std::vector<std::thread> threads;
    for (Outcome& outcome : outcomes) {
      threads.emplace_back([&p, &outcome] {
        File f;
        outcome.opened = f.Open(p, OpenMode::Read);
        char buf[2];
        for (int i = 0; outcome.opened && i < kReads; ++i) {
          // Positions run from 0 to 7, so two bytes always fit into the ten of the file, and a
          // result other than 2 can only be the armed failure.
          outcome.failed_reads += f.ReadAt(i % 8, buf, 2) != 2;
        }
      });
    }
    // All threads must have ended before their outcomes are added up and before the next round
    // arms the seam again.
    for (std::thread& t : threads) t.join();
    int failed_opens = 0, failed_reads = 0;
    for (const Outcome& o : outcomes) {
      failed_opens += !o.opened;
      failed_reads += o.failed_reads;
    }
    EXPECT_EQ(fault::Fired(), fail_at > 0);
    EXPECT_EQ(failed_opens + failed_reads, fail_at > 0 ? 1 : 0);
    if (fail_at == 1) {
      EXPECT_EQ(failed_opens, 1) << "every thread opens first";
    }
    EXPECT_EQ(fault::Opens(), kThreads);
    // A thread whose open failed skips its 200 reads, so the count is then 804 - 200 = 604. A
    // failed read stops nothing, and the count stays 804.
    EXPECT_EQ(fault::Count(), kAll - failed_opens * kReads);
  }
  fault::Disarm();
}

}  // namespace
}  // namespace lirobox
