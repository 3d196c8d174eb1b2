// The analysis cache: one analysis per file version, the same results as the
// three readers give on their own, a bounded least-recently-used store, and
// several threads at once.
#include "columns/analysis_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "tests/plugin/mp3_bytes.h"
#include "tests/support/start_line.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::CbrMp3;
using testing::TempDir;
using testing::WriteAll;
using testing::XingMp3;

// A cache that asks the file system for the stamp at every Get.
constexpr std::chrono::steady_clock::duration kAskEveryTime{0};

// Writes `audio` to `path`, then the tags the flags ask for, with the
// library's own writers.
void WriteTagged(const std::string& path, const std::string& audio, bool v1, bool v2) {
  WriteAll(path, audio);
  if (v2) {
    TID3v2 tag;
    tag.SetTitleUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC");
    tag.SetArtistUtf8("Artist two");
    tag.SetAlbumUtf8("Album two");
    tag.SetCommentUtf8("Comment two");
    ASSERT_TRUE(tag.Save(path));
  }
  if (v1) {
    TID3v1 tag;
    tag.SetTitle("Title one");
    tag.SetArtist("Artist one");
    tag.SetYear("1999");
    tag.SetTrack(7);
    tag.SetGenreIndex(17);
    ASSERT_TRUE(tag.Save(path));
  }
}

// A value as text, to compare and to show.
std::string Show(const FieldValue& v) {
  return std::to_string(v.type) + ":" + std::string(v.text) + ":" + std::to_string(v.number);
}

// The analysis holds what the three readers, each on its own, give.
void ExpectSameAsReaders(const Analysis& a, const std::string& path) {
  TID3v1 v1;
  TID3v2 v2;
  TMPEGaudio mpeg;
  v1.Load(path);
  v2.Load(path);
  mpeg.Load(path);
  std::string scratch;
  for (int i = kFieldTitle; i <= kFieldTags; ++i) {
    const FieldValue expected = ValueOf(i, v1, v2, mpeg, FieldSource{}, scratch);
    EXPECT_EQ(Show(a.fields.Value(i)), Show(expected)) << FieldAt(i)->name;
    // Written straight into a buffer: the same bytes, whole or cut.
    for (TextUnits units : {TextUnits::Ansi, TextUnits::Wide}) {
      for (int size : {256, 7, 1}) {
        unsigned char got[256] = {}, want[256] = {};
        EXPECT_EQ(WriteFieldValue(a.fields.Value(i), units, got, size),
                  WriteFieldValue(expected, units, want, size))
            << FieldAt(i)->name << " in " << size << " bytes";
        EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << FieldAt(i)->name;
      }
    }
  }
  EXPECT_EQ(a.duration, mpeg.Duration());
  const WalkStart walk = WalkStartOf(mpeg);
  EXPECT_EQ(a.walk.first.Found, walk.first.Found);
  EXPECT_EQ(a.walk.first.Position, walk.first.Position);
  EXPECT_EQ(a.walk.first.Data, walk.first.Data);
  EXPECT_EQ(a.walk.id3v2_size, walk.id3v2_size);
  EXPECT_EQ(a.walk.id3v1, walk.id3v1);
  EXPECT_EQ(a.walk.vbr_header, walk.vbr_header);
}

void ExpectSameV1(const TID3v1& a, const TID3v1& b) {
  EXPECT_EQ(a.Present, b.Present);
  EXPECT_EQ(a.Version, b.Version);
  EXPECT_EQ(a.Title, b.Title);
  EXPECT_EQ(a.Artist, b.Artist);
  EXPECT_EQ(a.Album, b.Album);
  EXPECT_EQ(a.Year, b.Year);
  EXPECT_EQ(a.Comment, b.Comment);
  EXPECT_EQ(a.Track, b.Track);
  EXPECT_EQ(a.GenreIndex, b.GenreIndex);
}

void ExpectSameV2(const TID3v2& a, const TID3v2& b) {
  EXPECT_EQ(a.Present, b.Present);
  EXPECT_EQ(a.MajorVersion, b.MajorVersion);
  EXPECT_EQ(a.TagSize, b.TagSize);
  EXPECT_EQ(a.TitleUtf8(), b.TitleUtf8());
  EXPECT_EQ(a.ArtistUtf8(), b.ArtistUtf8());
  EXPECT_EQ(a.AlbumUtf8(), b.AlbumUtf8());
  EXPECT_EQ(a.CommentUtf8(), b.CommentUtf8());
  EXPECT_EQ(a.Title, b.Title);
}

