// End to end under Wine: the panel's edits against the stand-in player in
// each of its modes, and against a player that fails or stops answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "player/playlist.h"
#include "player/winamp_messages.h"
#include "tests/e2e/end_to_end_win.h"

namespace lirobox {
namespace {

using namespace testing;

class PlayerEdits : public EndToEnd {
 protected:
  // The lines of the host's output that show a box.
  Lines Boxes(const Lines& out) { return Starting(out, "box\t"); }

  // The host's run time of these commands, in milliseconds.
  Lines TimedHost(const std::vector<std::string>& commands, DWORD& ms) {
    const DWORD start = GetTickCount();
    Lines out = Host(commands);
    ms = GetTickCount() - start;
    return out;
  }
};

// Copy in, open, delete, in every mode of the player: in place for a
// current player, by "/ADD" and a checked reload for an older one. The
// panel ends with the intended list and leaves no work file.
TEST_F(PlayerEdits, EveryPlayerModeGetsTheIntendedList) {
  struct Case {
    const char* mode;
    bool inPlace;
    const char* playlistFolder;  // where the player keeps winamp.m3u, below its folder
  } const cases[] = {
      {"program", true, ""},
      {"profile", true, "profile\\"},
      {"classic", false, ""},
      {"old", false, ""},
  };
  const std::string a = Song("a.mp3"), b = Song("b.mp3"), c = Song("c.mp3"), d = Song("d.mp3");
  const std::string e = Song("e.mp3"), f = Song("f.mp3");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    CloseAllPlayers();
    DeleteFileA((playerFolder + "journal.txt").c_str());
    WriteAll(playerFolder + "mode.txt", std::string(k.mode) + "\r\n");
    fs::create_directories(playerFolder + k.playlistFolder);
    for (const char* name : {"winamp.m3u", "winamp.m3u8"}) {
      DeleteFileA((playerFolder + k.playlistFolder + name).c_str());
    }
    WriteAll(playerFolder + k.playlistFolder + "winamp.m3u",
             "#EXTM3U\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n" + d + "\r\n");
    Lines out = Host({"list", "open " + d, "delete " + b, "put " + e + "|" + f + "|" + e + "|" + a});
    EXPECT_TRUE(Boxes(out).empty()) << lastOutput;
    auto listings = Listings(out);
    ASSERT_EQ(listings.size(), 3u) << lastOutput;
    EXPECT_EQ(NamesOf(listings.back()), (std::vector<std::string>{a, c, d, e, f}));
    const Lines messages = PlayerMessages();
    EXPECT_EQ(Starting(messages, "pe 104 ").size(), k.inPlace ? 1u : 0u);
    EXPECT_EQ(Starting(messages, "ipc 101").size(), k.inPlace ? 0u : 1u);
    EXPECT_EQ(Starting(messages, "copydata 1100 " + e).size(), k.inPlace ? 1u : 0u);
    // The current song (d) stays current.
    Lines positions = Starting(messages, "ipc 120 -> ");
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), "ipc 120 -> 2");
    EXPECT_TRUE(fs::is_empty(temp)) << "a work playlist was left";
  }
}

