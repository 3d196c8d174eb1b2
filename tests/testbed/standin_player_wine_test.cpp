// The stand-in winamp.exe itself, under Wine: its playlist window and the
// in-place edits sent there, the player-wide questions in each mode, and its
// fault options (a thread that stops answering, slow messages, the UTF-8
// playlist written first, a slow or ignored "/ADD", writes that fail).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "player/winamp_messages.h"
#include "tests/support/stand_ins_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::BuiltFile;
using testing::CloseAllPlayers;
using testing::FileLines;
using testing::Lines;
using testing::PlayerWindow;
using testing::ReadAll;
using testing::RunAndWait;
using testing::CopyStandInPlayer;
using testing::TempDir;
using testing::WriteAll;

using Files = std::vector<std::pair<std::string, std::string>>;  // name beside the player, text

Files operator+(Files a, const Files& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr UINT kAskOrHung = SMTO_ABORTIFHUNG | SMTO_BLOCK;
constexpr UINT kShortWaitMs = 500;

const char* const kFilesBesideThePlayer[] = {"mode.txt", "hangafter.txt", "hangms.txt", "messagedelay.txt",
                                    "m3u8first.txt", "adddelay.txt", "addignored.txt",
                                    "writefails.txt", "winamp.m3u", "winamp.m3u8", "journal.txt"};


// A main-window command: the command in lParam, its argument in wParam.
LRESULT Ipc(HWND main, int32_t command, WPARAM arg = 0) {
  return SendMessageW(main, WM_WA_IPC, arg, command);
}

// A playlist-window command: the command in wParam, its argument in lParam.
LRESULT Pe(HWND pe, int32_t command, LPARAM arg = 0) {
  return SendMessageW(pe, WM_WA_IPC, command, arg);
}

LRESULT CopyData(HWND w, ULONG_PTR id, const void* data, size_t size, UINT timeoutMs = 10000) {
  COPYDATASTRUCT cds{};
  cds.dwData = id;
  cds.cbData = static_cast<DWORD>(size);
  cds.lpData = const_cast<void*>(data);
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), kAskOrHung, timeoutMs,
                           &result)) {
    return -1;
  }
  return static_cast<LRESULT>(result);
}

// 1100 to the main window: appends one file (a UTF-8 path here).
LRESULT Enqueue(HWND main, const std::string& path) {
  const std::wstring wide = Utf8ToWchar(path);
  return CopyData(main, kCopyDataEnqueueFileW, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
}

// 114 to the playlist window (a UTF-8 path here).
LRESULT InsertW(HWND pe, const std::string& path, int index, UINT timeoutMs = 10000) {
  PeInsertFileW data{};
  const std::wstring wide = Utf8ToWchar(path);
  std::copy_n(wide.c_str(), std::min<size_t>(wide.size(), std::size(data.file) - 1), data.file);
  data.index = index;
  return CopyData(pe, kCopyDataPeInsertFileW, &data, sizeof data, timeoutMs);
}

// 106 to the playlist window (a path in the ANSI code page).
LRESULT InsertA(HWND pe, const std::string& ansiPath, int index) {
  PeInsertFileA data{};
  std::memcpy(data.file, ansiPath.data(), std::min<size_t>(ansiPath.size(), std::size(data.file) - 1));
  data.index = index;
  return CopyData(pe, kCopyDataPeInsertFileA, &data, sizeof data);
}

// A message with a short limit: the answer, or nullopt when the player
// did not answer in time.
std::optional<LRESULT> AskBriefly(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(w, msg, wParam, lParam, kAskOrHung, kShortWaitMs, &result)) return std::nullopt;
  return static_cast<LRESULT>(result);
}

// What the main window's list box shows.
Lines Shown(HWND main) {
  HWND list = FindWindowExW(main, nullptr, L"LISTBOX", nullptr);
  Lines out;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, i, 0) >= 255) return {"<too long>"};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(WcharToUtf8(text));
  }
  return out;
}

