// Every tag save cut by a power cut at every point of its file operations:
// after RecoverInterruptedSave the file reads back as the complete old file or
// the complete new one, and no journal stays behind. The saves are recorded
// through the file layer's recording seam and replayed (power_cut_replay.h):
// each prefix of the log, unflushed writes lost or kept, the last write torn
// at each 512-byte sector boundary; and the recovery of each such state is
// cut at every point in the same way and recovered again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/tag_file_write.h"
#include "tests/metadata/power_cut_replay.h"
#include "tests/metadata/tag_fixtures.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::FolderModel;
using testing::ReadAll;
using testing::ReplayCounts;
using testing::TempDir;
using testing::WriteAll;

using testing::Audio;
using testing::V1Block;
using testing::V23Tag;

bool SaveV2(const std::string& p) {
  TID3v2 t;
  if (!RecoverInterruptedSave(p) || !t.Load(p)) return false;
  t.SetTitle("New title");
  t.SetComment("Caf\xE9");
  t.SetTrack(4);
  return t.Save(p);
}
// A new title over an old one as long: the tag changes over several sectors.
bool SaveLongTitleV2(const std::string& p) {
  TID3v2 t;
  if (!RecoverInterruptedSave(p) || !t.Load(p)) return false;
  t.SetTitle(std::string(1500, 'N'));
  return t.Save(p);
}
bool GrowV2(const std::string& p) {
  TID3v2 t;
  if (!RecoverInterruptedSave(p) || !t.Load(p)) return false;
  t.SetTitle(std::string(900, 'N'));
  return t.Save(p);
}
bool RemoveV2(const std::string& p) { return RecoverInterruptedSave(p) && TID3v2().Remove(p); }
bool SaveV1(const std::string& p) {
  TID3v1 t;
  t.SetTitle("New title");
  t.SetTrack(4);
  return t.Save(p);
}
bool RemoveV1(const std::string& p) { return TID3v1().Remove(p); }

struct PowerCutCase {
  const char* name;
  std::string before;
  bool (*op)(const std::string& path);
  bool hard_link;  // the file has a second name, "b.mp3"
};

std::vector<PowerCutCase> Cases() {
  const std::string audio = Audio(3000) + V1Block();
  std::vector<PowerCutCase> cases = {
      {"V2SaveInPlace", V23Tag(2048) + audio, SaveV2, false},
      {"V2SaveInPlaceLongTitle", V23Tag(4096, std::string(1500, 'O')) + audio, SaveLongTitleV2,
       false},
      {"V2SaveRewrite", V23Tag(600) + audio, GrowV2, false},
      {"V2SaveRewriteNoTag", audio, SaveV2, false},
      {"V2Remove", V23Tag(2048) + audio, RemoveV2, false},
      {"V1SaveOverOldTag", audio, SaveV1, false},
      {"V1SaveAppending", Audio(3000), SaveV1, false},
      {"V1Remove", V23Tag(400) + audio, RemoveV1, false},
  };
#ifndef _WIN32
  cases.push_back({"HardLinkV2SaveRewrite", V23Tag(600) + audio, GrowV2, true});
  cases.push_back({"HardLinkV2Remove", V23Tag(2048) + audio, RemoveV2, true});
  cases.push_back({"HardLinkV2SaveInPlace", V23Tag(4096, std::string(1500, 'O')) + audio,
                   SaveLongTitleV2, true});
  cases.push_back({"HardLinkV1Save", audio, SaveV1, true});
#endif
  return cases;
}

