// The content plugin lirobox.wdx64 as the file manager uses it: loaded with
// LoadLibraryW, its exports found by name, asked for its fields and for the
// values of real MP3 files (through both entry point sets, from several
// threads), each value compared with what the column library answers
// in-process for the same file; slow values delayed, then got in the
// background, and a long walk stopped from another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "columns/column_values.h"
#include "tests/plugin/mp3_bytes.h"
#include "tests/support/stand_ins_win.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::BuiltFile;
using testing::Bytes;
using testing::CbrMp3;
using testing::TempDir;
using testing::WriteAll;
using testing::XingMp3;

// The exports as the file manager declares them.
using DetectStringProc = void(__stdcall*)(char*, int);
using SupportedFieldProc = int(__stdcall*)(int, char*, char*, int);
using FieldFlagsProc = int(__stdcall*)(int);
using GetValueProc = int(__stdcall*)(char*, int, int, void*, int, int);
using GetValueWProc = int(__stdcall*)(WCHAR*, int, int, void*, int, int);
using StopProc = void(__stdcall*)(char*);
using StopWProc = void(__stdcall*)(WCHAR*);
using SetDefaultParamsProc = void(__stdcall*)(void*);
using UnloadingProc = void(__stdcall*)();

struct ContentDefaultParams {
  int size;
  DWORD PluginInterfaceVersionLow;
  DWORD PluginInterfaceVersionHi;
  char DefaultIniName[MAX_PATH];
};

struct Exports {
  DetectStringProc DetectString = nullptr;
  SupportedFieldProc SupportedField = nullptr;
  FieldFlagsProc FieldFlags = nullptr;
  GetValueProc GetValue = nullptr;
  GetValueWProc GetValueW = nullptr;
  StopProc Stop = nullptr;
  StopWProc StopW = nullptr;
  SetDefaultParamsProc SetDefaultParams = nullptr;
  UnloadingProc Unloading = nullptr;
};

constexpr int kBufferBytes = 512;

// One answer of a get: the result and the buffer (filled with 0xAA before).
struct Answer {
  int type = ft_nosuchfield;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferBytes, 0xAA);
};

// An answer in one line, for comparisons and messages.
std::string Shown(const Answer& a) {
  const unsigned char* b = a.buffer.data();
  switch (a.type) {
    case ft_string:
      return "A:" + AnsiToUtf8(reinterpret_cast<const char*>(b));
    case ft_stringw: {
      std::u16string text;
      for (int i = 0; b[i] != 0 || b[i + 1] != 0; i += 2) {
        text += static_cast<char16_t>(b[i] | b[i + 1] << 8);
      }
      return "W:" + WideToUtf8(text);
    }
    case ft_numeric_32:
    case ft_boolean: {
      int32_t n;
      std::memcpy(&n, b, sizeof n);
      return (a.type == ft_boolean ? "bool " : "") + std::to_string(n);
    }
    case ft_time: {
      uint16_t hms[3];
      std::memcpy(hms, b, sizeof hms);
      return std::to_string(hms[0]) + ":" + std::to_string(hms[1]) + ":" + std::to_string(hms[2]);
    }
    case ft_fieldempty:
      return "-";
    case ft_fileerror:
      return "error";
    case ft_nosuchfield:
      return "nosuchfield";
    case ft_delayed:
      return "delayed";
    default:
      return "<type " + std::to_string(a.type) + ">";
  }
}

class ColumnsPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring file = Utf8ToWchar(BuiltFile(LIROBOX_WDX_FILE));
    module_ = LoadLibraryW(file.c_str());
    ASSERT_NE(module_, nullptr) << "LoadLibraryW failed: " << GetLastError();
    auto find = [](const char* name, auto& proc) {
      proc = reinterpret_cast<std::remove_reference_t<decltype(proc)>>(
          reinterpret_cast<void*>(GetProcAddress(module_, name)));
      EXPECT_NE(proc, nullptr) << name;
    };
    find("ContentGetDetectString", x_.DetectString);
    find("ContentGetSupportedField", x_.SupportedField);
    find("ContentGetSupportedFieldFlags", x_.FieldFlags);
    find("ContentGetValue", x_.GetValue);
    find("ContentGetValueW", x_.GetValueW);
    find("ContentStopGetValue", x_.Stop);
    find("ContentStopGetValueW", x_.StopW);
    find("ContentSetDefaultParams", x_.SetDefaultParams);
    find("ContentPluginUnloading", x_.Unloading);
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  void SetUp() override {
    if (module_ == nullptr || x_.GetValueW == nullptr) GTEST_SKIP() << "the plugin did not load";
  }

  // A get through the plugin: ContentGetValueW, or with `ansi` ContentGetValue
  // with the path in the ANSI code page.
  static Answer Get(const std::string& path, int field, int flags = 0, bool ansi = false) {
    Answer a;
    if (ansi) {
      std::string name = Utf8ToAnsi(path);
      a.type = x_.GetValue(name.data(), field, 0, a.buffer.data(), kBufferBytes, flags);
    } else {
      std::wstring name = Utf8ToWchar(path);
      a.type = x_.GetValueW(name.data(), field, 0, a.buffer.data(), kBufferBytes, flags);
    }
    return a;
  }

  // The same get answered by the column library in this process.
  static Answer Expected(const std::string& path, int field, bool ansi = false) {
    static ColumnValues library(100);
    Answer a;
    a.type = library.Get(path, field, ansi ? TextUnits::Ansi : TextUnits::Wide,
                         a.buffer.data(), kBufferBytes, 0);
    return a;
  }

  static void ExpectSameAsLibrary(const std::string& path, bool ansi) {
    for (int field = 0; field < kContentFieldCount; ++field) {
      const Answer got = Get(path, field, 0, ansi);
      const Answer want = Expected(path, field, ansi);
      EXPECT_EQ(got.type, want.type) << FieldAt(field)->name;
      EXPECT_EQ(Shown(got), Shown(want)) << FieldAt(field)->name;
    }
  }

  static HMODULE module_;
  static Exports x_;
};

HMODULE ColumnsPlugin::module_ = nullptr;
Exports ColumnsPlugin::x_;

struct Fixture {
  const char* name;  // UTF-8, without ".mp3"
  std::string audio;
  bool id3v1 = false;
  const char* id3v2_title = nullptr;  // UTF-8; none: no ID3v2 tag
};

std::string MakeFile(const TempDir& dir, const Fixture& f) {
  const std::string path = dir.File(std::string(f.name) + ".mp3");
  WriteAll(path, f.audio);
  if (f.id3v2_title != nullptr) {
    TID3v2 tag;
    tag.SetTitleUtf8(f.id3v2_title);
    tag.SetArtistUtf8("Артист");
    tag.SetTrack(4);
    EXPECT_TRUE(tag.Save(path)) << f.name;
  }
  if (f.id3v1) {
    TID3v1 tag;
    tag.SetTitle("Old Title");
    tag.SetArtist("Old Artist");
    tag.SetTrack(9);
    tag.Version = 2;
    EXPECT_TRUE(tag.Save(path)) << f.name;
  }
  return path;
}

// Frames of 128 and 160 kbit/s in turn (MPEG 1 Layer III, 44100 Hz) and no
// VBR header: only a walk over every frame gives the play time.
std::string VbrWithoutHeader(int pairs) {
  Bytes pair;
  pair.u8({0xFF, 0xFB, 0x90, 0x00}).zeros(417 - 4).u8({0xFF, 0xFB, 0xA0, 0x00}).zeros(522 - 4);
  std::string out;
  out.reserve(pair.str().size() * pairs);
  for (int i = 0; i < pairs; ++i) out += pair.str();
  return out;
}

TEST_F(ColumnsPlugin, DetectStringAndFields) {
  char detect[64];
  x_.DetectString(detect, sizeof detect);
  EXPECT_STREQ(detect, "EXT=\"MP3\"");
  x_.DetectString(detect, 5);
  EXPECT_STREQ(detect, "EXT=");
  x_.DetectString(nullptr, 10);

  int count = 0;
  for (;; ++count) {
    char name[64], units[64];
    const int type = x_.SupportedField(count, name, units, sizeof name);
    if (type == ft_nomorefields) break;
    ASSERT_LT(count, kContentFieldCount);
    EXPECT_STREQ(name, FieldAt(count)->name);
    EXPECT_EQ(type, FieldAt(count)->type) << name;
    EXPECT_STREQ(units, "") << name;
    EXPECT_EQ(std::string(name).find_first_of(".|:"), std::string::npos) << name;
    // The tag texts can be set ("Change attributes"); what the audio says cannot.
    EXPECT_EQ(x_.FieldFlags(count), count <= kFieldComment ? contflags_edit : 0) << name;
  }
  EXPECT_EQ(count, kContentFieldCount);  // the panel's Position and Exists are not offered
  char name[64], units[64];
  EXPECT_EQ(x_.SupportedField(kFieldSampleRate, name, units, 5), ft_numeric_32);
  EXPECT_STREQ(name, "Samp");
  EXPECT_EQ(x_.SupportedField(-1, name, units, sizeof name), ft_nomorefields);
  EXPECT_EQ(x_.SupportedField(0, nullptr, units, sizeof name), ft_nomorefields);

  // Settings are ignored, and a null one is no fault.
  ContentDefaultParams params{};
  params.size = sizeof params;
  params.PluginInterfaceVersionHi = 2;
  std::strcpy(params.DefaultIniName, "C:\\tc\\contplug.ini");
  x_.SetDefaultParams(&params);
  x_.SetDefaultParams(nullptr);
}