FILETIME WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(Utf8ToWchar(path).c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

long long Ticks(const FILETIME& t) {
  return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The journal from the first message on (without "cmdline" and "show").
Lines MessagesIn(const Lines& journal) {
  Lines out;
  for (const auto& line : journal) {
    if (!line.starts_with("cmdline ") && !line.starts_with("show ")) out.push_back(line);
  }
  return out;
}

class StandInPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseAllPlayers();
    ASSERT_EQ(PlayerWindow(), nullptr) << "a player from elsewhere is running";
    exe_ = CopyStandInPlayer(dir_.File(""), LIROBOX_WINAMP_EXE);
    ASSERT_FALSE(exe_.empty());
    folder_ = dir_.File("Win amp\\");
    journal_ = folder_ + "journal.txt";
  }
  void TearDown() override {
    CloseAllPlayers();
    EXPECT_EQ(PlayerWindow(), nullptr);
  }

  // Ends the running player, leaves only `files` beside the program (no
  // journal, no playlist), starts it and waits for its window.
  HWND Start(const Files& files = {}) {
    CloseAllPlayers();
    for (const char* name : kFilesBesideThePlayer) DeleteFileAt(folder_ + name);
    for (const auto& [name, text] : files) WriteAll(folder_ + name, text);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string commandLine = "\"" + exe_ + "\"";
    if (!CreateProcessA(exe_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
      ADD_FAILURE() << "the player did not start";
      return nullptr;
    }
    CloseHandle(pi.hThread);
    HWND w = nullptr;
    for (int i = 0; i < 400 && w == nullptr; ++i) {
      if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
      w = PlayerWindow();
    }
    CloseHandle(pi.hProcess);
    if (w == nullptr) ADD_FAILURE() << "the player made no window";
    return w;
  }

  // The entries' paths in winamp.m3u8 after a write (120).
  Lines WrittenPaths(HWND main) {
    Ipc(main, IPC_WRITEPLAYLIST);
    Lines out;
    for (const auto& line : FileLines(folder_ + "winamp.m3u8")) {
      if (!line.empty() && !line.starts_with("\xEF\xBB\xBF") && !line.starts_with("#")) out.push_back(line);
    }
    return out;
  }

  TempDir dir_;
  std::string exe_, folder_, journal_;
};

// The player-wide questions in each mode; only a current player has the
// playlist window and takes a file by 1100.
TEST_F(StandInPlayer, MainWindowAnswersInEachMode) {
  struct Case {
    const char* mode;
    bool current;  // has the playlist window and 1100
    bool utf8;     // writes winamp.m3u8
  };
  const Case cases[] = {{"program", true, true}, {"classic", false, true}, {"old", false, false}};
  const std::string file = "C:\\m\\one.mp3";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    HWND main = Start({{"mode.txt", std::string(c.mode) + "\r\n"}});
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Ipc(main, IPC_GETVERSION), 0x5666);
    EXPECT_EQ(Ipc(main, IPC_ISPLAYING), 0);
    SendMessageW(main, WM_COMMAND, WINAMP_BUTTON2, 0);
    EXPECT_EQ(Ipc(main, IPC_ISPLAYING), 1);
    SendMessageW(main, WM_COMMAND, WINAMP_BUTTON4, 0);
    EXPECT_EQ(Ipc(main, IPC_ISPLAYING), 0);

    HWND pe = reinterpret_cast<HWND>(Ipc(main, IPC_GETWND, IPC_GETWND_PE));
    EXPECT_EQ(Ipc(main, IPC_GETWND, 0), 0) << "only the playlist window is answered";
    if (c.current) {
      ASSERT_TRUE(IsWindow(pe));
      char name[64] = {};
      GetClassNameA(pe, name, sizeof name);
      EXPECT_STREQ(name, "Winamp PE");
      EXPECT_EQ(GetWindowThreadProcessId(pe, nullptr), GetWindowThreadProcessId(main, nullptr));
      EXPECT_FALSE(IsWindowVisible(pe));
      EXPECT_EQ(GetAncestor(pe, GA_PARENT), GetDesktopWindow()) << "a top-level window";
    } else {
      EXPECT_EQ(pe, nullptr);
    }
    EXPECT_EQ(Enqueue(main, file), c.current ? TRUE : FALSE);
    EXPECT_EQ(Ipc(main, IPC_GETLISTLENGTH), c.current ? 1 : 0);
    EXPECT_EQ(Ipc(main, IPC_REFRESHPLCACHE), 0);
    EXPECT_EQ(Ipc(main, IPC_GETLISTPOS), 0);
    EXPECT_EQ(Ipc(main, IPC_WRITEPLAYLIST), 0);
    EXPECT_TRUE(FileExists(folder_ + "winamp.m3u"));
    EXPECT_EQ(FileExists(folder_ + "winamp.m3u8"), c.utf8);

    const std::string has = c.current ? "1" : "0";
    const Lines expected = {
        "ipc 0 -> 22118",
        "ipc 104 -> 0",
        "command 40045",
        "ipc 104 -> 1",
        "command 40047",
        "ipc 104 -> 0",
        "ipc 260 wparam=1 -> " + has,
        "ipc 260 wparam=0 -> 0",
        (c.current ? "copydata 1100 " : "copydata 1100 unknown ") + file,
        "ipc 124 -> " + has,
        "ipc 247",
        "ipc 125 -> 0",
        "ipc 120 -> 0",
    };
    EXPECT_EQ(MessagesIn(FileLines(journal_)), expected);
  }
}