// The player's program cannot be started while a window of its class
// answers: the settings' folder has no winamp.exe and the player runs from
// elsewhere. An older player's list was wiped by the old reload; now it is
// never cleared, and the box says why.
TEST_F(PlayerEdits, DeleteWhenTheProgramIsNotThePlayers) {
  const std::string other = dir.File("Other amp\\");
  fs::create_directory(other);
  Copy(LIROBOX_WINAMP_EXE, other + "winamp.exe");
  DeleteFileA((playerFolder + "winamp.exe").c_str());
  WriteAll(other + "mode.txt", "classic\r\n");
  const std::vector<std::string> four = {"C:\\m\\a.mp3", "C:\\m\\b.mp3", "C:\\m\\c.mp3", "C:\\m\\d.mp3"};
  WriteAll(other + "winamp.m3u", "#EXTM3U\r\nC:\\m\\a.mp3\r\nC:\\m\\b.mp3\r\nC:\\m\\c.mp3\r\nC:\\m\\d.mp3\r\n");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + other + "winamp.exe\"";
  ASSERT_TRUE(CreateProcessA((other + "winamp.exe").c_str(), cmd.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 200 && PlayerWindow() == nullptr; ++i) Sleep(50);
  ASSERT_NE(PlayerWindow(), nullptr);

  Lines out = Host({"list", "delete C:\\m\\b.mp3"});
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings.back()), four);
  const Lines boxes = Boxes(out);
  ASSERT_EQ(boxes.size(), 1u) << lastOutput;
  EXPECT_NE(boxes[0].find("is not the program of the player that runs. Nothing was removed."),
            std::string::npos)
      << boxes[0];
  std::printf("[ audit   ] 1 of 4 deleted, the player's program missing: %zu entries after; box: %s\n",
              NamesOf(listings.back()).size(), boxes[0].c_str());
  for (const auto& l : FileLines(other + "journal.txt")) EXPECT_NE(l, "ipc 101");
}

// An older player that takes no "/ADD" at all: the reload cannot be made,
// nor can the old list be put back the same way. The list it held is in
// the work playlist the box names, whole.
TEST_F(PlayerEdits, ReloadThatThePlayerIgnoresKeepsTheListInAFile) {
  WriteAll(playerFolder + "mode.txt", "classic\r\n");
  WriteAll(playerFolder + "addignored.txt", "1\r\n");
  Playlist({"C:\\m\\a.mp3", "C:\\m\\b.mp3", "C:\\m\\c.mp3", "C:\\m\\d.mp3"});
  Lines out = Host({"list", "delete C:\\m\\b.mp3"});
  const Lines boxes = Boxes(out);
  ASSERT_EQ(boxes.size(), 1u) << lastOutput;
  const size_t at = boxes[0].find("kept in ");
  ASSERT_NE(at, std::string::npos) << boxes[0];
  const std::string kept = boxes[0].substr(at + 8, boxes[0].find(": open it") - at - 8);
  EXPECT_EQ(FileLines(kept), (Lines{"#EXTM3U", "#EXTINF:-1,a", "C:\\m\\a.mp3", "#EXTINF:-1,b",
                                    "C:\\m\\b.mp3", "#EXTINF:-1,c", "C:\\m\\c.mp3", "#EXTINF:-1,d",
                                    "C:\\m\\d.mp3"}))
      << kept;
}

// A player that stops answering for good: the listing and the delete give
// up after one message's time limit each, say so in a box, and change
// nothing.
TEST_F(PlayerEdits, HungPlayerIsGivenUpOn) {
  Playlist({"C:\\m\\a.mp3", "C:\\m\\b.mp3"});
  Host({"list"});  // the player runs and wrote its playlist
  WriteAll(playerFolder + "hangafter.txt", "0\r\n");
  CloseAllPlayers();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + playerFolder + "winamp.exe\"";
  ASSERT_TRUE(CreateProcessA((playerFolder + "winamp.exe").c_str(), cmd.data(), nullptr, nullptr,
                             FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 200 && PlayerWindow() == nullptr; ++i) Sleep(50);
  ASSERT_NE(PlayerWindow(), nullptr);

  DWORD listMs = 0, deleteMs = 0, addMs = 0;
  Lines out = TimedHost({"list"}, listMs);
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 1u) << lastOutput;
  // The playlist as the player last wrote it.
  EXPECT_EQ(NamesOf(listings[0]), (std::vector<std::string>{"C:\\m\\a.mp3", "C:\\m\\b.mp3"}));
  EXPECT_EQ(Boxes(out).size(), 1u) << lastOutput;
  out = TimedHost({"delete C:\\m\\a.mp3"}, deleteMs);
  EXPECT_EQ(Boxes(out).size(), 1u) << lastOutput;
  const std::string song = Song("new.mp3");
  out = TimedHost({"put " + song}, addMs);
  EXPECT_EQ(Boxes(out).size(), 1u) << lastOutput;
  std::printf("[ hung    ] gave up after: listing %lu ms, delete %lu ms, add %lu ms (whole host runs)\n",
              static_cast<unsigned long>(listMs), static_cast<unsigned long>(deleteMs),
              static_cast<unsigned long>(addMs));
  for (DWORD ms : {listMs, deleteMs, addMs}) EXPECT_LT(ms, 15000u);
  EXPECT_TRUE(fs::is_empty(temp));
  CloseAllPlayers();
}