void ExpectSameMpeg(const TMPEGaudio& a, const TMPEGaudio& b) {
  EXPECT_EQ(a.FileSize, b.FileSize);
  EXPECT_EQ(a.FirstFrame.Found, b.FirstFrame.Found);
  EXPECT_EQ(a.FirstFrame.Position, b.FirstFrame.Position);
  EXPECT_EQ(a.VBR.Found, b.VBR.Found);
  EXPECT_EQ(a.VBR.Frames, b.VBR.Frames);
  EXPECT_EQ(a.BitRate(), b.BitRate());
  EXPECT_EQ(a.SampleRate(), b.SampleRate());
  EXPECT_EQ(a.Duration(), b.Duration());
  EXPECT_EQ(a.ChannelMode(), b.ChannelMode());
  EXPECT_EQ(a.Encoder(), b.Encoder());
  EXPECT_EQ(a.TailVendorID, b.TailVendorID);
  ExpectSameV1(a.ID3v1, b.ID3v1);
  ExpectSameV2(a.ID3v2, b.ID3v2);
}

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  EXPECT_TRUE(FileStampOf(path, s)) << path;
  return s;
}

TEST(AnalysisCache, FileStampOfAFileOnly) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  FileStamp stamp;
  EXPECT_FALSE(FileStampOf(path, stamp));
  EXPECT_FALSE(FileStampOf(dir.File(""), stamp)) << "a folder";
  EXPECT_EQ(stamp, FileStamp{}) << "untouched";
  WriteAll(path, "12345");
  ASSERT_TRUE(FileStampOf(path, stamp));
  EXPECT_EQ(stamp.size, 5);
  EXPECT_NE(stamp.write_time, 0);
  fault::Arm(1);  // the fault seam counts it like every other operation
  EXPECT_FALSE(FileStampOf(path, stamp));
  EXPECT_TRUE(fault::Fired());
  fault::Disarm();
}

TEST(AnalysisCache, ResultsEqualTheThreeReadersWithOneOpen) {
  struct Case {
    const char* name;
    std::string audio;
    bool v1, v2;
  } cases[] = {
      {"CbrBothTags", CbrMp3(40000), true, true},
      {"XingId3v2Only", XingMp3(500), false, true},
      {"CbrId3v1Only", CbrMp3(20000), true, false},
      {"NoTags", CbrMp3(20000), false, false},
      // No frames: the MPEG analysis keeps nothing, the tags are still read.
      {"TagsWithoutFrames", std::string(6000, 'x'), true, true},
      {"TooShortForId3v1", std::string(100, 'x'), false, false},
      {"Empty", "", false, false},
  };
  TempDir dir;
  AnalysisCache cache(16);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".mp3");
    WriteTagged(path, c.audio, c.v1, c.v2);
    TMPEGaudio mpeg;
    mpeg.Load(path);

    fault::Arm(0);
    const auto a = cache.Get(path);
    EXPECT_EQ(fault::Opens(), 1);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->readable);
    EXPECT_EQ(a->stamp, StampOf(path));
    ExpectSameAsReaders(*a, path);

    // The overload on an open file gives what the one on a path gives, and
    // leaves the file open.
    File file;
    ASSERT_TRUE(file.Open(path, OpenMode::Read));
    TMPEGaudio from_file;
    EXPECT_EQ(from_file.Load(file, file.Size()), TMPEGaudio().Load(path));
    ExpectSameMpeg(from_file, mpeg);
    EXPECT_TRUE(file.IsOpen());
  }
  EXPECT_EQ(cache.Analyses(), static_cast<int>(std::size(cases)));
}

TEST(AnalysisCache, RepeatedGetsAnalyseOnlyOnce) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteTagged(path, CbrMp3(30000), true, true);
  AnalysisCache cache(4);
  fault::Arm(0);
  const auto first = cache.Get(path);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(cache.Get(path), first);
    EXPECT_EQ(cache.Get(path, StampOf(path)), first);
  }
  EXPECT_EQ(fault::Opens(), 1);
  EXPECT_EQ(cache.Analyses(), 1);
}