TEST(PowerCut, EverySaveEndsOldOrNewAfterRecovery) {
  int saves = 0, prefixes = 0, replays = 0, nested_replays = 0, bad = 0;
  for (const PowerCutCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string p = dir.File("a.mp3");
    WriteAll(p, c.before);
    if (c.hard_link) std::filesystem::create_hard_link(p, dir.Path() / "b.mp3");
    const FolderModel start = FolderModel::Of(dir.Path());

    fault::StartRecording();
    const bool ok = c.op(p);
    const std::vector<fault::Recorded> log = fault::StopRecording();
    ASSERT_TRUE(ok);
    const std::string after = ReadAll(p);
    ASSERT_NE(after, c.before);
    ASSERT_FALSE(log.empty());
    if (c.hard_link) {
      EXPECT_EQ(std::filesystem::hard_link_count(p), 2u) << "the names still share the file";
      EXPECT_EQ(ReadAll(dir.File("b.mp3")), after);
    }
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(p)));

    const std::string prefix = dir.File("");
    int case_bad = 0;
    // The folder after a cut, recovered: the old or the new file, no journal.
    auto verdict = [&](const TempDir& replay) {
      const std::string q = replay.File("a.mp3");
      const bool recovered = RecoverInterruptedSave(q);
      const std::string now = ReadAll(q);
      bool good = recovered && (now == c.before || now == after) &&
                  !std::filesystem::exists(JournalPathOf(q));
      if (c.hard_link) {
        good = good && std::filesystem::hard_link_count(q) == 2 &&
               ReadAll(replay.File("b.mp3")) == now;
      }
      // A second recovery finds nothing more to do.
      good = good && RecoverInterruptedSave(q) && ReadAll(q) == now;
      if (!good && case_bad++ < 3) {
        ADD_FAILURE() << "after recovery " << now.size() << " bytes (old " << c.before.size()
                      << ", new " << after.size() << ")" << (recovered ? "" : ", recovery failed");
      }
      return good;
    };
    int recovery_cuts = 0;
    const ReplayCounts counts =
        testing::ReplayEveryCut(start, log, prefix, [&](const TempDir& replay) {
          // The recovery is cut at every point too: recorded on this state,
          // then each of its cuts is recovered again.
          const FolderModel state = FolderModel::Of(replay.Path());
          fault::StartRecording();
          RecoverInterruptedSave(replay.File("a.mp3"));
          const std::vector<fault::Recorded> recovery = fault::StopRecording();
          if (recovery.empty()) return verdict(replay);
          const ReplayCounts nested =
              testing::ReplayEveryCut(state, recovery, replay.File(""), verdict);
          recovery_cuts += nested.replays;
          return nested.bad == 0;
        });
    std::printf("%-24s %3zu operations, %4d cut points, %5d disk states (%4d more with the "
                "recovery cut), %d neither old nor new\n",
                c.name, log.size(), counts.prefixes, counts.replays, recovery_cuts, counts.bad);
    ++saves;
    prefixes += counts.prefixes;
    replays += counts.replays;
    nested_replays += recovery_cuts;
    bad += counts.bad;
    EXPECT_GT(counts.replays, 2);
  }
  std::printf("power cuts: %d saves x their cut points = %d cut points, %d disk states replayed "
              "(and %d with the recovery cut too), %d neither old nor new\n",
              saves, prefixes, replays, nested_replays, bad);
  EXPECT_EQ(bad, 0);
}
#ifndef _WIN32
// A symbolic link to the file: the file it names is the one saved, the link
// stays a link, whether the save rewrites the file or writes in place.
TEST(PowerCut, SaveThroughASymbolicLinkKeepsTheLink) {
  const std::string audio = Audio(3000) + V1Block();
  for (auto op : {GrowV2, SaveV2, RemoveV2, SaveV1}) {
    TempDir dir;
    const std::string real = dir.File("real.mp3");
    const std::string link = dir.File("link.mp3");
    WriteAll(real, V23Tag(2048) + audio);
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(op(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(ReadAll(real), V23Tag(2048) + audio);
    EXPECT_FALSE(std::filesystem::exists(real + "~"));
    EXPECT_FALSE(std::filesystem::exists(link + "~"));
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(real)));
  }
}
#endif

// The file layer's questions the writers ask, and its recording.
TEST(PowerCut, FileLayerLinksProbesAndRecording) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  bool is_file = true;
  EXPECT_TRUE(ProbeFile(p, is_file));
  EXPECT_FALSE(is_file) << "missing";
  std::string target;
  EXPECT_TRUE(ResolveLinks(p, target));
  EXPECT_EQ(target, p) << "nothing there: the path itself";
  EXPECT_EQ(LinkCount(p), -1);
  WriteAll(p, "abc");
  EXPECT_TRUE(ProbeFile(p, is_file));
  EXPECT_TRUE(is_file);
  EXPECT_TRUE(ProbeFile(dir.File(""), is_file));
  EXPECT_FALSE(is_file) << "a folder";
  EXPECT_EQ(LinkCount(p), 1);
  EXPECT_TRUE(ResolveLinks(p, target));
  EXPECT_EQ(target, p);
  EXPECT_TRUE(FlushFolderOf(p));
#ifndef _WIN32
  std::filesystem::create_hard_link(p, dir.Path() / "b.mp3");
  EXPECT_EQ(LinkCount(p), 2);
  std::filesystem::create_symlink(dir.Path() / "b.mp3", dir.Path() / "link.mp3");
  std::filesystem::create_symlink(dir.Path() / "link.mp3", dir.Path() / "link2.mp3");
  EXPECT_TRUE(ResolveLinks(dir.File("link2.mp3"), target));
  EXPECT_TRUE(std::filesystem::equivalent(target, dir.Path() / "b.mp3"));
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  std::filesystem::create_symlink(dir.Path() / "gone.mp3", dir.Path() / "dangling.mp3");
  EXPECT_FALSE(ResolveLinks(dir.File("dangling.mp3"), target));
