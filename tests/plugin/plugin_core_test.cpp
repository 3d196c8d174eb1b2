// The binding of the operations for the exports: FsInit, the brackets
// without meaning, FsGetFile of no entry, and the test fixture's own check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/panel_fixture.h"

namespace lirobox {
namespace {

using namespace testing;

class PluginCore : public PanelTest {};

TEST_F(PluginCore, InitStoresNumberAndReadsSettings) {
  EXPECT_TRUE(PlayerJournal().empty());
  // The settings were read: a command runs (none does without them).
  EXPECT_EQ(plugin->FsExecuteFile("\\", "quote about"), FS_EXEC_OK);
  // The number is the one the progress reports carry.
  Settings().DisplayMode = 2;
  Entries() = {"C:\\a.mp3", "C:\\b.mp3"};
  List();
  ASSERT_EQ(platform.progress.size(), 1u);
  EXPECT_EQ(platform.progress[0].plugin, 7);
}

TEST_F(PluginCore, StatusPairsWithoutMeaningDoNothing) {
  for (int startEnd : {0, 1, 2, -1}) {
    for (int op : {0, 4, 6, 7, 9}) plugin->FsStatusInfo(startEnd, op);
  }
  plugin->FsStatusInfo(2, FS_STATUS_OP_DELETE);
  plugin->FsStatusInfo(2, FS_STATUS_OP_PUT_MULTI);
  EXPECT_TRUE(PlayerJournal().empty());
  EXPECT_FALSE(FileExists(Settings().TempPlaylist));
}

TEST_F(PluginCore, GetFileOfNoEntryCopiesNothing) {
  EXPECT_EQ(plugin->FsGetFile("\\", dir.File("copy.mp3"), 0), FS_FILE_NOTFOUND);
  EXPECT_EQ(plugin->FsGetFile("", dir.File("copy.mp3"), 0), FS_FILE_NOTFOUND);
  EXPECT_FALSE(FileExists(dir.File("copy.mp3")));
}

TEST_F(PluginCore, HeldOpenSeesAnOpenPlaylist) {
  platform.player.Write();
  PlaylistReader reader;
  ASSERT_TRUE(reader.Open(platform.player.playlistFile));
  EXPECT_TRUE(PlaylistHeldOpen());
  reader.Close();
  EXPECT_FALSE(PlaylistHeldOpen());
}

}  // namespace
}  // namespace lirobox
