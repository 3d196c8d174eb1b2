// The entries' icons: the player's current entry playing or paused, entries
// whose files are missing, and what it costs to answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "metadata/id3v2.h"
#include "tests/plugin/panel_fixture.h"

namespace lirobox {
namespace {

using namespace testing;

const char* Name(EntryIcon icon) {
  switch (icon) {
    case EntryIcon::Default: return "default";
    case EntryIcon::Playing: return "playing";
    case EntryIcon::Paused: return "paused";
    case EntryIcon::Missing: return "missing";
    case EntryIcon::Delayed: return "delayed";
  }
  return "?";
}

class EntryIcons : public PanelTest {
 protected:
  // Three entries: a and c found by the listing, b not; c is the player's
  // current entry (index 2).
  void ThreeEntries() {
    a = MakeFile("a.mp3");
    b = dir.File("b.mp3");
    c = MakeFile("c.mp3");
    platform.files[a] = Facts(0x20, 10);
    platform.files[c] = Facts(0x20, 30);
    Entries() = {a, b, c};
    platform.player.position = 2;
  }

  std::vector<std::string> Icons(const std::vector<std::string>& paths, bool background = false) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(Name(plugin->FsExtractCustomIcon("\\" + p, background)));
    return out;
  }

  std::string a, b, c;
};

TEST_F(EntryIcons, CurrentEntryAndMissingFilesInTheModesThatReadFileData) {
  struct Case {
    int displayMode;
    int32_t playState;
    std::vector<std::string> icons;  // a, b, c
  };
  const Case cases[] = {
      {1, 1, {"default", "missing", "playing"}},
      {1, 3, {"default", "missing", "paused"}},
      {1, 0, {"default", "missing", "default"}},  // stopped: no mark
      {2, 1, {"default", "missing", "playing"}},
      {2, 3, {"default", "missing", "paused"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE("mode " + std::to_string(t.displayMode) + " state " + std::to_string(t.playState));
    ThreeEntries();
    Settings().DisplayMode = t.displayMode;
    platform.player.playState = t.playState;
    PlayerJournal().clear();
    ASSERT_EQ(List().size(), 3u);
    // Two questions per listing, none per entry: the current entry only of
    // a player that plays or pauses.
    Journal asked = t.playState ? Journal{"120", "124", "104", "125"} : Journal{"120", "124", "104"};
    EXPECT_EQ(PlayerJournal(), asked);
    const int looks = platform.findDataCalls.load();
    EXPECT_EQ(Icons({a, b, c}), t.icons);
    EXPECT_EQ(Icons({a, b, c}, true), t.icons);
    EXPECT_EQ(platform.findDataCalls.load(), looks);
    EXPECT_EQ(PlayerJournal(), asked);
  }
}

TEST_F(EntryIcons, AnswersComeFromTheListingNotTheDisk) {
  ThreeEntries();
  Settings().DisplayMode = 1;
  platform.player.playState = 1;
  ASSERT_EQ(List().size(), 3u);
  // The disk changes after the listing: the icons show what was listed
  // until the next listing.
  std::filesystem::remove(a);
  WriteAll(b, "back");
  EXPECT_EQ(Icons({a, b}), (std::vector<std::string>{"default", "missing"}));
  platform.files.erase(a);
  platform.files[b] = Facts(0x20, 4);
  ASSERT_EQ(List().size(), 3u);
  EXPECT_EQ(Icons({a, b}), (std::vector<std::string>{"missing", "default"}));
}

TEST_F(EntryIcons, NamesOnlyModeLooksInTheBackgroundOnce) {
  ThreeEntries();
  Settings().DisplayMode = 0;
  platform.player.playState = 3;
  ASSERT_EQ(List().size(), 3u);
  // The current entry is known at once; the others wait for a background look.
  EXPECT_EQ(Icons({a, b, c}), (std::vector<std::string>{"delayed", "delayed", "paused"}));
  EXPECT_EQ(Icons({a, b, c}, true), (std::vector<std::string>{"default", "missing", "paused"}));
  // Known from then on, in the foreground too, without another look.
  std::filesystem::remove(a);
  EXPECT_EQ(Icons({a, b}), (std::vector<std::string>{"default", "missing"}));
  EXPECT_EQ(platform.findDataCalls.load(), 0);
}

TEST_F(EntryIcons, OtherNamesAndPlayerAnswersGetTheDefault) {
  ThreeEntries();
  Settings().DisplayMode = 1;
  platform.player.playState = 1;
  platform.player.position = 3;  // past the end: nothing is marked
  ASSERT_EQ(List().size(), 3u);
  EXPECT_EQ(Icons({a, b, c}), (std::vector<std::string>{"default", "missing", "default"}));
  for (const char* name : {"", "\\", "\\C:\\not listed.mp3", "no backslash"}) {
    EXPECT_EQ(plugin->FsExtractCustomIcon(name, true), EntryIcon::Default) << name;
  }
  // A player that is not running marks nothing and the listing still shows.
  platform.player.running = false;
  platform.player.startable = false;
  Settings().DisplayMode = 1;
  List();
  EXPECT_EQ(Icons({c}), (std::vector<std::string>{"default"}));
}

TEST_F(EntryIcons, TheSameFileTwiceIsMarkedByName) {
  // The file manager asks by name, so both entries of a file listed twice
  // show the mark of the one the player is on.
  ThreeEntries();
  Entries() = {a, c, a};
  platform.player.position = 2;
  platform.player.playState = 1;
  Settings().DisplayMode = 1;
  ASSERT_EQ(List().size(), 3u);
  EXPECT_EQ(Icons({a, c}), (std::vector<std::string>{"playing", "default"}));
}

// The thumbnail's picture: the entry's front cover, else its first picture;
// nothing for an entry without one, a missing file, the root or a name the
// listing did not give.
TEST_F(EntryIcons, TheCoverOfAnEntryIsItsFrontElseItsFirstPicture) {
  const std::string audio(2000, '\x55');
  auto tagged = [&](const std::string& name, std::vector<NewPicture> pictures) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteWholeFile(path, audio));
    TID3v2 tag;
    tag.SetTitle("t");
    for (NewPicture& p : pictures) tag.SetPicture(std::move(p));
    EXPECT_TRUE(tag.Save(path));
    return path;
  };
  const std::string front(5000, '\x01'), back(300, '\x02'), artist(200, '\x03');
  const std::string both = tagged("both.mp3", {{kBackCover, "image/jpeg", "", back},
                                               {kFrontCover, "image/png", "", front}});
  const std::string backOnly = tagged("back.mp3", {{kBackCover, "image/jpeg", "", back},
                                                   {kPictureArtist, "image/jpeg", "", artist}});
  const std::string none = tagged("none.mp3", {});
  const std::string gone = dir.File("gone.mp3");
  Entries() = {both, backOnly, none, gone};
  List();
  EXPECT_EQ(plugin->EntryCover("\\" + both), front);
  EXPECT_EQ(plugin->EntryCover("\\" + backOnly), back);
  EXPECT_FALSE(plugin->EntryCover("\\" + none));
  EXPECT_FALSE(plugin->EntryCover("\\" + gone));
  EXPECT_FALSE(plugin->EntryCover("\\"));
  EXPECT_FALSE(plugin->EntryCover("\\" + dir.File("not-listed.mp3")));
}

}  // namespace
}  // namespace lirobox