#endif

  fault::StartRecording();
  {
    File f;
    ASSERT_TRUE(f.Open(dir.File("c.bin"), OpenMode::Create));
    ASSERT_TRUE(f.Write("hello", 5));
    ASSERT_TRUE(f.Seek(2));
    ASSERT_TRUE(f.Write("LL", 2));
    ASSERT_TRUE(f.Seek(3));
    ASSERT_TRUE(f.Truncate());
    ASSERT_TRUE(f.Flush());
    ASSERT_TRUE(f.Close());
    std::string read;
    ASSERT_TRUE(ReadWholeFile(p, read));  // reads are not recorded
  }
  ASSERT_TRUE(RenameFile(dir.File("c.bin"), dir.File("d.bin")));
  ASSERT_TRUE(AtomicReplace(dir.File("d.bin"), dir.File("e.bin")));
  ASSERT_TRUE(DeleteFileAt(dir.File("e.bin")));
  EXPECT_FALSE(DeleteFileAt(dir.File("e.bin"))) << "a failed operation is not recorded";
  const std::vector<fault::Recorded> log = fault::StopRecording();
  using Kind = fault::Recorded::Kind;
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0].kind, Kind::Create);
  EXPECT_EQ(log[0].path, dir.File("c.bin"));
  EXPECT_EQ(log[1].kind, Kind::Write);
  EXPECT_EQ(log[1].position, 0);
  EXPECT_EQ(log[1].bytes, "hello");
  EXPECT_EQ(log[2].kind, Kind::Write);
  EXPECT_EQ(log[2].position, 2);
  EXPECT_EQ(log[2].bytes, "LL");
  EXPECT_EQ(log[3].kind, Kind::Truncate);
  EXPECT_EQ(log[3].position, 3);
  EXPECT_EQ(log[4].kind, Kind::Flush);
  EXPECT_EQ(log[5].kind, Kind::Rename);
  EXPECT_EQ(log[5].to, dir.File("d.bin"));
  EXPECT_EQ(log[6].kind, Kind::Replace);
  EXPECT_EQ(log[6].path, dir.File("d.bin"));
  EXPECT_EQ(log[6].to, dir.File("e.bin"));
  EXPECT_EQ(log[7].kind, Kind::Delete);
  EXPECT_TRUE(fault::StopRecording().empty()) << "off: nothing more is kept";
}

// A torn journal (its checksum does not match) means the file was never
// touched: recovery removes it and leaves the file as it is.
TEST(PowerCut, ATornJournalIsRemovedAndTheFileLeftAlone) {
  TempDir dir;
  const std::string p = dir.File("a.mp3");
  const std::string content = Audio(3000) + V1Block();
  WriteAll(p, content);
  WriteAll(JournalPathOf(p), std::string("LRBXJNL1") + std::string(40, '\x01'));
  EXPECT_TRUE(RecoverInterruptedSave(p));
  EXPECT_EQ(ReadAll(p), content);
  EXPECT_FALSE(std::filesystem::exists(JournalPathOf(p)));
  // A "~" without the redo trailer is someone else's, or a copy that never
  // replaced the file: it is left alone.
  WriteAll(p + "~", "someone else's file, long enough for a trailer");
  EXPECT_TRUE(RecoverInterruptedSave(p));
  EXPECT_EQ(ReadAll(p), content);
  EXPECT_EQ(ReadAll(p + "~"), "someone else's file, long enough for a trailer");
}

// The generic write in place: a grow, a cut, and a write that both
// overwrites and grows, each made undone by its journal.
TEST(PowerCut, JournaledWriteInPlaceShapes) {
  TempDir dir;
  const std::string p = dir.File("a.bin");
  struct Shape {
    int64_t offset;
    std::string data;
    int64_t new_size;
  } shapes[] = {{100, "xyz", kSameSize}, {1000, std::string(50, 'g'), 1050}, {400, "", 400},
                {900, std::string(300, 'h'), 1200}, {10, "ab", 2000}};
  const std::string content = Audio(1000);
  for (const Shape& s : shapes) {
    WriteAll(p, content);
    std::string expected = content;
    const size_t size = s.new_size == kSameSize ? content.size() : static_cast<size_t>(s.new_size);
    expected.resize(std::max(expected.size(), static_cast<size_t>(s.offset) + s.data.size()), '\0');
    expected.replace(static_cast<size_t>(s.offset), s.data.size(), s.data);
    expected.resize(size, '\0');
    ASSERT_TRUE(WriteInPlaceJournaled(p, s.offset, s.data, s.new_size, 1000));
    EXPECT_EQ(ReadAll(p), expected);
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(p)));
    // Every failing step puts the old bytes back.
    for (int k = 1; k < 100; ++k) {
      WriteAll(p, content);
      fault::Arm(k);
      const bool ok = WriteInPlaceJournaled(p, s.offset, s.data, s.new_size, 1000);
      const bool fired = fault::Fired();
      fault::Disarm();
      EXPECT_TRUE(RecoverInterruptedSave(p));
      EXPECT_EQ(ReadAll(p), ok ? expected : content) << "failing operation " << k;
      EXPECT_FALSE(std::filesystem::exists(JournalPathOf(p)));
      if (!fired) break;
    }
  }
  WriteAll(p, content);
  EXPECT_FALSE(WriteInPlaceJournaled(p, 0, "x", kSameSize, 999)) << "the size changed";
  EXPECT_FALSE(WriteInPlaceJournaled(p, 1001, "x", 1002)) << "past the end";
  EXPECT_EQ(ReadAll(p), content);
}

}  // namespace
}  // namespace lirobox
