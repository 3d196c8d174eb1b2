/*
 * Exercises the file layer on small files in a temporary folder: opening in each mode, positional
 * and sequential reads, writes, truncation, and the rename, replace and delete helpers. Contents
 * are prepared and checked with the test helpers WriteAll and ReadAll, so a File object is judged
 * by the bytes left on disk. Two of the tests drive the fault seam, which numbers the operations
 * made after Arm(k) and fails the k-th. Its counters are shared by all File objects, so a test
 * that arms it must disarm it before ordinary checks follow.
 */
#include "metadata/file_io.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Writing "ab" at 2 turns 0123456789 into 01ab456789. Truncate takes no length: it cuts at the
// current position, here 5, which leaves 01ab4.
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
  ASSERT_TRUE(f.Seek(2));
  ASSERT_TRUE(f.Write("ab", 2));
  ASSERT_TRUE(f.Seek(5));
  ASSERT_TRUE(f.Truncate());
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadAll(p), "01ab4");
}

// Read reports a short count as a result, while ReadExact treats the same shortage as failure:
// four bytes cannot come from a file of three.
TEST(FileLayer, ShortReadReportsWhatWasRead) {
  TempDir dir;
  std::string p = dir.File("short");
  WriteAll(p, "abc");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::Read));
  char buf[10];
  EXPECT_EQ(f.Read(buf, 10), 3);
  // Back to the start, so that ReadExact fails for one missing byte and not for being at the end
  // already.
  ASSERT_TRUE(f.Seek(0));
  EXPECT_FALSE(f.ReadExact(buf, 4));
}

TEST(FileLayer, MissingFilesAndFoldersDoNotOpen) {
  TempDir dir;
  File f;
  EXPECT_FALSE(f.Open(dir.File("missing"), OpenMode::Read));
  EXPECT_FALSE(f.Open(dir.File("missing"), OpenMode::ReadWrite));
  // Checked after the ReadWrite attempt, which must not have created the file.
  EXPECT_FALSE(FileExists(dir.File("missing")));
  EXPECT_FALSE(FileExists(dir.Path().string())) << "a folder is not a file";
}

// If the old bytes stayed, writing three over the eleven would leave "new content".
TEST(FileLayer, CreateEmptiesAnExistingFile) {
  TempDir dir;
  std::string p = dir.File("c");
  WriteAll(p, "old content");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::Create));
  ASSERT_TRUE(f.Write("new", 3));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadAll(p), "new");
}

TEST(FileLayer, RenameNeverReplacesButAtomicReplaceDoes) {
  TempDir dir;
  std::string a = dir.File("a"), b = dir.File("b");
  WriteAll(a, "A");
  WriteAll(b, "B");
  // The target exists, so the rename is refused and both files keep their contents; the replace
  // below needs both.
  EXPECT_FALSE(RenameFile(a, b));
  EXPECT_EQ(ReadAll(b), "B");
  EXPECT_TRUE(AtomicReplace(a, b));
  EXPECT_EQ(ReadAll(b), "A");
  EXPECT_FALSE(FileExists(a));
  // The name a is free again after the replace, so the plain rename now works.
  EXPECT_TRUE(RenameFile(b, a));
  EXPECT_TRUE(DeleteFileAt(a));
  EXPECT_FALSE(FileExists(a));
  EXPECT_FALSE(DeleteFileAt(a));
}

TEST(FileLayer, ClearAttributesMakesAReadOnlyFileWritable) {
  TempDir dir;
  std::string p = dir.File("ro");
  WriteAll(p, "x");
  std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
#ifdef _WIN32
  SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
#endif
  ASSERT_TRUE(ClearAttributes(p));
  File f;
  EXPECT_TRUE(f.Open(p, OpenMode::ReadWrite));
}

// One failure does not stick: with k = 2 Size gives -1, yet the read after it still gets 5 bytes.
// The value -2 marks a call that was not made because Open failed.
TEST(FileLayer, FaultSeamFailsExactlyTheKthOperation) {
  TempDir dir;
  std::string p = dir.File("f");
  WriteAll(p, "hello");
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    fault::Arm(k);
    File f;
    bool opened = f.Open(p, OpenMode::Read);  // operation 1
    int64_t size = opened ? f.Size() : -2;     // operation 2
    char buf[5];
    int64_t got = opened ? f.Read(buf, 5) : -2;  // operation 3
    EXPECT_TRUE(fault::Fired());
    EXPECT_EQ(opened, k != 1);
    EXPECT_EQ(size, k == 1 ? -2 : (k == 2 ? -1 : 5));
    EXPECT_EQ(got, k == 1 ? -2 : (k == 3 ? -1 : 5));
  }
  // Disarm also clears the fired flag, as the last check shows.
  fault::Disarm();
  File f;
  EXPECT_TRUE(f.Open(p, OpenMode::Read));
  EXPECT_FALSE(fault::Fired());
}