TEST(AnalysisCache, ChangedFileIsAnalysedAgain) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  } cases[] = {
      {"SizeChanged",
       [](const std::string& path) {
         TID3v1 tag;
         tag.SetTitle("New title");
         ASSERT_TRUE(tag.Save(path));  // appends 128 bytes
       }},
      {"TimeChangedOnly",
       [](const std::string& path) {
         const std::filesystem::path p(std::u8string(path.begin(), path.end()));
         std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) +
                                                 std::chrono::seconds(10));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("a.mp3");
    WriteTagged(path, CbrMp3(30000), false, false);
    AnalysisCache cache(4, kAskEveryTime);
    const auto before = cache.Get(path);
    c.change(path);
    const auto after = cache.Get(path);
    EXPECT_NE(after, before);
    EXPECT_EQ(cache.Analyses(), 2);
    EXPECT_EQ(after->stamp, StampOf(path));
    EXPECT_NE(after->stamp, before->stamp);
    ExpectSameAsReaders(*after, path);
    EXPECT_EQ(cache.Get(path), after);
    EXPECT_EQ(cache.Analyses(), 2);
    EXPECT_EQ(cache.Size(), 1u);
  }
}

// How long a looked-at stamp is trusted: as long as the cache is told, and
// no file system call in that time; after it the file is looked at again.
TEST(AnalysisCache, AStampIsTrustedForAShortTime) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteTagged(path, CbrMp3(30000), false, false);
  const auto moved_on = [&] {
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::seconds(10));
  };
  AnalysisCache cache(4, std::chrono::milliseconds(300));
  const auto first = cache.Get(path);
  fault::Arm(0);
  moved_on();
  EXPECT_EQ(cache.Get(path), first) << "within the time: the kept analysis";
  EXPECT_EQ(fault::Count(), 0) << "without asking the file system";
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  const auto later = cache.Get(path);
  EXPECT_NE(later, first);
  EXPECT_EQ(cache.Analyses(), 2);

  // A stamp from a listing counts as looked at, and one the caller gives is
  // always compared.
  moved_on();
  FileStamp now;
  ASSERT_TRUE(FileStampOf(path, now));
  const auto listed = cache.Get(path, now);
  EXPECT_NE(listed, later);
  EXPECT_EQ(cache.Get(path), listed);
  EXPECT_EQ(cache.Analyses(), 3);
  fault::Disarm();
}

TEST(AnalysisCache, LeastRecentlyUsedGoesFirst) {
  TempDir dir;
  std::vector<std::string> paths;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
    paths.push_back(dir.File(name));
    WriteAll(paths.back(), CbrMp3(5000));
  }
  const std::string &a = paths[0], &b = paths[1], &c = paths[2], &d = paths[3];
  AnalysisCache cache(3);
  cache.Get(a);
  cache.Get(b);
  cache.Get(c);
  cache.Get(a);  // b is now the least recently used
  EXPECT_EQ(cache.Analyses(), 3);
  cache.Get(d);  // b goes
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(cache.Analyses(), 4);
  cache.Get(a);
  cache.Get(c);
  cache.Get(d);
  EXPECT_EQ(cache.Analyses(), 4) << "a, c and d are kept";
  cache.Get(b);  // analysed again; a, the least recently used now, goes
  EXPECT_EQ(cache.Analyses(), 5);
  cache.Get(c);
  cache.Get(d);
  EXPECT_EQ(cache.Analyses(), 5);
  cache.Get(a);
  EXPECT_EQ(cache.Analyses(), 6);

  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  AnalysisCache one(0);  // keeps one all the same
  one.Get(a);
  one.Get(a);
  EXPECT_EQ(one.Analyses(), 1);
}

// The exact play time is kept in the analysis's entry: for that version of
// the file only, and for as long as the analysis is kept (one LRU order).
TEST(AnalysisCache, AnExactCountLivesWithItsAnalysis) {
  TempDir dir;
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3"), c = dir.File("c.mp3");
  for (const std::string& path : {a, b, c}) WriteAll(path, CbrMp3(5000));
  AnalysisCache cache(2, kAskEveryTime);
  const FileStamp stamp_a = cache.Get(a)->stamp;
  EXPECT_EQ(cache.ExactSeconds(a, stamp_a), std::nullopt) << "not counted yet";
  cache.KeepExactSeconds(a, stamp_a, 12.5);
  EXPECT_EQ(cache.ExactSeconds(a, stamp_a), 12.5);
  cache.KeepExactSeconds(b, cache.Get(b)->stamp, -1);  // no frames to count
  EXPECT_EQ(cache.ExactSeconds(b, cache.Get(b)->stamp), -1);

  // Another version of a: the count was of the old one.
  FileStamp other = stamp_a;
  other.size += 1;
  EXPECT_EQ(cache.ExactSeconds(a, other), std::nullopt);
  cache.KeepExactSeconds(a, other, 99);  // no entry of that version: nothing kept
  EXPECT_EQ(cache.ExactSeconds(a, stamp_a), 12.5);

  // b was used last; c pushes a out, and its count goes with it.
  cache.Get(b);
  cache.Get(c);
  EXPECT_EQ(cache.ExactSeconds(a, stamp_a), std::nullopt);
  EXPECT_EQ(cache.ExactSeconds(b, cache.Get(b)->stamp), -1);
  // A new analysis of the same path starts without a count.
  EXPECT_EQ(cache.Get(a)->stamp, stamp_a);
  EXPECT_EQ(cache.ExactSeconds(a, stamp_a), std::nullopt);
}

