#include "player/player_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lirobox {
namespace {

struct Sent {
  uint32_t msg;
  int32_t wParam;
  int32_t lParam;
  bool operator==(const Sent&) const = default;
};

class RecordingLink : public PlayerLink {
 public:
  bool WinampRunning() override { return true; }
  int32_t SendWinamp(uint32_t msg, int32_t wParam, int32_t lParam) override {
    sent.push_back({msg, wParam, lParam});
    return answer;
  }
  void AddToPlaylist(const std::string&) override {}

  std::vector<Sent> sent;
  int32_t answer = 0;
};

TEST(PlayerLink, EachOperationSendsItsMessage) {
  struct Case {
    const char* name;
    std::function<void(PlayerLink&)> call;
    Sent sent;
  };
  const Case cases[] = {
      {"WritePlaylist", [](PlayerLink& l) { l.WritePlaylist(); }, {1024, 0, 120}},
      {"ClearPlaylist", [](PlayerLink& l) { l.ClearPlaylist(); }, {1024, 0, 101}},
      {"SetPlaylistPos", [](PlayerLink& l) { l.SetPlaylistPos(7); }, {1024, 7, 121}},
      {"SetPlaylistPosMinusOneIsSentUnchanged", [](PlayerLink& l) { l.SetPlaylistPos(-1); },
       {1024, -1, 121}},
      {"GetListLength", [](PlayerLink& l) { l.GetListLength(); }, {1024, 0, 124}},
      {"Stop", [](PlayerLink& l) { l.Stop(); }, {273, 40047, 0}},
      {"Play", [](PlayerLink& l) { l.Play(); }, {273, 40045, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLink link;
    c.call(link);
    EXPECT_EQ(link.sent, std::vector<Sent>{c.sent});
  }
}

TEST(PlayerLink, ResultsComeFromTheMessage) {
  RecordingLink link;
  link.answer = 5;
  EXPECT_EQ(link.WritePlaylist(), 5);
  EXPECT_EQ(link.GetListLength(), 5);
  link.answer = -1;  // no window
  EXPECT_EQ(link.WritePlaylist(), -1);
  EXPECT_EQ(link.GetListLength(), -1);
}

TEST(PlayerLink, CommandLinesQuoteBothPaths) {
  struct Case {
    const char* exe;
    const char* m3u;
    const char* start;
    const char* add;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Winamp\\winamp.exe", "C:\\Temp\\temp.m3u",
       "\"C:\\Program Files\\Winamp\\winamp.exe\"",
       "\"C:\\Program Files\\Winamp\\winamp.exe\" /ADD \"C:\\Temp\\temp.m3u\""},
      {"C:\\Winamp\\winamp.exe", "C:\\Documents and Settings\\me\\Temp\\temp.m3u",
       "\"C:\\Winamp\\winamp.exe\"",
       "\"C:\\Winamp\\winamp.exe\" /ADD \"C:\\Documents and Settings\\me\\Temp\\temp.m3u\""},
      {"", "", "\"\"", "\"\" /ADD \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(StartCommandLine(c.exe), c.start);
    EXPECT_EQ(AddCommandLine(c.exe, c.m3u), c.add);
  }
}

}  // namespace
}  // namespace lirobox