// A player that writes winamp.m3u8 first and winamp.m3u a moment later:
// the names outside the code page still come from the UTF-8 file, and a
// delete keeps them whole.
TEST_F(PlayerEdits, Utf8PlaylistWrittenFirstStillWins) {
  WriteAll(playerFolder + "m3u8first.txt", "1200\r\n");
  const std::string cyrillic = "C:\\m\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0.mp3";
  const std::string japanese = "C:\\m\\\xE9\x9F\xB3\xE6\xA5\xBD.mp3";
  WriteAll(playerFolder + "winamp.m3u8",
           "\xEF\xBB\xBF#EXTM3U\r\nC:\\m\\a.mp3\r\n" + cyrillic + "\r\n" + japanese + "\r\n");
  Lines out = Host({"list", "delete C:\\m\\a.mp3"});
  auto listings = Listings(out);
  ASSERT_EQ(listings.size(), 2u) << lastOutput;
  EXPECT_EQ(NamesOf(listings[0]), (std::vector<std::string>{"C:\\m\\a.mp3", cyrillic, japanese}));
  EXPECT_EQ(NamesOf(listings[1]), (std::vector<std::string>{cyrillic, japanese}));
  EXPECT_TRUE(Boxes(out).empty()) << lastOutput;
}

// A name of 910 characters reaches the player whole (the panel itself
// shows names of up to 259 characters: the host's file record holds no
// more).
TEST_F(PlayerEdits, LongNameIsAddedWhole) {
  Ini("BlockDead=0\r\n");
  Playlist({"C:\\m\\a.mp3"});
  std::string longName = "C:\\";
  while (longName.size() < 900) longName += "Long folder name\\";
  longName = longName.substr(0, 900) + "\\song.mp3";
  ASSERT_GE(longName.size(), 905u);
  Lines out = Host({"list", "put " + longName});
  EXPECT_TRUE(Boxes(out).empty()) << lastOutput;
  EXPECT_EQ(Starting(PlayerMessages(), "copydata 1100 "), (Lines{"copydata 1100 " + longName}));
  EXPECT_EQ(FileLines(playerFolder + "winamp.m3u8").back(), longName);
}


// The messages a stand-in player counts (for its hang option), as its
// journal shows them.
size_t CountedMessages(const Lines& journal) {
  size_t n = 0;
  for (const auto& l : journal) {
    for (const char* kind : {"ipc ", "pe ", "copydata ", "command "}) n += l.rfind(kind, 0) == 0;
  }
  return n;
}

