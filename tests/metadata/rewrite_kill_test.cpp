// A save that rewrites the file, killed (SIGKILL) at random moments: before
// the "~" file exists, while the audio is copied into it, while it is flushed,
// around the replace, and after. Whenever the saver dies, the file must be
// the old or the new content, byte for byte; nothing but the file and its
// "~" may be in the folder; and the next save must succeed with a "~" left
// behind. The saver is a separate program (rewrite_saver), started with
// fork and exec and killed after a delay spread over the length of a save.
//
// POSIX only. No result depends on how fast the machine is: the delays are
// scaled by a save timed here, and only the counts per phase are printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 200;
// Large enough that the copy and the flush take most of a save.
constexpr size_t kAudioSize = size_t{4} << 20;

// A small ID3v2.3 tag (a title, 20 bytes of padding), then MPEG-1 Layer III
// frames of 417 bytes.
std::string OldFile() {
  Bytes b;
  const Bytes frames = Bytes().frame("TIT2", Bytes::Latin1Text("Old title"));
  b.id3v2Header(3, 0, 0, static_cast<uint32_t>(frames.size() + 20)).append(frames).zeros(20);
  std::string out = b.str();
  out.reserve(out.size() + kAudioSize);
  std::string frame = Bytes().u8({0xFF, 0xFB, 0x90, 0x00}).str();
  for (size_t i = 4; i < 417; ++i) frame.push_back(static_cast<char>(i * 37 + 11));
  while (out.size() < kAudioSize) {
    out += frame;
    // Each frame differs from the last, so a misplaced block shows.
    out[out.size() - 1] = static_cast<char>(out.size() / 417);
  }
  return out;
}

// Starts the saver on `path`; its pid.
pid_t StartSaver(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(REWRITE_SAVER, REWRITE_SAVER, path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The saver's wait status.
int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

// A save run to its end: true when the saver exited with 0.
bool SaveToEnd(const std::string& path) {
  const int status = Reap(StartSaver(path));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> FolderNames(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Where a kill found the save, told by what it left.
enum Phase { kBeforeTemp, kMidCopy, kCopied, kReplaced, kFinished, kPhases };
constexpr const char* kPhaseNames[kPhases] = {
    "before the ~ file", "mid-copy", "copied, flush or replace pending",
    "killed after the replace", "ended before the kill"};

TEST(RewriteKill, FileIsOldOrNewWheneverTheSaverDies) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const std::string temp = path + "~";
  const std::string old_content = OldFile();

  // The new content, and how long a whole save takes (the median of five).
  std::vector<double> took;
  for (int i = 0; i < 5; ++i) {
    WriteAll(path, old_content);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(SaveToEnd(path));
    took.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::sort(took.begin(), took.end());
  const double save_seconds = took[took.size() / 2];
  const std::string new_content = ReadAll(path);
  ASSERT_NE(new_content, old_content);
  ASSERT_EQ(new_content.size(), old_content.size() - old_content.find('\xFF') + 4096);
  ASSERT_EQ(FolderNames(dir), std::vector<std::string>{"song.mp3"});

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  int counts[kPhases] = {};
  // Delays from 0 to 1.25 saves, one in each of kKills equal steps, in a
  // random order.
  std::vector<int> steps(kKills);
  for (int i = 0; i < kKills; ++i) steps[i] = i;
  std::shuffle(steps.begin(), steps.end(), random);
  for (int step : steps) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
    WriteAll(path, old_content);
    std::filesystem::remove(temp);
    const auto delay = std::chrono::duration<double>(1.25 * save_seconds * (step + within(random)) / kKills);

    const pid_t pid = StartSaver(path);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    const int status = Reap(pid);

    const std::string content = ReadAll(path);
    const bool is_old = content == old_content;
    ASSERT_TRUE(is_old || content == new_content) << "the file is neither old nor new, "
                                                  << content.size() << " bytes";
    const std::vector<std::string> names = FolderNames(dir);
    const bool has_temp = std::filesystem::exists(temp);
    EXPECT_EQ(names.size(), has_temp ? 2u : 1u);
    EXPECT_EQ(names.front(), "song.mp3");
    Phase phase = kFinished;
    if (WIFSIGNALED(status)) {
      if (!is_old) {
        phase = kReplaced;
      } else if (!has_temp) {
        phase = kBeforeTemp;
      } else {
        phase = std::filesystem::file_size(temp) < new_content.size() ? kMidCopy : kCopied;
      }
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_FALSE(is_old);
    }
    ++counts[phase];
    // A "~" file left behind does not stand in the way of the next save,
    // which takes it over and leaves nothing beside the file.
    if (has_temp) {
      ASSERT_TRUE(SaveToEnd(path));
      ASSERT_TRUE(ReadAll(path) == new_content);
      EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"song.mp3"});
    }
  }

  std::printf("save of %zu bytes: %.1f ms; %d kills:\n", old_content.size(), save_seconds * 1e3,
              kKills);
  for (int p = 0; p < kPhases; ++p) std::printf("  %-34s %d\n", kPhaseNames[p], counts[p]);
  // The point of the test: saves killed in the middle of the copy.
  EXPECT_GT(counts[kMidCopy], 0);
}

}  // namespace
}  // namespace lirobox
