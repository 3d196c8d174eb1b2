// The panel's own columns: its field table after the engine's, Position
// and Exists, the panel's gets through the plugin (the entries of the last
// listing), one analysis per file for the listing and the columns, and the
// default view.
#include "plugin/panel_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "plugin/plugin_core.h"
#include "plugin/wfx_constants.h"
#include "tests/plugin/fakes.h"
#include "tests/plugin/mp3_bytes.h"
#include "tests/support/column_answer.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::CbrMp3;
using testing::TempDir;
using testing::WriteAll;

using Answer = testing::ColumnAnswer;
using testing::SetTitle;

TEST(PanelFields, DeclaredFields) {
  char name[64], units[64];
  for (int i = 0; i < kPanelFieldCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(PanelFieldAt(i), nullptr);
    if (i < kContentFieldCount) {
      EXPECT_EQ(PanelFieldAt(i), FieldAt(i));
    }
    EXPECT_EQ(DeclareField(PanelFieldAt(i), name, units, sizeof name), PanelFieldAt(i)->type);
    EXPECT_STREQ(name, PanelFieldAt(i)->name);
    EXPECT_STREQ(units, "");
  }
  EXPECT_STREQ(PanelFieldAt(kFieldPosition)->name, "Position");
  EXPECT_EQ(PanelFieldAt(kFieldPosition)->type, ft_numeric_32);
  EXPECT_STREQ(PanelFieldAt(kFieldExists)->name, "Exists");
  EXPECT_EQ(PanelFieldAt(kFieldExists)->type, ft_boolean);
  EXPECT_FALSE(PanelFieldAt(kFieldPosition)->slow);
  EXPECT_FALSE(PanelFieldAt(kFieldExists)->slow);
  EXPECT_EQ(kPanelFieldCount, 18);
  EXPECT_EQ(DeclareField(PanelFieldAt(kPanelFieldCount), name, units, sizeof name),
            ft_nomorefields);
  EXPECT_EQ(DeclareField(PanelFieldAt(-1), name, units, sizeof name), ft_nomorefields);
  EXPECT_EQ(DeclareField(PanelFieldAt(kFieldExists), nullptr, units, sizeof name),
            ft_nomorefields);
  // A small buffer gets the start of the name, terminated.
  EXPECT_EQ(DeclareField(PanelFieldAt(kFieldPosition), name, units, 5), ft_numeric_32);
  EXPECT_STREQ(name, "Posi");
}

// The panel's own fields do not depend on the file: they are answered for a
// file that cannot be read, and need no analysis.
TEST(PanelFields, PositionAndExistsWithoutTheFile) {
  TempDir dir;
  const std::string missing = dir.File("gone.mp3");
  const std::string present = dir.File("here.mp3");
  WriteAll(present, CbrMp3(16000));
  ColumnValues columns(16);
  auto get = [&](const std::string& path, int field, int32_t position) {
    Answer a{};
    a.type = GetPanelValue(columns, path, field, TextUnits::Ansi, a.buffer, sizeof a.buffer, 0,
                           PanelEntry{position});
    return a;
  };
  EXPECT_EQ(get(missing, kFieldPosition, 0).type, ft_fieldempty);
  Answer position = get(missing, kFieldPosition, 3);
  ASSERT_EQ(position.type, ft_numeric_32);
  EXPECT_EQ(position.Number(), 3);
  Answer exists = get(missing, kFieldExists, 3);
  ASSERT_EQ(exists.type, ft_boolean);
  EXPECT_EQ(exists.Number(), 0);
  exists = get(present, kFieldExists, 0);
  ASSERT_EQ(exists.type, ft_boolean);
  EXPECT_EQ(exists.Number(), 1);
  EXPECT_EQ(columns.Cache().Analyses(), 0);
  // The file's fields come from the engine.
  EXPECT_EQ(get(missing, kFieldTitle, 3).type, ft_fileerror);
  const Answer seconds = get(present, kFieldSeconds, 0);
  ASSERT_EQ(seconds.type, ft_numeric_32);
  EXPECT_EQ(seconds.Number(), 1);
  for (int i : {-1, kPanelFieldCount, 1000}) {
    EXPECT_EQ(get(present, i, 1).type, ft_nosuchfield) << i;
    EXPECT_EQ(PanelFieldAt(i), nullptr) << i;
  }
}

TEST(PanelFields, ViewTextsAreWholeOrNothing) {
  char narrow[8];
  char16_t wide[8];
  EXPECT_TRUE(CopyViewText("-1|0", narrow, 8));
  EXPECT_STREQ(narrow, "-1|0");
  EXPECT_TRUE(CopyViewText("1234567", narrow, 8));
  EXPECT_FALSE(CopyViewText("12345678", narrow, 8));
  EXPECT_STREQ(narrow, "");
  EXPECT_TRUE(CopyViewText("Size", wide, 8));
  EXPECT_EQ(std::u16string(wide), u"Size");
  EXPECT_FALSE(CopyViewText("[=tc.size]", wide, 8));
  EXPECT_EQ(wide[0], u'\0');
  EXPECT_FALSE(CopyViewText("x", narrow, 0));
}

