// A copy out of a file past 4 GiB: 64-bit offsets, and progress reports
// that stay right past 32 bits. The source is sparse; the copy is written
// whole and deleted again.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "plugin/copy_out.h"
#include "plugin/wfx_constants.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using lirobox::testing::TempDir;

TEST(CopyOutBig, FileOverFourGiB) {
  TempDir dir;
  std::error_code ec;
  const auto space = std::filesystem::space(dir.File(""), ec);
  if (ec || space.available < (uint64_t{12} << 30)) GTEST_SKIP() << "less than 12 GiB free";
  const std::string source = dir.File("big.mp3");
  const std::string target = dir.File("copy.mp3");
  const int64_t size = (int64_t{4} << 30) + 3 * kCopyStep + 5;
  {
    File f;
    ASSERT_TRUE(f.Open(source, OpenMode::Create));
    ASSERT_TRUE(f.Write("head", 4));
    ASSERT_TRUE(f.Seek(size - 4));
    ASSERT_TRUE(f.Write("tail", 4));
    ASSERT_TRUE(f.Close());
  }
  std::vector<int32_t> percents;
  const int32_t r = CopyFileOut(source, target, 0, [&](int32_t percent) {
    percents.push_back(percent);
    return false;
  });
  ASSERT_EQ(r, FS_FILE_OK);
  FileStamp stamp;
  ASSERT_TRUE(FileStampOf(target, stamp));
  EXPECT_EQ(stamp.size, size);
  {
    File f;
    ASSERT_TRUE(f.Open(target, OpenMode::Read));
    char head[4], tail[4];
    EXPECT_EQ(f.ReadAt(0, head, 4), 4);
    EXPECT_EQ(f.ReadAt(size - 4, tail, 4), 4);
    EXPECT_EQ(std::string(head, 4), "head");
    EXPECT_EQ(std::string(tail, 4), "tail");
  }
  DeleteFileAt(target);
  // 0 %, after each full step, and 100 % (the last, short step reports only that).
  ASSERT_EQ(percents.size(), static_cast<std::size_t>(size / kCopyStep) + 2);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents[percents.size() / 2], 50);
  EXPECT_EQ(percents[percents.size() - 2], 99);
  EXPECT_EQ(percents.back(), 100);
  for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_LE(percents[i - 1], percents[i]);
}

}  // namespace
}  // namespace lirobox
