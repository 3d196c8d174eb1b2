// A save through TID3v2 without edits loses no text (the files and the
// limits: tests/support/id3v2_resave.h), and leaves the audio and the ID3v1
// block as they were. Skips itself without python3 and mutagen.
#include <gtest/gtest.h>

#include <map>

#include <string>

#include "metadata/id3v2.h"
#include "tests/support/id3v2_resave.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::ReadAll;
using testing::TempDir;

TEST(Id3v2Resave, EveryTextReadsTheSameAfterASaveWithoutEdits) {
  const std::string python = testing::PythonWithModule("mutagen");
  if (python.empty()) GTEST_SKIP() << "python3 with mutagen not available";
  TempDir dir;
  std::map<std::string, int> versions;
  const std::vector<std::string> paths =
      testing::resave::ExpectEveryTextKept(python, dir, [&versions](const std::string& p) {
        TID3v2 tag;
        ASSERT_TRUE(tag.Load(p)) << p;
        versions[p] = tag.MajorVersion;
        ASSERT_TRUE(tag.Save(p)) << p;
      });
  const std::string tail = testing::resave::AudioAndId3v1();
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    const std::string file = ReadAll(p);
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail) << "audio and ID3v1 untouched";
    TID3v2 tag;
    ASSERT_TRUE(tag.Load(p));
    EXPECT_EQ(tag.MajorVersion, versions[p] == 2 ? 3 : versions[p]) << "the tag keeps its version";
  }
}

}  // namespace
}  // namespace lirobox