// A large cache is split by path into parts with an LRU order each: the
// bound holds for the whole, and what was just used stays.
TEST(AnalysisCache, ALargeCacheKeepsItsBound) {
  TempDir dir;
  constexpr int kFiles = 1300;
  constexpr std::size_t kKept = 1024;
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(dir.File(std::to_string(i) + ".mp3"));
    WriteAll(paths.back(), CbrMp3(1000 + i));
  }
  AnalysisCache cache(kKept);
  for (const std::string& path : paths) cache.Get(path);
  EXPECT_EQ(cache.Analyses(), kFiles);
  EXPECT_LE(cache.Size(), kKept);
  EXPECT_GE(cache.Size(), kKept * 3 / 4) << "no part may keep far less than its share";
  for (int i = kFiles - 20; i < kFiles; ++i) cache.Get(paths[i]);
  EXPECT_EQ(cache.Analyses(), kFiles) << "the last ones used are kept";
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
}

TEST(AnalysisCache, MissingFileIsUnreadableUntilItAppears) {
  TempDir dir;
  const std::string path = dir.File("later.mp3");
  AnalysisCache cache(4, kAskEveryTime);
  const auto missing = cache.Get(path);
  EXPECT_FALSE(missing->readable);
  EXPECT_FALSE(missing->walk.first.Found);
  EXPECT_EQ(missing->fields.Value(kFieldTags).type, ft_fieldempty);
  EXPECT_EQ(cache.Get(path), missing) << "not retried while still missing";
  EXPECT_EQ(cache.Analyses(), 1);

  WriteTagged(path, CbrMp3(30000), true, false);
  const auto present = cache.Get(path);
  EXPECT_TRUE(present->readable);
  EXPECT_TRUE(present->walk.first.Found);
  EXPECT_EQ(present->fields.Value(kFieldTags).text, "ID3v1");
  EXPECT_EQ(cache.Analyses(), 2);

  // A folder is no file either.
  EXPECT_FALSE(cache.Get(dir.File(""))->readable);
  // A stamp the caller has but a file that cannot be opened any more.
  std::filesystem::remove(std::filesystem::path(std::u8string(path.begin(), path.end())));
  EXPECT_TRUE(cache.Get(path, present->stamp)->readable)
      << "a kept analysis answers for the stamp it was made for";
  EXPECT_FALSE(cache.Get(path)->readable);
}

TEST(AnalysisCache, ThreadsShareOneAnalysisPerFile) {
  TempDir dir;
  constexpr int kFiles = 8;
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(dir.File("f" + std::to_string(i) + ".mp3"));
    WriteAll(paths.back(), CbrMp3(20000 + 1000 * i));
  }
  const auto size_of = [&](int i) { return int64_t{20000} + 1000 * i; };

  // The same file from several threads at once: one analysis, one result.
  {
    AnalysisCache cache(16);
    constexpr int kThreads = 4;
    testing::StartLine start(kThreads);
    std::vector<std::shared_ptr<const Analysis>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.ArriveAndWait();
        got[t] = cache.Get(paths[0]);
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(cache.Analyses(), 1);
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(got[0]->stamp.size, size_of(0));
  }

  // Different files, each thread in its own order, then all of them again:
  // every file once.
  {
    AnalysisCache cache(16);
    constexpr int kThreads = 3;
    testing::StartLine start(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.ArriveAndWait();
        for (int round = 0; round < 2; ++round) {
          for (int k = 0; k < kFiles; ++k) {
            const int i = (k * (t + 1) + t) % kFiles;
            if (cache.Get(paths[i])->stamp.size != size_of(i)) ++wrong;
          }
        }
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cache.Analyses(), kFiles);
  }

  // A cache smaller than the set: entries come and go under the threads,
  // and every answer still belongs to its file.
  {
    AnalysisCache cache(3);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int k = 0; k < 5 * kFiles; ++k) {
          const int i = (k + 3 * t) % kFiles;
          if (cache.Get(paths[i])->stamp.size != size_of(i)) ++wrong;
        }
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.Size(), 3u);
  }
}

}  // namespace
}  // namespace lirobox