// The panel: its columns answer for the entries of the last listing.
class PanelColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    TSettings& s = platform.settings;
    s.Valid = true;
    s.WinampFolder = dir.File("");
    s.WinampExe = dir.File("winamp.exe");
    s.TempPlaylist = dir.File("temp.m3u");
    s.DisplayMode = 2;
    platform.player.playlistFile = dir.File("winamp.m3u");
    plugin.FsInit(1);
  }

  // A listing with the host's brackets; the size column of each entry (the
  // play time in mode 2).
  std::vector<uint32_t> List() {
    std::vector<uint32_t> sizes;
    plugin.FsStatusInfo(FS_STATUS_START, FS_STATUS_OP_LIST);
    FindRecord r;
    if (plugin.FsFindFirst("\\", r)) {
      do {
        sizes.push_back(r.SizeLow);
      } while (plugin.FsFindNext(r));
      plugin.FsFindClose();
    }
    plugin.FsStatusInfo(FS_STATUS_END, FS_STATUS_OP_LIST);
    return sizes;
  }

  // The platform finds the file with its size and time as on disk, so the
  // listing's stamps are the file's own.
  void FindAsOnDisk(const std::string& path) {
    FindRecord found;
    FileStamp stamp;
    ASSERT_TRUE(FileStampOf(path, stamp));
    found.SizeLow = static_cast<uint32_t>(stamp.size);
    found.LastWriteTime = static_cast<uint64_t>(stamp.write_time);
    platform.files[path] = found;
  }

  Answer Get(const std::string& name, int field, TextUnits units = TextUnits::Ansi) {
    Answer a{};
    a.type = plugin.FsContentGetValue("\\" + name, field, units, a.buffer, sizeof a.buffer, 0);
    return a;
  }

  TempDir dir;
  testing::FakePlatform platform;
  Plugin plugin{platform};
};

TEST_F(PanelColumns, PositionExistsAndTheFileFields) {
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3"), gone = dir.File("gone.mp3");
  WriteAll(a, CbrMp3(160000));  // 10 s
  WriteAll(b, CbrMp3(32000));   // 2 s
  SetTitle(b, "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F");  // Cyrillic
  platform.player.entries = {a, b, gone, a};
  List();

  struct Case {
    std::string name;
    int field;
    int type;
    int32_t number;
  } cases[] = {
      {a, kFieldPosition, ft_numeric_32, 1},  // a listed twice: its first place
      {b, kFieldPosition, ft_numeric_32, 2},
      {gone, kFieldPosition, ft_numeric_32, 3},
      {a, kFieldExists, ft_boolean, 1},
      {gone, kFieldExists, ft_boolean, 0},
      {a, kFieldSeconds, ft_numeric_32, 10},
      {b, kFieldSeconds, ft_numeric_32, 2},
      {gone, kFieldSeconds, ft_fileerror, 0},
      {dir.File("never listed.mp3"), kFieldPosition, ft_fieldempty, 0},
      {a, kPanelFieldCount, ft_nosuchfield, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " field " + std::to_string(c.field));
    const Answer got = Get(c.name, c.field);
    EXPECT_EQ(got.type, c.type);
    if (c.type > 0) {
      EXPECT_EQ(got.Number(), c.number);
    }
  }

  // Unicode text reaches the W form whole and the ANSI form through the
  // code page.
  const Answer wide = Get(b, kFieldTitle, TextUnits::Wide);
  ASSERT_EQ(wide.type, ft_stringw);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.buffer)), u"\u041F\u0435\u0441\u043D\u044F");
  EXPECT_EQ(Get(b, kFieldTitle).Text(), "?????");
}

TEST_F(PanelColumns, TheListingAndTheColumnsShareOneAnalysisPerFile) {
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) {
    files.push_back(dir.File(std::to_string(i) + ".mp3"));
    WriteAll(files.back(), CbrMp3(16000 * (i + 1)));
  }
  platform.player.entries = files;
  for (const std::string& f : files) FindAsOnDisk(f);
  List();
  const int listed = plugin.Columns.Cache().Analyses();
  for (const std::string& f : files) {
    for (int field = 0; field < kPanelFieldCount; ++field) {
      if (field != kFieldExactLength) Get(f, field);
    }
  }
  List();
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), listed);
  EXPECT_EQ(listed, static_cast<int>(files.size()));
}

// The tag editor started on an entry ("properties") may save new tags: the
// next listing reads that file's columns again at once, however recently
// they were asked for.
TEST_F(PanelColumns, AFileGivenToTheEditorIsReadAgainAtTheNextListing) {
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  WriteAll(a, CbrMp3(16000 * 3));
  WriteAll(b, CbrMp3(16000 * 5));
  SetTitle(a, "Old");
  SetTitle(b, "Other");
  platform.settings.EditorPath = "C:\\tools\\lirotag.exe";
  platform.settings.DisplayMode = 0;  // the listing itself analyses nothing
  platform.player.entries = {a, b};
  List();
  EXPECT_EQ(Get(a, kFieldTitle).Text(), "Old");
  EXPECT_EQ(Get(b, kFieldTitle).Text(), "Other");
  const int before = plugin.Columns.Cache().Analyses();
  EXPECT_EQ(plugin.FsExecuteFile("\\" + a, "properties"), FS_EXEC_OK);
  SetTitle(a, "New");  // what the editor's save does
  List();
  EXPECT_EQ(Get(a, kFieldTitle).Text(), "New");
  EXPECT_EQ(Get(b, kFieldTitle).Text(), "Other");
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), before + 1);
}