TEST_F(ColumnsPlugin, ValuesOfRealFilesAsTheLibraryGivesThem) {
  TempDir dir;
  const std::string cbr = CbrMp3(160000);  // 10 s at 128 kbit/s
  const std::string xing = XingMp3(1000);  // 26.12 s
  const Fixture fixtures[] = {
      {"cbr", cbr},
      {"vbr_header", xing},
      {"id3v1_only", cbr, true},
      {"both_tags", xing, true, "Café"},
      {"no_tags", VbrWithoutHeader(200)},
      {"unicode", xing, false, "Пётр и \xF0\x9F\x8E\xB5"},
      {"Café au lait", cbr, false, "Latin-1 name"},
  };
  // Title, Track, VBR, Seconds, Tags, Exact length through ContentGetValueW
  // (no_tags: Seconds from the first frame's bit rate, Exact length counted).
  const std::vector<std::vector<std::string>> want = {
      {"-", "-", "bool 0", "10", "-", "0:0:0"},
      {"-", "-", "bool 1", "26", "-", "0:0:0"},
      {"W:Old Title", "9", "bool 0", "10", "W:ID3v1", "0:0:0"},
      {"W:Café", "4", "bool 1", "26", "W:ID3v1 ID3v2.3", "0:0:0"},
      {"-", "-", "bool 0", "11", "-", "0:0:10"},
      {"W:Пётр и \xF0\x9F\x8E\xB5", "4", "bool 1", "26", "W:ID3v2.3", "0:0:0"},
      {"W:Latin-1 name", "4", "bool 0", "10", "W:ID3v2.3", "0:0:0"},
  };
  for (size_t i = 0; i < std::size(fixtures); ++i) {
    const Fixture& f = fixtures[i];
    SCOPED_TRACE(f.name);
    const std::string path = MakeFile(dir, f);
    std::vector<std::string> got;
    for (int field :
         {kFieldTitle, kFieldTrack, kFieldVbr, kFieldSeconds, kFieldTags, kFieldExactLength}) {
      got.push_back(Shown(Get(path, field)));
    }
    EXPECT_EQ(got, want[i]);
    // Every field in both forms (the names are all in code page 1252).
    ExpectSameAsLibrary(path, false);
    ExpectSameAsLibrary(path, true);
  }
}

TEST_F(ColumnsPlugin, JapaneseNameMissingFileAndRefusedCalls) {
  TempDir dir;
  const std::string path = MakeFile(dir, {"日本語の歌", XingMp3(500), false, "東京"});
  EXPECT_EQ(Shown(Get(path, kFieldTitle)), "W:東京");
  ExpectSameAsLibrary(path, false);
  // The ANSI form cannot name the file.
  EXPECT_EQ(Shown(Get(path, kFieldTitle, 0, true)), "error");

  const std::string missing = dir.File("missing.mp3");
  for (bool ansi : {false, true}) {
    for (int field : {kFieldTitle, kFieldLength, kFieldExactLength}) {
      EXPECT_EQ(Shown(Get(missing, field, 0, ansi)), "error") << field;
    }
    // kContentFieldCount + 1: the panel's Exists, not the content plugin's.
    for (int field : {-1, kContentFieldCount, kContentFieldCount + 1, 1000}) {
      EXPECT_EQ(Shown(Get(path, field, 0, ansi)), "nosuchfield") << field;
    }
  }
  Answer a;
  EXPECT_EQ(x_.GetValueW(nullptr, kFieldTitle, 0, a.buffer.data(), kBufferBytes, 0), ft_fileerror);
  EXPECT_EQ(x_.GetValue(nullptr, kFieldTitle, 0, a.buffer.data(), kBufferBytes, 0), ft_fileerror);
  std::wstring name = Utf8ToWchar(path);
  EXPECT_EQ(x_.GetValueW(name.data(), kFieldTitle, 0, nullptr, kBufferBytes, 0), ft_fileerror);
  x_.Stop(nullptr);
  x_.StopW(nullptr);
}