// A delete through the playlist window keeps the current song: an entry
// before it moves the index down, the current entry itself keeps the number
// (clamped to the last entry), an entry after it changes nothing.
TEST_F(StandInPlayer, DeleteKeepsTheCurrentSong) {
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  HWND pe = reinterpret_cast<HWND>(Ipc(main, IPC_GETWND, IPC_GETWND_PE));
  ASSERT_TRUE(IsWindow(pe));
  const Lines names = {"C:\\m\\a.mp3", "C:\\m\\b.mp3", "C:\\m\\c.mp3", "C:\\m\\d.mp3", "C:\\m\\e.mp3"};
  struct Case {
    const char* name;
    int length;   // entries a.. before the delete
    int current;  // before
    int index;    // deleted
    Lines left;
    int currentAfter;
    bool changed;
  };
  const std::string a = names[0], b = names[1], c = names[2], d = names[3], e = names[4];
  const Case cases[] = {
      {"BeforeCurrent", 5, 2, 0, {b, c, d, e}, 1, true},
      {"FirstBeforeLast", 5, 4, 0, {b, c, d, e}, 3, true},
      {"TheCurrent", 5, 2, 2, {a, b, d, e}, 2, true},
      {"TheCurrentFirst", 5, 0, 0, {b, c, d, e}, 0, true},
      {"TheCurrentLast", 5, 4, 4, {a, b, c, d}, 3, true},
      {"AfterCurrent", 5, 2, 4, {a, b, c, d}, 2, true},
      {"TheOnlyEntry", 1, 0, 0, {}, 0, true},
      {"PastTheEnd", 5, 2, 5, {a, b, c, d, e}, 2, false},
      {"Negative", 5, 2, -1, {a, b, c, d, e}, 2, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Ipc(main, IPC_DELETE);
    for (int i = 0; i < k.length; ++i) ASSERT_EQ(Enqueue(main, names[i]), TRUE);
    Ipc(main, IPC_SETPLAYLISTPOS, k.current);
    Pe(pe, IPC_PE_SETCLEAN);
    const size_t before = FileLines(journal_).size();

    EXPECT_EQ(Pe(pe, IPC_PE_DELETEINDEX, k.index), 0);
    EXPECT_EQ(Pe(pe, IPC_PE_GETINDEXTOTAL), static_cast<LRESULT>(k.left.size()));
    EXPECT_EQ(Pe(pe, IPC_PE_GETCURINDEX), k.currentAfter);
    EXPECT_EQ(Ipc(main, IPC_GETLISTPOS), k.currentAfter);
    EXPECT_EQ(Pe(pe, IPC_PE_GETDIRTY), k.changed ? 1 : 0);
    Lines shown;
    for (size_t i = 0; i < k.left.size(); ++i) {
      shown.push_back((static_cast<int>(i) == k.currentAfter ? "> " : "  ") + k.left[i]);
    }
    EXPECT_EQ(Shown(main), shown) << "the main window's list shows the playlist";
    EXPECT_EQ(WrittenPaths(main), k.left);

    const Lines journal = FileLines(journal_);
    const std::string n = std::to_string(k.currentAfter);
    const Lines expected = {
        "pe 104 " + std::to_string(k.index),
        "pe 101 -> " + std::to_string(k.left.size()),
        "pe 100 -> " + n,
        "ipc 125 -> " + n,
        std::string("pe 107 -> ") + (k.changed ? "1" : "0"),
        "ipc 120 -> " + n,
    };
    ASSERT_GE(journal.size(), before);
    EXPECT_EQ(Lines(journal.begin() + static_cast<ptrdiff_t>(before), journal.end()), expected);
  }
}

// The changed mark: set by every change of the list (a load at start too),
// left alone by everything else, cleared by 108.
TEST_F(StandInPlayer, ChangedMarkFollowsEveryChange) {
  {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    HWND pe = reinterpret_cast<HWND>(Ipc(main, IPC_GETWND, IPC_GETWND_PE));
    EXPECT_EQ(Pe(pe, IPC_PE_GETDIRTY), 0) << "nothing loaded at start";
  }
  HWND main = Start({{"winamp.m3u", "#EXTM3U\r\nC:\\m\\a.mp3\r\nC:\\m\\b.mp3\r\n"}});
  ASSERT_NE(main, nullptr);
  HWND pe = reinterpret_cast<HWND>(Ipc(main, IPC_GETWND, IPC_GETWND_PE));
  ASSERT_TRUE(IsWindow(pe));
  const std::string m3u = dir_.File("added.m3u");
  WriteAll(m3u, "#EXTM3U\r\nC:\\new\\x.mp3\r\n");
  const std::string exe = exe_;
  struct Step {
    const char* name;
    std::function<void()> action;
    bool changed;
  };
  const Step steps[] = {
      {"LoadAtStart", [] {}, true},
      {"Nothing", [] {}, false},
      {"Append1100", [&] { Enqueue(main, "C:\\m\\c.mp3"); }, true},
      {"Insert114", [&] { InsertW(pe, "C:\\m\\d.mp3", 1); }, true},
      {"Insert106", [&] { InsertA(pe, "C:\\m\\e.mp3", -1); }, true},
      {"Delete", [&] { Pe(pe, IPC_PE_DELETEINDEX, 0); }, true},
      {"DeletePastTheEnd", [&] { Pe(pe, IPC_PE_DELETEINDEX, 99); }, false},
      {"Questions",
       [&] {
         for (int32_t q : {IPC_GETVERSION, IPC_ISPLAYING, IPC_GETLISTLENGTH, IPC_GETLISTPOS, IPC_REFRESHPLCACHE}) {
           Ipc(main, q);
         }
         Pe(pe, IPC_PE_GETINDEXTOTAL);
         Pe(pe, IPC_PE_GETCURINDEX);
       },
       false},
      {"SetPosition", [&] { Ipc(main, IPC_SETPLAYLISTPOS, 2); }, false},
      {"Write", [&] { Ipc(main, IPC_WRITEPLAYLIST); }, false},
      {"PlayStop",
       [&] {
         SendMessageW(main, WM_COMMAND, WINAMP_BUTTON2, 0);
         SendMessageW(main, WM_COMMAND, WINAMP_BUTTON4, 0);
       },
       false},
      {"ForwardedAdd", [&] { EXPECT_GE(RunAndWait(exe, "winamp.exe /ADD \"" + m3u + "\""), 0); }, true},
      {"Clear", [&] { Ipc(main, IPC_DELETE); }, true},
      {"ClearEmpty", [&] { Ipc(main, IPC_DELETE); }, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.action();
    EXPECT_EQ(Pe(pe, IPC_PE_GETDIRTY), s.changed ? 1 : 0);
    EXPECT_EQ(Pe(pe, IPC_PE_GETDIRTY), s.changed ? 1 : 0) << "asking leaves the mark";
    Pe(pe, IPC_PE_SETCLEAN);
  }
  const Lines journal = FileLines(journal_);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "pe 107 -> 1"), 2 * 8);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "pe 107 -> 0"), 2 * 6);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "pe 108"), 14);
}

