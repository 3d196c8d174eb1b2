// The column values: delayed and background gets of the slow field, a
// stopped walk, several threads, a file that changes, and how many times a
// file is opened for all its fields.
#include "columns/column_values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "tests/plugin/mp3_bytes.h"
#include "tests/support/column_answer.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::CbrMp3;
using testing::TempDir;
using testing::WriteAll;

// MPEG 1 Layer III 44,100 Hz stereo frames at 128 kbit/s (417 bytes) and at
// 320 kbit/s (1,044 bytes), 1,152 samples each.
Bytes Frame(bool high) {
  Bytes b;
  b.u8({0xFF, 0xFB, high ? 0xE0u : 0x90u, 0x00}).fill((high ? 1044 : 417) - 4, 0x11);
  return b;
}

// A VBR file without a VBR header: `count` frames, every third at 320 kbit/s.
// Its play time by the first frame's bit rate is far from the real one.
std::string VbrWithoutHeader(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.append(Frame(i % 3 == 2));
  return b.str();
}

double PlayTime(int frames) { return frames * 1152.0 / 44100.0; }

using Answer = testing::ColumnAnswer;
using testing::SetTitle;

Answer Get(ColumnValues& columns, const std::string& path, int field, int flags = 0) {
  Answer a{};
  a.type = columns.Get(path, field, TextUnits::Ansi, a.buffer, sizeof a.buffer, flags);
  return a;
}

TEST(Columns, ExactLengthIsDelayedInTheForegroundAndWalkedOnceInTheBackground) {
  TempDir dir;
  const std::string path = dir.File("vbr.mp3");
  constexpr int kFrames = 3000;  // about 78 s; by the first frame's rate about 108 s
  WriteAll(path, VbrWithoutHeader(kFrames));
  ColumnValues columns(16);

  // The foreground gets every fast field at once, and the slow one later.
  EXPECT_EQ(Get(columns, path, kFieldSeconds, CONTENT_DELAYIFSLOW).type, ft_numeric_32);
  EXPECT_EQ(Get(columns, path, kFieldExactLength, CONTENT_DELAYIFSLOW).type, ft_delayed);
  EXPECT_EQ(columns.FrameWalks(), 0);

  const Answer exact = Get(columns, path, kFieldExactLength);
  ASSERT_EQ(exact.type, ft_time);
  EXPECT_EQ(exact.Seconds(), static_cast<int>(PlayTime(kFrames)));
  EXPECT_NE(exact.Seconds(), Get(columns, path, kFieldSeconds).Number());
  EXPECT_EQ(columns.FrameWalks(), 1);

  // Known now: the foreground gets it without another walk.
  const Answer again = Get(columns, path, kFieldExactLength, CONTENT_DELAYIFSLOW);
  EXPECT_EQ(again.type, ft_time);
  EXPECT_EQ(again.Seconds(), exact.Seconds());
  EXPECT_EQ(columns.FrameWalks(), 1);
  EXPECT_EQ(columns.Cache().Analyses(), 1);
}

TEST(Columns, AnswersWithoutAWalk) {
  TempDir dir;
  const std::string no_audio = dir.File("text.mp3");
  WriteAll(no_audio, std::string(5000, 'x'));
  const std::string missing = dir.File("gone.mp3");
  ColumnValues columns(16);

  struct Case {
    const char* name;
    std::string path;
    int field;
    int flags;
    int type;
  } cases[] = {
      {"no frames: nothing to count", no_audio, kFieldExactLength, 0, ft_fieldempty},
      {"no frames, foreground", no_audio, kFieldExactLength, CONTENT_DELAYIFSLOW, ft_fieldempty},
      {"missing file", missing, kFieldExactLength, 0, ft_fileerror},
      {"missing file, foreground", missing, kFieldTitle, CONTENT_DELAYIFSLOW, ft_fileerror},
      {"past the engine's fields (the panel's Position)", no_audio, kContentFieldCount, 0,
       ft_nosuchfield},
      {"past the panel's fields", no_audio, kContentFieldCount + 2, 0, ft_nosuchfield},
      {"negative index", no_audio, -1, 0, ft_nosuchfield},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Get(columns, c.path, c.field, c.flags).type, c.type);
  }
}

