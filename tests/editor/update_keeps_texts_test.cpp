// "Update" without edits loses no text: every file of the no-loss property
// (tests/support/id3v2_resave.h: every field in every text encoding, tag
// version and text) opened in the editor's window logic with a fake view,
// "Update" pressed at once, and mutagen reads every frame of the ID3v2 tag
// as before; the audio and the ID3v1 block stay as they were. Skips itself
// without python3 and mutagen.
#include <gtest/gtest.h>

#include <string>

#include "editor/form_logic.h"
#include "tests/editor/fake_view.h"
#include "tests/support/id3v2_resave.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::FakeView;
using testing::ReadAll;
using testing::TempDir;

TEST(EditorUpdate, WithoutEditsKeepsEveryText) {
  const std::string python = testing::PythonWithModule("mutagen");
  if (python.empty()) GTEST_SKIP() << "python3 with mutagen not available";
  TempDir dir;
  const std::vector<std::string> paths =
      testing::resave::ExpectEveryTextKept(python, dir, [](const std::string& p) {
        FakeView view;
        TForm1 form(view, "\"lirotag.exe\" " + p);
        form.FormCreate();
        ASSERT_EQ(view.closed, 0) << p;
        form.UpdateClick();
        EXPECT_TRUE(view.errors.empty()) << p;
        EXPECT_EQ(view.closed, 1) << p;
      });
  const std::string tail = testing::resave::AudioAndId3v1();
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    const std::string file = ReadAll(p);
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail) << "audio and ID3v1 untouched";
  }
}

}  // namespace
}  // namespace lirobox