// The real player stalls at each message of an operation in turn, longer
// than a message's time limit, and then goes on (handling the message it
// stalled on): afterwards it holds the old list or the intended one, and
// the user was told when it is the old one; or part of the change was made
// when the player stopped answering between two in-place steps, and the
// box says so.
TEST_F(PlayerEdits, StallAtEveryMessage) {
  const std::vector<std::string> before = {"C:\\m\\a.mp3", "C:\\m\\b.mp3", "C:\\m\\c.mp3", "C:\\m\\d.mp3"};
  Ini("BlockDead=0\r\n");
  struct Operation {
    const char* mode;
    std::string command;
    std::vector<std::string> intended;
  } const operations[] = {
      {"program", "delete C:\\m\\b.mp3|C:\\m\\d.mp3", {"C:\\m\\a.mp3", "C:\\m\\c.mp3"}},
      {"program", "put C:\\m\\x.mp3|C:\\m\\y.mp3",
       {"C:\\m\\a.mp3", "C:\\m\\b.mp3", "C:\\m\\c.mp3", "C:\\m\\d.mp3", "C:\\m\\x.mp3", "C:\\m\\y.mp3"}},
      {"classic", "delete C:\\m\\b.mp3", {"C:\\m\\a.mp3", "C:\\m\\c.mp3", "C:\\m\\d.mp3"}},
  };
  auto fresh = [&](const char* mode, int hangAfter) {
    CloseAllPlayers();
    for (const char* f : {"journal.txt", "winamp.m3u8", "hangafter.txt"}) DeleteFileA((playerFolder + f).c_str());
    WriteAll(playerFolder + "mode.txt", std::string(mode) + "\r\n");
    WriteAll(playerFolder + "hangms.txt", "4000\r\n");
    if (hangAfter >= 0) WriteAll(playerFolder + "hangafter.txt", std::to_string(hangAfter) + "\r\n");
    Playlist(before);
  };
  // What the player holds once it answers again.
  auto held = [&]() {
    HWND w = nullptr;
    DWORD_PTR ignored = 0;
    for (int i = 0; i < 200; ++i) {
      w = PlayerWindow();
      if (w != nullptr && SendMessageTimeoutA(w, WM_WA_IPC, 0, IPC_WRITEPLAYLIST, SMTO_NORMAL, 200, &ignored)) break;
      Sleep(50);
    }
    std::vector<std::string> entries;
    PlaylistSnapshot file;
    if (file.Load(playerFolder + "winamp.m3u8", PlaylistText::Utf8)) {
      for (const auto& e : file.Entries()) entries.push_back(e.path);
    }
    return entries;
  };
  int total = 0, other = 0;
  for (const Operation& op : operations) {
    SCOPED_TRACE(std::string(op.mode) + " " + op.command);
    fresh(op.mode, -1);
    Host({"list"});
    const size_t listing = CountedMessages(PlayerJournal());
    Host({op.command});
    const size_t all = CountedMessages(PlayerJournal());
    EXPECT_EQ(held(), op.intended);
    int old = 0, intended = 0, partial = 0;
    for (size_t n = listing; n < all; ++n) {
      SCOPED_TRACE("stall at message " + std::to_string(n));
      fresh(op.mode, static_cast<int>(n));
      Host({"list"});
      Lines out = Host({op.command});
      const bool told = !Boxes(out).empty();
      const std::vector<std::string> now = held();
      ++total;
      if (now == op.intended) {
        ++intended;
      } else if (now == before) {
        ++old;
        EXPECT_TRUE(told) << "the old list, and the user was not told";
      } else {
        auto within = [](std::vector<std::string> small, std::vector<std::string> mid,
                         std::vector<std::string> large) {
          std::sort(small.begin(), small.end());
          std::sort(mid.begin(), mid.end());
          std::sort(large.begin(), large.end());
          return std::includes(mid.begin(), mid.end(), small.begin(), small.end()) &&
                 std::includes(large.begin(), large.end(), mid.begin(), mid.end());
        };
        if (told && (within(op.intended, now, before) || within(before, now, op.intended))) {
          ++partial;
        } else {
          ++other;
          ADD_FAILURE() << "neither the old nor the intended list:\n" << lastOutput;
        }
      }
    }
    std::printf("[ stalls  ] %-8s %-40s %2zu messages: %d old, %d intended, %d part done\n", op.mode,
                op.command.c_str(), all - listing, old, intended, partial);
  }
  std::printf("[ stalls  ] %d runs, %d ended with a list neither old, intended nor part done and told\n",
              total, other);
  CloseAllPlayers();
}

}  // namespace
}  // namespace lirobox