// Inserts at an index with names outside ASCII (114 in UTF-16, 106 in the
// ANSI code page), appends past the end, and a 910-character path by 1100:
// kept whole in memory and in winamp.m3u8.
TEST_F(StandInPlayer, InsertsAndAppendsAnyName) {
  HWND main = Start();
  ASSERT_NE(main, nullptr);
  HWND pe = reinterpret_cast<HWND>(Ipc(main, IPC_GETWND, IPC_GETWND_PE));
  ASSERT_TRUE(IsWindow(pe));
  // "C:\Музыка\Песня 日本.mp3"
  const std::string cyrillic =
      "C:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\\\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F "
      "\xE6\x97\xA5\xE6\x9C\xAC.mp3";
  const std::string cafe = "C:\\m\\Caf\xC3\xA9.mp3";  // sent as "Caf\xE9" in code page 1252
  std::string longPath = "C:";
  for (int i = 0; i < 9; ++i) longPath += "\\" + std::string(99, static_cast<char>('a' + i));
  longPath += "\\abc.mp3";
  ASSERT_EQ(longPath.size(), 910u);

  ASSERT_EQ(Enqueue(main, "C:\\m\\one.mp3"), TRUE);
  ASSERT_EQ(Enqueue(main, "C:\\m\\two.mp3"), TRUE);
  Ipc(main, IPC_SETPLAYLISTPOS, 1);
  struct Step {
    const char* name;
    bool ansi;         // 106, else 114
    std::string path;  // UTF-8 (the ANSI code page for 106)
    int index;
    int current;       // after
  };
  const Step steps[] = {
      {"BeforeTheCurrent", false, cyrillic, 1, 2},
      {"AnsiAppendsNegative", true, "C:\\m\\Caf\xE9.mp3", -1, 2},
      {"PastTheEndAppends", false, "C:\\m\\last.mp3", 99, 2},
      {"AtTheEnd", false, "C:\\m\\end.mp3", 5, 2},
      {"First", false, "C:\\m\\zero.mp3", 0, 3},
      {"AfterTheCurrent", true, "C:\\m\\four.mp3", 4, 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.ansi ? InsertA(pe, s.path, s.index) : InsertW(pe, s.path, s.index), TRUE);
    EXPECT_EQ(Pe(pe, IPC_PE_GETCURINDEX), s.current) << "the current song is kept";
  }
  ASSERT_EQ(Enqueue(main, longPath), TRUE);

  const Lines all = {"C:\\m\\zero.mp3", "C:\\m\\one.mp3", cyrillic,   "C:\\m\\two.mp3", "C:\\m\\four.mp3",
                     cafe,              "C:\\m\\last.mp3", "C:\\m\\end.mp3", longPath};
  EXPECT_EQ(Pe(pe, IPC_PE_GETINDEXTOTAL), static_cast<LRESULT>(all.size()));
  EXPECT_EQ(WrittenPaths(main), all);
  EXPECT_EQ(Ipc(main, IPC_WRITEPLAYLIST), 3);
  const std::string m3u8 = ReadAll(folder_ + "winamp.m3u8");
  EXPECT_NE(m3u8.find("#EXTINF:-1,\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F \xE6\x97\xA5\xE6\x9C\xAC\r\n" +
                      cyrillic + "\r\n"),
            std::string::npos);
  EXPECT_NE(m3u8.find("#EXTINF:-1,abc\r\n" + longPath + "\r\n"), std::string::npos);
  EXPECT_NE(ReadAll(folder_ + "winamp.m3u").find("C:\\??????\\????? ??.mp3\r\n"), std::string::npos)
      << "code page 1252 lacks them";

  const Lines journal = FileLines(journal_);
  for (const std::string& line :
       Lines{"copydata pe 114 1 " + cyrillic, "copydata pe 106 -1 " + cafe, "copydata pe 114 99 C:\\m\\last.mp3",
        "copydata pe 114 0 C:\\m\\zero.mp3", "copydata pe 106 4 C:\\m\\four.mp3", "copydata 1100 " + longPath}) {
    EXPECT_NE(std::find(journal.begin(), journal.end(), line), journal.end()) << line;
  }
}

