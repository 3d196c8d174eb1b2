/*
 * Checks which messages the link sends, how it picks the playlist folder and how it builds command
 * lines, all without a running player. Two subclasses replace the virtual calls through which the
 * link would reach the player: one logs each message and returns a preset answer, the other serves
 * folder questions from a map of answers and reads from simulated memory pages. The table-driven
 * tests build a new link for each case that needs one, so logs and remembered folders cannot leak
 * between cases. The command-line test needs no link, as it compares plain strings.
 */
#include "player/player_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lirobox {
namespace {

// The defaulted equality lets whole vectors be compared, so one check covers the number of
// messages, their order and every argument.
struct Sent {
  uint32_t msg;
  int32_t wParam;
  int32_t lParam;
  bool operator==(const Sent&) const = default;
};

// Leaves the folder question and the memory read as the base class has them, which makes it also
// serve as the link that cannot ask.
class RecordingLink : public PlayerLink {
 public:
  bool PlayerWindowFound() override { return true; }
  int32_t SendStartingPlayer(uint32_t msg, int32_t wParam, int32_t lParam) override {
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
  // Rows with 1024 carry the operation's number in lParam and its argument in wParam, so
  // SetPlaylistPos(7) gives {1024, 7, 121}. Rows with 273 carry the number in wParam and leave
  // lParam 0.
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
    // Comparing with a one-element vector also fails when an operation sends a second message.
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

// A player whose answers to the folder questions point into its memory:
// the pages that Put wrote to can be read (what Put did not write there is
// 'x'), every other page cannot.
class MemoryLink : public PlayerLink {
 public:
  bool PlayerWindowFound() override { return true; }
  int32_t SendStartingPlayer(uint32_t, int32_t, int32_t) override { return 0; }
  void AddToPlaylist(const std::string&) override {}
  // The question is logged before the lookup, so unanswered ones count in the order checks too. A
  // command without an entry gives 0.
  uint64_t SendIpcIfRunning(int32_t command) override {
    asked.push_back(command);
    auto it = answers.find(command);
    return it == answers.end() ? 0 : it->second;
  }
  // Fails at the first byte on a missing page, even though earlier bytes are already in the
  // buffer. Reading 8 bytes from 0x10000 + 4092 copies four from page 16, then returns false if
  // page 17 was never put.
  bool ReadPlayerMemory(uint64_t address, void* buffer, size_t n) override {
    auto* out = static_cast<char*>(buffer);
    for (size_t i = 0; i < n; ++i) {
      auto page = pages.find((address + i) / kPage);
      if (page == pages.end()) return false;
      out[i] = page->second[(address + i) % kPage];
    }
    return true;
  }

  void Put(uint64_t address, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      std::string& page = pages[(address + i) / kPage];
      // The filler is not zero, so a text put without its terminator runs on instead of ending by
      // accident.
      if (page.empty()) page.assign(kPage, 'x');
      page[(address + i) % kPage] = bytes[i];
    }
  }

  // The player stops answering: every send fails from now on.
  void Hang() {
    // An empty answer map alone looks like a player that knows no folder; the mark is what sets a
    // hung player apart. The pages stay readable.
    MarkNotAnswering();
    answers.clear();
  }

  static constexpr uint64_t kPage = 4096;
  std::map<int32_t, uint64_t> answers;
  std::map<uint64_t, std::string> pages;
  std::vector<int32_t> asked;
};

// Copies the code units in the machine's byte order and adds no terminator; callers append their
// own.
std::string WideBytes(const std::u16string& text) {
  std::string bytes(text.size() * 2, '\0');
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

TEST(PlayerLink, PlaylistFolderAsksEachQuestionInTurn) {
  // Each address starts a page of its own, and nothing is put at kNothing. The lowest, 0x10000, is
  // just above the 0xFFFF that a case below expects to be refused as an address.
  constexpr uint64_t kWide = 0x10000, kAnsi = 0x20000, kIni = 0x30000, kNothing = 0x40000;
  constexpr uint64_t kEmpty = 0x50000;
  const std::string program = "C:\\Program Files\\Winamp\\";
  // U+00C4, U+0416 and U+65E5: Latin-1, Cyrillic and Japanese.
  const std::u16string wideFolder = u"C:\\Users\\\u00C4\u0416\u65E5\\AppData\\Winamp";
  const std::string wideUtf8 = "C:\\Users\\\xC3\x84\xD0\x96\xE6\x97\xA5\\AppData\\Winamp\\";
  const std::string ansiFolder = "C:\\Dokumente\\M\xFCller\\Winamp\\";  // 1252
  const std::string ansiUtf8 = "C:\\Dokumente\\M\xC3\xBCller\\Winamp\\";
  struct Case {
    const char* name;
    std::map<int32_t, uint64_t> answers;
    std::string folder;
    std::vector<int32_t> asked;
  };
  // The asked lists pin down the order 338, 337, 335 and that asking stops at the first usable
  // text. Folders stored without a closing separator are expected back with one: "C:\Old Amp"
  // becomes "C:\Old Amp\".
  const Case cases[] = {
      {"WideAnswer", {{338, kWide}, {337, kAnsi}, {335, kIni}}, wideUtf8, {338}},
      {"WideUnknownAnsiAnswer", {{337, kAnsi}, {335, kIni}}, ansiUtf8, {338, 337}},
      {"OnlySettingsFolder", {{335, kIni}}, "C:\\Old Amp\\", {338, 337, 335}},
      {"NoAnswerIsTheProgramFolder", {}, program, {338, 337, 335}},
      {"UnreadableAddressIsNoAnswer", {{338, kNothing}, {337, kAnsi}}, ansiUtf8, {338, 337}},
      {"EmptyTextIsNoAnswer", {{338, kEmpty}, {337, kEmpty + 2}, {335, kIni}}, "C:\\Old Amp\\",
       {338, 337, 335}},
      {"SmallNumbersAreNoAddresses", {{338, 1}, {337, 0xFFFF}, {335, 0x24}}, program, {338, 337, 335}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLink link;
    link.Put(kWide, WideBytes(wideFolder + u'\0'));
    link.Put(kAnsi, ansiFolder + '\0');
    link.Put(kIni, std::string("C:\\Old Amp") + '\0');
    // Four zero bytes cover both empty texts: a wide terminator at kEmpty and a narrow one at
    // kEmpty + 2.
    link.Put(kEmpty, std::string(4, '\0'));
    link.answers = c.answers;
    EXPECT_EQ(link.PlaylistFolder(program), c.folder);
    EXPECT_EQ(link.asked, c.asked);
  }
}

TEST(PlayerLink, PlaylistFolderTextBounds) {
  constexpr uint64_t kPage = 4096;
  const std::string program = "C:\\Winamp\\";
  struct Case {
    const char* name;
    uint64_t address;
    std::string region;  // placed at `address`; nothing readable after it
    bool wide;
    std::optional<std::string> folder;  // nullopt: the program folder
  };
  // Holds 1022 characters; the "C" put before it in the cases makes 1023, the longest text
  // accepted. One more "d" makes 1024 units before the zero, and the text is refused.
  const std::string d1023(1022, 'd');
  // In the first row the zero is the last byte of its page, so a reader that insists on a full
  // block across the boundary would lose a valid text.
  const Case cases[] = {
      // The text ends right before a page that cannot be read.
      {"EndsBeforeAnUnreadablePage", 0x10000 + kPage - 4, std::string("C:\\") + '\0', false,
       "C:\\"},
      {"WideEndsBeforeAnUnreadablePage", 0x10000 + kPage - 6, WideBytes(u"C:\\") + std::string(2, '\0'),
       true, "C:\\"},
      {"RunsIntoAnUnreadablePage", 0x10000 + kPage - 3, "C:\\", false, std::nullopt},
      {"1023UnitsAndTheZero", 0x10000 + 7, "C" + d1023 + '\0', false, "C" + d1023 + "\\"},
      {"1024UnitsWithoutZero", 0x10000 + 7, "C" + d1023 + "d" + '\0', false, std::nullopt},
      {"Wide1024UnitsWithoutZero", 0x10000, WideBytes(std::u16string(1024, u'w') + u'\0'), true,
       std::nullopt},
      {"SlashEndedFolderKeepsItsEnd", 0x10000, std::string("D:/amp/") + '\0', false, "D:/amp/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLink link;
    link.Put(c.address, c.region);
    // Just one question gets an answer, so a refused text can only lead to the program folder.
    link.answers[c.wide ? 338 : 337] = c.address;
    EXPECT_EQ(link.PlaylistFolder(program), c.folder.value_or(program));
  }
}

// A player that stops answering keeps its playlist where it said; a new
// operation asks again.
TEST(PlayerLink, PlaylistFolderOfAPlayerThatStopsAnswering) {
  MemoryLink link;
  link.Put(0x20000, std::string("C:\\Profile\\Winamp\\") + '\0');
  link.answers = {{IPC_GETM3UDIRECTORY, 0x20000}};
  const std::string asked = link.PlaylistFolder("C:\\Program\\");
  EXPECT_EQ(asked, "C:\\Profile\\Winamp\\");
  link.Hang();
  // The answers are gone and the argument is a different folder, so this result can only be the
  // one remembered from the first call.
  EXPECT_EQ(link.PlaylistFolder("C:\\Program\\"), asked);
  link.BeginOperation();  // answering again, but it knows no folder now
  EXPECT_EQ(link.PlaylistFolder("C:\\Program\\"), "C:\\Program\\");
}

TEST(PlayerLink, ALinkThatCannotAskGivesTheProgramFolder) {
  // The log holds what went through SendStartingPlayer, so an empty one shows that the questions
  // took another way.
  RecordingLink link;
  EXPECT_EQ(link.PlaylistFolder("C:\\Winamp\\"), "C:\\Winamp\\");
  EXPECT_TRUE(link.sent.empty()) << "the folder questions never start the player";
}

TEST(PlayerLink, CommandLinesQuoteBothPaths) {
  struct Case {
    const char* exe;
    const char* m3u;
    const char* start;
    const char* add;
  };
  // Quotes are expected whether or not a path has spaces, and even around an empty one, so the
  // last row gives two quote pairs with /ADD between them.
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