// Two kinds of result must stay apart: -1 for a call that cannot be served (no open file, negative
// position or length), and 0 for one that is valid but has no bytes to give.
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
  EXPECT_EQ(f.ReadAt(8, buf, 8), 2) << "a short read at the end";
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(f.ReadAt(10, buf, 4), 0) << "at the end";
  EXPECT_EQ(f.ReadAt(1000, buf, 4), 0) << "past the end";
  EXPECT_EQ(f.ReadAt(-1, buf, 4), -1);
  EXPECT_EQ(f.ReadAt(3, buf, -1), -1);
  EXPECT_EQ(f.ReadAt(3, buf, 0), 0);
}

// If Seek skipped the move because it believed the position was still 2, the read would start
// wherever ReadAt had left the file, which could be 10.
TEST(FileLayer, SeekAfterReadAtGoesWhereItIsTold) {
  TempDir dir;
  std::string p = dir.File("mix.bin");
  WriteAll(p, "0123456789");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::Read));
  char buf[4];
  ASSERT_TRUE(f.Seek(2));
  ASSERT_EQ(f.ReadAt(6, buf, 4), 4);
  // The seek to the position of before the positional read must still land there.
  ASSERT_TRUE(f.Seek(2));
  ASSERT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(f.Tell(), 4);
  ASSERT_TRUE(f.Seek(4)) << "already there";
  ASSERT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "45");
  ASSERT_TRUE(f.Seek(0));
  ASSERT_EQ(f.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
}

// Size must follow each change: appending two bytes at 10 gives 12, overwriting at 0 leaves 12,
// and truncating at 5 gives 5. The bytes go from xyz3456789ab to xyz34.
TEST(FileLayer, WritesMoveThePositionAndChangeTheSize) {
  TempDir dir;
  std::string p = dir.File("w.bin");
  WriteAll(p, "0123456789");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::ReadWrite));
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Size(), 10) << "asked again";
  ASSERT_TRUE(f.Seek(10));
  ASSERT_TRUE(f.Write("ab", 2));
  EXPECT_EQ(f.Tell(), 12);
  EXPECT_EQ(f.Size(), 12);
  ASSERT_TRUE(f.Seek(0));
  ASSERT_TRUE(f.Write("xy", 2));
  EXPECT_EQ(f.Size(), 12);
  ASSERT_TRUE(f.Seek(2)) << "already there";
  ASSERT_TRUE(f.Write("z", 1));
  ASSERT_TRUE(f.Seek(5));
  ASSERT_TRUE(f.Truncate());
  EXPECT_EQ(f.Size(), 5);
  char buf[5];
  EXPECT_EQ(f.ReadAt(0, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "xyz34");
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadAll(p), "xyz34");

  File c;
  ASSERT_TRUE(c.Open(p, OpenMode::Create));
  EXPECT_EQ(c.Size(), 0);
  ASSERT_TRUE(c.Write("new", 3));
  EXPECT_EQ(c.Size(), 3);
}

// Calls that need no disk access still count as operations, so the numbering stays the same
// whatever File remembers. A failed Open counts as an open too: with k = 1 both counters stand at
// 1.
TEST(FileLayer, FaultSeamCountsReadAtSeekInPlaceAndOpens) {
  TempDir dir;
  std::string p = dir.File("f");
  WriteAll(p, "hello");
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    fault::Arm(k);
    File f;
    char buf[5] = {};
    bool opened = f.Open(p, OpenMode::Read);         // operation 1
    int64_t size = opened ? f.Size() : -2;           // operation 2, known since Open
    int64_t got = opened ? f.ReadAt(1, buf, 4) : -2;  // operation 3
    bool sought = opened && f.Seek(0);               // operation 4, already there
    EXPECT_TRUE(fault::Fired());
    EXPECT_EQ(fault::Count(), k == 1 ? 1 : 4);
    EXPECT_EQ(fault::Opens(), 1);
    EXPECT_EQ(opened, k != 1);
    EXPECT_EQ(size, k == 1 ? -2 : (k == 2 ? -1 : 5));
    EXPECT_EQ(got, k == 1 ? -2 : (k == 3 ? -1 : 4));
    EXPECT_EQ(sought, k != 1 && k != 4);
  }
  fault::Disarm();
  File a, b;
  ASSERT_TRUE(a.Open(p, OpenMode::Read));
  ASSERT_TRUE(b.Open(p, OpenMode::Read));
  char buf[5];
  // Disarm restarted the counters: two opens and this read make 3, not 3 on top of the last
  // round's 4.
  EXPECT_EQ(a.ReadAt(0, buf, 5), 5);
  EXPECT_EQ(fault::Opens(), 2);
  EXPECT_EQ(fault::Count(), 3);
  EXPECT_FALSE(fault::Fired());
}

}  // namespace
}  // namespace lirobox
