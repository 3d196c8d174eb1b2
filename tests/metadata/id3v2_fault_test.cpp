// Every tag writer against a file layer that fails its k-th operation, for
// k = 1, 2, ... until no failure fires: the file must be left byte for byte as
// it was when the writer says it failed, and fully written when it says it
// succeeded, never cut short and never gone; the "~" file of a copy must not
// stay behind, and after RecoverInterruptedSave no journal either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/file_io.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/tag_file_write.h"
#include "tests/metadata/tag_fixtures.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

using testing::Audio;
using testing::V1Block;
using testing::V23Tag;

bool SaveV2(const std::string& p) {
  TID3v2 t;
  t.SetTitle("New title");
  t.SetComment("Caf\xE9");
  t.SetTrack(4);
  return t.Save(p);
}
bool RemoveV2(const std::string& p) { return TID3v2().Remove(p); }
bool SaveV1(const std::string& p) {
  TID3v1 t;
  t.SetTitle("New title");
  t.SetTrack(4);
  return t.Save(p);
}
bool RemoveV1(const std::string& p) { return TID3v1().Remove(p); }

struct FaultCase {
  const char* name;
  std::string before;
  bool (*op)(const std::string& path);
  bool old_tilde;  // a "<file>~" of someone else's is there before
  // A write that fails leaves the old content whatever the step: a copy
  // never replaced the file, a write in place was rolled back.
  bool false_means_old;
  bool hard_link = false;  // the file has a second name, "b.mp3"
};

std::vector<FaultCase> Cases() {
  const std::string audio = Audio(3000) + V1Block();
  // More than one copy chunk, so the copy loop fails in its middle too.
  const std::string long_audio = Audio((2 << 20) + 1234);
  return {
      {"V2SaveInPlace", V23Tag(2048) + audio, SaveV2, false, true},
      {"V2SaveRewriteNoTag", audio, SaveV2, false, true},
      {"V2SaveRewriteCarryingFrames", V23Tag(5000) + audio, SaveV2, false, true},
      {"V2SaveRewriteOverOldTilde", audio, SaveV2, true, true},
      // The new frames with the carried ones need 413 bytes.
      {"V2SaveRewriteLongFile", V23Tag(400) + long_audio, SaveV2, false, true},
      {"V2Remove", V23Tag(2048) + audio, RemoveV2, false, true},
      {"V2RemoveLongFile", V23Tag(5000) + long_audio, RemoveV2, false, true},
      {"V1SaveOverOldTag", audio, SaveV1, false, true},
      {"V1SaveAppending", Audio(3000), SaveV1, false, true},
      {"V1Remove", V23Tag(400) + audio, RemoveV1, false, true},
#ifndef _WIN32
      // Copied over in place through the redo journal, not replaced.
      {"V2SaveRewriteHardLink", V23Tag(400) + audio, SaveV2, false, true, true},
      {"V2RemoveHardLink", V23Tag(2048) + audio, RemoveV2, false, true, true},
      {"V1SaveHardLink", audio, SaveV1, false, true, true},
#endif
  };
}

const char kOldTilde[] = "someone else's file";

// The file is read-only, as a user's file may be.
void Prepare(const std::string& p, const FaultCase& c) {
  std::error_code ec;
  std::filesystem::permissions(p, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove(p, ec);
  const std::string second = std::filesystem::path(p).replace_filename("b.mp3").string();
  std::filesystem::remove(second, ec);
  WriteAll(p, c.before);
  if (c.hard_link) std::filesystem::create_hard_link(p, second);
  std::filesystem::permissions(p, std::filesystem::perms::owner_read, ec);
  std::filesystem::remove(p + "~", ec);
  if (c.old_tilde) WriteAll(p + "~", kOldTilde);
}

TEST(TagWriteFaults, FileIsOldOrNewAfterAFailureAtEveryStep) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    Prepare(p, c);
    ASSERT_TRUE(c.op(p));
    const std::string after = ReadAll(p);
    ASSERT_NE(after, c.before);

    int k = 1;
    for (; k < 1000; ++k) {
      SCOPED_TRACE("failing operation " + std::to_string(k));
      Prepare(p, c);
      fault::Arm(k);
      const bool ok = c.op(p);
      const bool fired = fault::Fired();
      fault::Disarm();
      const std::string now = ReadAll(p);
      EXPECT_TRUE(now == c.before || now == after) << now.size() << " bytes now";
      if (ok) {
        EXPECT_TRUE(now == after) << "success means the new content";
      } else if (c.false_means_old) {
        EXPECT_TRUE(now == c.before) << "failure means the old content";
      }
      // Lifted for the write, put back when it failed.
      const bool writable = (std::filesystem::status(p).permissions() &
                             std::filesystem::perms::owner_write) != std::filesystem::perms::none;
      if (!ok) {
        EXPECT_FALSE(writable) << "the read-only attribute is put back";
      }
      if (c.old_tilde && std::filesystem::exists(p + "~")) {
        EXPECT_EQ(ReadAll(p + "~"), kOldTilde) << "a ~ file that stays is the one that was there";
      } else {
        EXPECT_FALSE(std::filesystem::exists(p + "~"));
      }
      if (c.hard_link) {
        EXPECT_EQ(std::filesystem::hard_link_count(p), 2u);
        EXPECT_EQ(ReadAll(dir.File("b.mp3")), now);
      }
      // Nothing is left for a recovery to do, and nothing of it stays.
      EXPECT_TRUE(RecoverInterruptedSave(p));
      EXPECT_EQ(ReadAll(p), now);
      EXPECT_FALSE(std::filesystem::exists(JournalPathOf(p)));
      if (!fired) {
        EXPECT_TRUE(ok);
        break;
      }
    }
    EXPECT_GT(k, 3) << "the writer went through the file layer";
    EXPECT_LT(k, 1000);
  }
}

}  // namespace
}  // namespace lirobox