// After N counted messages (WM_USER, WM_COPYDATA to either window, WM_COMMAND
// from a sender) the player's thread stops: the N+1-th waits, for good or
// until the hang ends, and is then handled.
TEST_F(StandInPlayer, HangsAfterNMessages) {
  struct Case {
    const char* name;
    Files files;
    std::vector<std::pair<const char*, const char*>> environment;
    int hangMs;  // 0: for good
  };
  const Case cases[] = {
      {"ForGood", {{"hangafter.txt", "3"}}, {}, 0},
      {"ForAWhile", {{"hangafter.txt", "3\r\n"}, {"hangms.txt", "1500"}}, {}, 1500},
      // The environment wins over the files.
      {"FromTheEnvironment",
       {{"hangafter.txt", "0"}, {"hangms.txt", "30000"}},
       {{"LIROBOX_WINAMP_HANG_AFTER", "3"}, {"LIROBOX_WINAMP_HANG_MS", "1500"}},
       1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, value] : c.environment) SetEnvironmentVariableA(name, value);
    HWND main = Start(c.files + Files{{"winamp.m3u", "#EXTM3U\r\nC:\\m\\a.mp3\r\nC:\\m\\b.mp3\r\n"}});
    for (const auto& [name, value] : c.environment) SetEnvironmentVariableA(name, nullptr);
    ASSERT_NE(main, nullptr);

    // Three messages of the three counted kinds are answered.
    std::optional<LRESULT> pe = AskBriefly(main, WM_WA_IPC, IPC_GETWND_PE, IPC_GETWND);
    ASSERT_TRUE(pe.has_value());
    ASSERT_TRUE(IsWindow(reinterpret_cast<HWND>(*pe)));
    EXPECT_TRUE(AskBriefly(main, WM_COMMAND, WINAMP_BUTTON2, 0).has_value());
    EXPECT_EQ(InsertW(reinterpret_cast<HWND>(*pe), "C:\\m\\c.mp3", -1, kShortWaitMs), TRUE);
    // The fourth is left waiting.
    const DWORD start = GetTickCount();
    EXPECT_FALSE(AskBriefly(main, WM_WA_IPC, 0, IPC_DELETE).has_value());
    EXPECT_GE(GetTickCount() - start, 400u);
    const Lines first = {"ipc 260 wparam=1 -> 1", "command 40045", "copydata pe 114 -1 C:\\m\\c.mp3", "hang"};
    EXPECT_EQ(MessagesIn(FileLines(journal_)), first);

    if (c.hangMs == 0) {
      Sleep(1500);
      EXPECT_FALSE(AskBriefly(main, WM_WA_IPC, 0, IPC_GETLISTLENGTH).has_value()) << "still hanging";
      EXPECT_EQ(MessagesIn(FileLines(journal_)), first);
      CloseAllPlayers();
      EXPECT_EQ(PlayerWindow(), nullptr);
      continue;
    }
    // The waiting message is handled once the thread goes on, before any later one.
    DWORD_PTR length = 99;
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_WA_IPC, 0, IPC_GETLISTLENGTH, SMTO_BLOCK, 10000, &length));
    EXPECT_EQ(length, 0u) << "the clear came first";
    EXPECT_GE(GetTickCount() - start, static_cast<DWORD>(c.hangMs) - 100);
    EXPECT_EQ(Shown(main), Lines{});
    // It hangs once.
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(AskBriefly(main, WM_WA_IPC, 0, IPC_GETLISTPOS), std::optional<LRESULT>(0)) << i;
    }
    Lines expected = first;
    for (const char* line : {"resume", "ipc 101", "ipc 124 -> 0"}) expected.push_back(line);
    for (int i = 0; i < 5; ++i) expected.push_back("ipc 125 -> 0");
    EXPECT_EQ(MessagesIn(FileLines(journal_)), expected);
  }
}