TEST(Columns, StopEndsAWalkAndKeepsNothing) {
  TempDir dir;
  const std::string path = dir.File("long.mp3");
  constexpr int kFrames = 60000;  // about 38 MB: a walk of many blocks
  WriteAll(path, VbrWithoutHeader(kFrames));
  // Another thread stops it: for this file, as the file manager does when
  // the user leaves the folder, or all walks, when it unloads the plugin.
  const std::pair<const char*, std::function<void(ColumnValues&)>> stops[] = {
      {"Stop", [&](ColumnValues& c) { c.Stop(path); }},
      {"StopAll", [](ColumnValues& c) { c.StopAll(); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    // On a loaded machine the stopping thread may not run before the walk
    // ends: then the walk was not stopped, and the case is tried again with
    // a new store until a stop lands.
    bool landed = false;
    for (int attempt = 0; attempt < 20 && !landed; ++attempt) {
      ColumnValues columns(16);
      ASSERT_EQ(Get(columns, path, kFieldTitle).type, ft_fieldempty);  // analysed

      std::atomic<bool> done{false};
      auto get = std::async(std::launch::async, [&] {
        const Answer a = Get(columns, path, kFieldExactLength);
        done = true;
        return a;
      });
      while (!done) {
        stop(columns);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      const Answer stopped = get.get();
      if (stopped.type == ft_time) {  // the walk ended first, whole
        EXPECT_EQ(stopped.Seconds(), static_cast<int>(PlayTime(kFrames)));
        continue;
      }
      landed = true;
      EXPECT_EQ(stopped.type, ft_fieldempty);
      EXPECT_EQ(columns.FrameWalks(), 0);

      // Nothing stopped is kept: the next background get walks to the end.
      const Answer exact = Get(columns, path, kFieldExactLength);
      ASSERT_EQ(exact.type, ft_time);
      EXPECT_EQ(exact.Seconds(), static_cast<int>(PlayTime(kFrames)));
      EXPECT_EQ(columns.FrameWalks(), 1);
      // A stop when no walk is on does nothing.
      stop(columns);
      EXPECT_EQ(Get(columns, path, kFieldExactLength).type, ft_time);
    }
    EXPECT_TRUE(landed) << "no stop landed during a walk in 20 tries";
  }
}

TEST(Columns, TwoThreadsAskingForDifferentFiles) {
  TempDir dir;
  constexpr int kFiles = 24;
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(dir.File("f" + std::to_string(i) + ".mp3"));
    WriteAll(paths.back(), VbrWithoutHeader(100 + i * 30));
    SetTitle(paths.back(), "Title " + std::to_string(i));
  }
  ColumnValues columns(64);
  // One thread as the foreground (fast fields, Exact length delayed), one
  // as the background (Exact length), each starting at another end.
  auto ask = [&](bool background) {
    std::vector<std::string> errors;
    for (int k = 0; k < kFiles; ++k) {
      const int i = background ? kFiles - 1 - k : k;
      const Answer title = Get(columns, paths[i], kFieldTitle, background ? 0 : CONTENT_DELAYIFSLOW);
      if (title.type != ft_string || title.Text() != "Title " + std::to_string(i)) {
        errors.push_back("title of " + std::to_string(i));
      }
      const Answer exact =
          Get(columns, paths[i], kFieldExactLength, background ? 0 : CONTENT_DELAYIFSLOW);
      const int frames = 100 + i * 30;
      const bool right = background ? exact.type == ft_time &&
                                          exact.Seconds() == static_cast<int>(PlayTime(frames))
                                    : exact.type == ft_delayed || exact.type == ft_time;
      if (!right) errors.push_back("exact length of " + std::to_string(i));
    }
    return errors;
  };
  auto foreground = std::async(std::launch::async, ask, false);
  auto background = std::async(std::launch::async, ask, true);
  EXPECT_EQ(foreground.get(), std::vector<std::string>{});
  EXPECT_EQ(background.get(), std::vector<std::string>{});
  EXPECT_EQ(columns.Cache().Analyses(), kFiles);
  EXPECT_EQ(columns.FrameWalks(), kFiles);
}

TEST(Columns, AChangedFileIsAnalysedAndWalkedAgain) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteAll(path, VbrWithoutHeader(400));
  SetTitle(path, "Before");
  ColumnValues columns(16, std::chrono::steady_clock::duration::zero());
  EXPECT_EQ(Get(columns, path, kFieldTitle).Text(), "Before");
  const int before = Get(columns, path, kFieldExactLength).Seconds();
  EXPECT_EQ(Get(columns, path, kFieldArtist).type, ft_fieldempty);
  EXPECT_EQ(columns.Cache().Analyses(), 1);

  // Longer audio and another title; the time is moved on as well, so the
  // change is seen however coarse the file system's clock is.
  WriteAll(path, VbrWithoutHeader(800));
  SetTitle(path, "After");
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_EQ(Get(columns, path, kFieldTitle).Text(), "After");
  const Answer exact = Get(columns, path, kFieldExactLength);
  EXPECT_EQ(exact.Seconds(), static_cast<int>(PlayTime(800)));
  EXPECT_NE(exact.Seconds(), before);
  EXPECT_EQ(columns.Cache().Analyses(), 2);
  EXPECT_EQ(columns.FrameWalks(), 2);

  // Only the time moved: that is a new version too.
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_EQ(Get(columns, path, kFieldTitle).Text(), "After");
  EXPECT_EQ(columns.Cache().Analyses(), 3);
}

// The fields of one file asked in a row are answered from the last analysis
// without a look-up, but never longer than its stamp is trusted.
TEST(Columns, ARowOfGetsTrustsTheStampOnlyForItsTime) {
  TempDir dir;
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  WriteAll(a, CbrMp3(16000));
  WriteAll(b, CbrMp3(32000));
  SetTitle(a, "Old");
  ColumnValues columns(16, std::chrono::milliseconds(300));
  fault::Arm(0);
  EXPECT_EQ(Get(columns, a, kFieldTitle).Text(), "Old");
  const int first = fault::Count();
  for (int field = 0; field < kContentFieldCount; ++field) {
    if (field != kFieldExactLength) Get(columns, a, field);
  }
  EXPECT_EQ(fault::Count(), first) << "the rest of the row asks the file system nothing";

  SetTitle(a, "New");
  std::filesystem::last_write_time(a, std::filesystem::last_write_time(a) +
                                          std::chrono::seconds(10));
  EXPECT_EQ(Get(columns, b, kFieldSeconds).Number(), 2);  // another file between
  EXPECT_EQ(Get(columns, a, kFieldTitle).Text(), "Old") << "still within its time";
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(Get(columns, a, kFieldTitle).Text(), "New");
  EXPECT_EQ(columns.Cache().Analyses(), 3);
  fault::Disarm();
}

TEST(Columns, AForgottenFileIsReadAgainAtOnce) {
  // A program of ours saved new tags: within the stamp's trusted time the
  // next get still reads the file again, in this file's row and the
  // cache alike; other files keep their analyses.
  TempDir dir;
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  WriteAll(a, CbrMp3(16000));
  WriteAll(b, CbrMp3(32000));
  SetTitle(a, "Old");
  SetTitle(b, "Other");
  ColumnValues columns(16, std::chrono::hours(1));
  EXPECT_EQ(Get(columns, b, kFieldTitle).Text(), "Other");
  EXPECT_EQ(Get(columns, a, kFieldTitle).Text(), "Old");
  SetTitle(a, "New");
  EXPECT_EQ(Get(columns, a, kFieldTitle).Text(), "Old") << "trusted";
  columns.Forget(a);
  EXPECT_EQ(Get(columns, a, kFieldTitle).Text(), "New");
  columns.Forget(dir.File("never asked.mp3"));
  EXPECT_EQ(Get(columns, b, kFieldTitle).Text(), "Other");
  EXPECT_EQ(columns.Cache().Analyses(), 3);
}

TEST(Columns, EveryFieldOfAFileTakesOneOpenAndTheWalkOneMore) {
  TempDir dir;
  const std::string path = dir.File("tagged.mp3");
  WriteAll(path, VbrWithoutHeader(200));
  SetTitle(path, "One open");
  ColumnValues columns(16);
  fault::Arm(0);
  for (int field = 0; field < kContentFieldCount; ++field) {
    if (field != kFieldExactLength) Get(columns, path, field, CONTENT_DELAYIFSLOW);
  }
  EXPECT_EQ(fault::Opens(), 1);
  Get(columns, path, kFieldExactLength);
  EXPECT_EQ(fault::Opens(), 2);
  for (int field = 0; field < kContentFieldCount; ++field) Get(columns, path, field);
  EXPECT_EQ(fault::Opens(), 2);
  fault::Disarm();
}

}  // namespace
}  // namespace lirobox