// "Change attributes" on entries: each file written once, the new values
// answered at once (before the stamp's trusted time is over), the player
// asked once to read its titles again after the end call, and only when a
// file was written.
TEST_F(PanelColumns, SetsWriteEachEntryOnceAndThePlayerReadsItsTitlesAgain) {
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  WriteAll(a, CbrMp3(16000 * 3));
  WriteAll(b, CbrMp3(16000 * 5));
  SetTitle(a, "Old a");
  SetTitle(b, "Old b");
  platform.settings.DisplayMode = 0;
  platform.player.entries = {a, b};
  List();
  EXPECT_EQ(Get(a, kFieldTitle).Text(), "Old a");
  platform.player.journal.clear();
  for (const std::string& f : {a, b}) {
    EXPECT_EQ(plugin.FsContentSetValue("\\" + f, kFieldTitle, "New", setflags_first_attribute), ft_setsuccess);
    EXPECT_EQ(plugin.FsContentSetValue("\\" + f, kFieldArtist, "Someone", 0), ft_setsuccess);
    EXPECT_EQ(plugin.FsContentSetValue("\\" + f, kFieldPosition, "3", 0), ft_nosuchfield);
    EXPECT_EQ(plugin.FsContentSetValue("\\" + f, kFieldYear, "2026", setflags_last_attribute), ft_setsuccess);
  }
  EXPECT_EQ(plugin.Edits.Saves(), 2);
  EXPECT_TRUE(platform.player.journal.empty()) << "nothing before the end call";
  EXPECT_EQ(plugin.FsContentSetValue("", -1, "", 0), ft_setsuccess);
  EXPECT_EQ(platform.player.journal, (std::vector<std::string>{"247"}));
  EXPECT_EQ(Get(a, kFieldTitle).Text(), "New");
  EXPECT_EQ(Get(b, kFieldArtist).Text(), "Someone");
  EXPECT_EQ(Get(b, kFieldYear).Text(), "2026");

  // The same values again write nothing and ask the player nothing.
  platform.player.journal.clear();
  EXPECT_EQ(plugin.FsContentSetValue("\\" + a, kFieldTitle, "New", setflags_first_attribute | setflags_last_attribute),
            ft_setsuccess);
  EXPECT_EQ(plugin.FsContentSetValue("", -1, "", 0), ft_setsuccess);
  EXPECT_EQ(plugin.Edits.Saves(), 2);
  EXPECT_TRUE(platform.player.journal.empty());
  // A file that is not there answers the file error.
  EXPECT_EQ(plugin.FsContentSetValue("\\" + dir.File("gone.mp3"), kFieldTitle, "x", 3), ft_fileerror);
}

// A listing again takes an unchanged entry's play time from the last
// listing's entry at the same place; a moved or changed entry is looked up
// or analysed again, never taken from the place it left.
TEST_F(PanelColumns, AListingAgainAfterTheEntriesMoved) {
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3"), c = dir.File("c.mp3");
  WriteAll(a, CbrMp3(16000 * 3));
  WriteAll(b, CbrMp3(16000 * 5));
  WriteAll(c, CbrMp3(16000 * 7));
  for (const std::string& f : {a, b, c}) FindAsOnDisk(f);
  platform.player.entries = {a, b, c};
  EXPECT_EQ(List(), (std::vector<uint32_t>{3, 5, 7}));
  platform.player.entries = {c, a, b};
  EXPECT_EQ(List(), (std::vector<uint32_t>{7, 3, 5}));
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), 3);

  // b changes where it stands: its new version is analysed.
  WriteAll(b, CbrMp3(16000 * 9));
  platform.files[b].SizeLow = 16000 * 9;
  EXPECT_EQ(List(), (std::vector<uint32_t>{7, 3, 9}));
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), 4);

  plugin.ForgetAnalyses();
  EXPECT_EQ(List(), (std::vector<uint32_t>{7, 3, 9}));
  EXPECT_EQ(plugin.Columns.Cache().Analyses(), 7);
}

TEST(PanelFields, PanelDefaultView) {
  const DefaultView v = PanelDefaultView();
  EXPECT_EQ(v.contents,
            "[=tc.size]\\n[=<fs>.Title]\\n[=<fs>.Artist]\\n[=<fs>.Album]\\n[=<fs>.Length]");
  EXPECT_EQ(v.headers, "Size\\nTitle\\nArtist\\nAlbum\\nLength");
  EXPECT_EQ(v.widths, "148,23,-60,150,120,120,-60");
  EXPECT_EQ(v.options, "-1|0");
  EXPECT_EQ(v.contents.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace lirobox