// Each counted message waits before it is handled; others (WM_NULL) do not.
TEST_F(StandInPlayer, EachCountedMessageWaits) {
  HWND main = Start({{"messagedelay.txt", "400"}});
  ASSERT_NE(main, nullptr);
  DWORD start = GetTickCount();
  EXPECT_EQ(Ipc(main, IPC_GETVERSION), 0x5666);
  EXPECT_EQ(Ipc(main, IPC_GETLISTLENGTH), 0);
  EXPECT_GE(GetTickCount() - start, 780u);
  start = GetTickCount();
  for (int i = 0; i < 5; ++i) SendMessageW(main, WM_NULL, 0, 0);
  EXPECT_LT(GetTickCount() - start, 400u);
}

// IPC_WRITEPLAYLIST: winamp.m3u first by default; with the UTF-8 file first
// and a gap, winamp.m3u8 is the older; a failing write answers but writes
// nothing.
TEST_F(StandInPlayer, WritesThePlaylistFiles) {
  struct Case {
    const char* name;
    Files files;
    bool written;
    bool utf8Older;  // winamp.m3u8 written at least a second before winamp.m3u
  };
  const Case cases[] = {
      {"AnsiFirst", {}, true, false},
      {"Utf8FirstWithAGap", {{"m3u8first.txt", "1500"}}, true, true},
      {"WriteFails", {{"writefails.txt", "1"}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND main = Start(c.files);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(Enqueue(main, "C:\\m\\one.mp3"), TRUE);
    ASSERT_EQ(Enqueue(main, "C:\\m\\two.mp3"), TRUE);
    Ipc(main, IPC_SETPLAYLISTPOS, 1);
    EXPECT_EQ(Ipc(main, IPC_WRITEPLAYLIST), 1);
    EXPECT_EQ(MessagesIn(FileLines(journal_)).back(), "ipc 120 -> 1");
    const std::string ansi = folder_ + "winamp.m3u", utf8 = folder_ + "winamp.m3u8";
    if (!c.written) {
      EXPECT_FALSE(FileExists(ansi));
      EXPECT_FALSE(FileExists(utf8));
      continue;
    }
    const std::string text = "#EXTM3U\r\n#EXTINF:-1,one\r\nC:\\m\\one.mp3\r\n#EXTINF:-1,two\r\nC:\\m\\two.mp3\r\n";
    EXPECT_EQ(ReadAll(ansi), text);
    EXPECT_EQ(ReadAll(utf8), "\xEF\xBB\xBF" + text);
    const long long gap = Ticks(WriteTime(ansi)) - Ticks(WriteTime(utf8));  // 100 ns units
    if (c.utf8Older) {
      EXPECT_GE(gap, 10'000'000) << "a second or more";
    } else {
      EXPECT_LE(gap, 0) << "winamp.m3u8 is not the older";
    }
  }
}

// A forwarded "/ADD": taken, ignored by the running player, or handed over
// only after a while.
TEST_F(StandInPlayer, ForwardedAdd) {
  struct Case {
    const char* name;
    Files files;
    int length;   // after the /ADD
    long leastMs;  // the forwarding start's time
  };
  const Case cases[] = {
      {"Taken", {}, 2, 0},
      {"Ignored", {{"addignored.txt", "1"}}, 1, 0},
      {"Slow", {{"adddelay.txt", "1200"}}, 2, 1100},
  };
  const std::string m3u = dir_.File("added.m3u");
  WriteAll(m3u, "#EXTM3U\r\nC:\\new\\x.mp3\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND main = Start(c.files + Files{{"winamp.m3u", "#EXTM3U\r\nC:\\m\\a.mp3\r\n"}});
    ASSERT_NE(main, nullptr);
    const long ms = RunAndWait(exe_, "winamp.exe /ADD \"" + m3u + "\"");
    EXPECT_GE(ms, c.leastMs);
    EXPECT_EQ(Ipc(main, IPC_GETLISTLENGTH), c.length);
    const Lines expected = {"copydata /ADD " + m3u, "ipc 124 -> " + std::to_string(c.length)};
    EXPECT_EQ(MessagesIn(FileLines(journal_)), expected);
  }
}

}  // namespace
}  // namespace lirobox