TEST_F(ColumnsPlugin, ExactLengthDelayedThenInTheBackground) {
  TempDir dir;
  const std::string path = dir.File("walk.mp3");
  WriteAll(path, VbrWithoutHeader(3000));  // 6000 frames: 2:36
  EXPECT_EQ(Shown(Get(path, kFieldExactLength, CONTENT_DELAYIFSLOW)), "delayed");
  // Quick fields are answered in the foreground.
  EXPECT_EQ(Shown(Get(path, kFieldBitrate, CONTENT_DELAYIFSLOW)), "128");
  Answer background;
  std::thread([&] { background = Get(path, kFieldExactLength); }).join();
  EXPECT_EQ(Shown(background), "0:2:36");
  EXPECT_EQ(Shown(background), Shown(Expected(path, kFieldExactLength)));
  // Known now: the foreground gets it without waiting.
  EXPECT_EQ(Shown(Get(path, kFieldExactLength, CONTENT_DELAYIFSLOW)), "0:2:36");
}

// A stopped walk answers empty and keeps nothing; it ends long before a
// whole walk over the same file would (here about 10 ms against 100 ms).
TEST_F(ColumnsPlugin, StoppedWalkReturnsPromptly) {
  using Clock = std::chrono::steady_clock;
  TempDir dir;
  const std::string path = dir.File("long walk ☃.mp3");
  WriteAll(path, VbrWithoutHeader(100000));  // 94 MB, 200000 frames
  std::wstring name = Utf8ToWchar(path);
  const std::pair<const char*, std::function<void()>> stops[] = {
      {"ContentStopGetValueW", [&] { x_.StopW(name.data()); }},
      {"ContentPluginUnloading", [&] { x_.Unloading(); }},
  };
  std::vector<Clock::duration> stopped_took;
  for (const auto& [how, stop] : stops) {
    SCOPED_TRACE(how);
    std::atomic<bool> done{false};
    std::thread stopper([&] {
      while (!done) {
        stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const Clock::time_point start = Clock::now();
    const Answer stopped = Get(path, kFieldExactLength);
    stopped_took.push_back(Clock::now() - start);
    done = true;
    stopper.join();
    EXPECT_EQ(Shown(stopped), "-");
    // Nothing was kept: the foreground is still told to wait.
    EXPECT_EQ(Shown(Get(path, kFieldExactLength, CONTENT_DELAYIFSLOW)), "delayed");
  }
  // Not stopped, the walk counts every frame.
  const Clock::time_point start = Clock::now();
  const Answer whole = Get(path, kFieldExactLength);
  const Clock::duration whole_took = Clock::now() - start;
  EXPECT_EQ(Shown(whole), Shown(Expected(path, kFieldExactLength)));
  EXPECT_EQ(Shown(whole), "1:27:4");
  for (Clock::duration took : stopped_took) EXPECT_LT(took, whole_took);
}

TEST_F(ColumnsPlugin, TwoThreadsAskForDifferentFiles) {
  TempDir dir;
  constexpr int kFiles = 20;
  struct Set {
    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> want;  // per file, every field
    int wrong = 0;
  } sets[2];
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = (s == 0 ? "first " : "second ") + std::to_string(i);
      const std::string title = "Title " + name;
      const std::string path =
          MakeFile(dir, {name.c_str(), s == 0 ? CbrMp3(16000 * (i + 1)) : XingMp3(100 * (i + 1)),
                         s == 0, title.c_str()});
      sets[s].paths.push_back(path);
      std::vector<std::string> want;
      for (int field = 0; field < kContentFieldCount; ++field) {
        want.push_back(Shown(Expected(path, field)));
      }
      sets[s].want.push_back(want);
    }
  }
  auto ask = [&](Set& set) {
    for (int i = 0; i < kFiles; ++i) {
      for (int field = 0; field < kContentFieldCount; ++field) {
        if (Shown(Get(set.paths[i], field)) != set.want[i][field]) ++set.wrong;
      }
    }
  };
  std::thread first(ask, std::ref(sets[0]));
  std::thread second(ask, std::ref(sets[1]));
  first.join();
  second.join();
  EXPECT_EQ(sets[0].wrong, 0);
  EXPECT_EQ(sets[1].wrong, 0);
  EXPECT_EQ(sets[0].want[3][kFieldTitle], "W:Title first 3");
  EXPECT_EQ(sets[1].want[3][kFieldSeconds], "10");  // 400 * 1152 / 44100
}

}  // namespace
}  // namespace lirobox
