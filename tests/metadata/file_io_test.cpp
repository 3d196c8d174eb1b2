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

TEST(FileLayer, ShortReadReportsWhatWasRead) {
  TempDir dir;
  std::string p = dir.File("short");
  WriteAll(p, "abc");
  File f;
  ASSERT_TRUE(f.Open(p, OpenMode::Read));
  char buf[10];
  EXPECT_EQ(f.Read(buf, 10), 3);
  ASSERT_TRUE(f.Seek(0));
  EXPECT_FALSE(f.ReadExact(buf, 4));
}

TEST(FileLayer, MissingFilesAndFoldersDoNotOpen) {
  TempDir dir;
  File f;
  EXPECT_FALSE(f.Open(dir.File("missing"), OpenMode::Read));
  EXPECT_FALSE(f.Open(dir.File("missing"), OpenMode::ReadWrite));
  EXPECT_FALSE(FileExists(dir.File("missing")));
  EXPECT_FALSE(FileExists(dir.Path().string())) << "a folder is not a file";
}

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
  EXPECT_FALSE(RenameFile(a, b));
  EXPECT_EQ(ReadAll(b), "B");
  EXPECT_TRUE(AtomicReplace(a, b));
  EXPECT_EQ(ReadAll(b), "A");
  EXPECT_FALSE(FileExists(a));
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
  fault::Disarm();
  File f;
  EXPECT_TRUE(f.Open(p, OpenMode::Read));
  EXPECT_FALSE(fault::Fired());
}

}  // namespace
}  // namespace lirobox
