// The columns end to end under Wine: the stand-in file manager lists the
// player's playlist through the real panel plugin and asks for every field
// of every entry as the file manager does (a foreground get that may answer
// "delayed", then a background get). Each value is checked against what
// liroinfo.exe of the same build says of the same file (--json --exact and
// --length), the exact length against ffprobe's packet count; Position and
// Exists against the playlist; the default view's texts; the same values
// whichever threads ask; a slow get stopped from another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "tests/cli/json_reader.h"
#include "tests/e2e/end_to_end_win.h"
#include "tests/e2e/host_tools_win.h"

namespace lirobox {
namespace {

using namespace lirobox::testing;

// The fields of the panel, in its order.
const std::vector<std::string> kPanelFields = {
    "Title",   "Artist",   "Album",       "Year",     "Track", "Genre",   "Comment",
    "Length",  "Seconds",  "Bitrate",     "Sample rate", "Channels", "VBR", "Encoder",
    "Tags",    "Exact length", "Position", "Exists"};

// `count` MPEG 1 Layer III frames at 44100 Hz, stereo, no padding, their bit
// rates taken in turn from `rates` (the header's third byte: 0x90 128 kbit/s,
// 0x50 64 kbit/s, 0xB0 192 kbit/s); the audio data is zeros.
std::string Frames(int count, std::initializer_list<unsigned char> rates) {
  static const int kKbits[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  std::string out;
  auto rate = rates.begin();
  for (int i = 0; i < count; ++i) {
    const int bytes = 144 * kKbits[*rate >> 4] * 1000 / 44100;
    std::string frame(static_cast<size_t>(bytes), '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = static_cast<char>(*rate);
    out += frame;
    if (++rate == rates.end()) rate = rates.begin();
  }
  return out;
}

// What the host printed for one field of one entry.
struct Got {
  std::string foreground;  // "<result>\t<value>"
  std::string background;  // the same for the background get; empty: none
  // The value the column shows: the background get's after a delayed one.
  std::string Shown() const { return background.empty() ? foreground : background; }
};
using ColumnsOf = std::map<std::string, std::map<std::string, Got>>;  // entry, field

ColumnsOf ParseColumns(const Lines& lines) {
  ColumnsOf out;
  for (const auto& l : Starting(lines, "column\t")) {
    const auto f = Fields(l);
    if (f.size() != 6) {
      ADD_FAILURE() << "a column line with " << f.size() << " fields: " << l;
      continue;
    }
    Got& got = out[f[1]][f[2]];
    (f[3] == "fg" ? got.foreground : got.background) = f[4] + "\t" + f[5];
  }
  return out;
}

std::string TimeText(uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// What liroinfo said of one file.
struct Oracle {
  JsonValue json;
  uint32_t seconds = 0;  // --length
};

// liroinfo.exe of this build on `files`: --json --exact and --length.
std::vector<Oracle> AskLiroinfo(const std::vector<std::string>& files, const std::string& folder) {
  const std::string exe = BuiltFile(LIROBOX_LIROINFO_EXE);
  std::string quoted;
  for (const auto& f : files) quoted += " \"" + f + "\"";
  RunResult json = RunCaptured(exe, "liroinfo.exe --json --exact" + quoted, folder, "");
  RunResult length = RunCaptured(exe, "liroinfo.exe --length" + quoted, folder, "");
  EXPECT_TRUE(json.ended && length.ended);
  std::vector<Oracle> out(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (i >= json.lines.size() || i >= length.lines.size()) {
      ADD_FAILURE() << "liroinfo said nothing of " << files[i] << ":\n" << json.output << length.output;
      continue;
    }
    std::string error;
    EXPECT_TRUE(JsonReader::Parse(json.lines[i], out[i].json, error)) << error << "\n" << json.lines[i];
    out[i].seconds = static_cast<uint32_t>(std::stoul(length.lines[i]));
  }
  return out;
}

// Every panel field of a file at playlist `position` as liroinfo's answers
// give it, "<result>\t<value>"; strings in the form the entry-point set
// carries (`wide`: UTF-16, else the code page, '?' for what it lacks).
std::map<std::string, std::string> Expected(const Oracle& o, int position, bool wide) {
  const JsonValue& j = o.json;
  std::map<std::string, std::string> out;
  auto text = [&](const std::string& utf8) {
    if (utf8.empty()) return std::string("fieldempty\t");
    return (wide ? "stringw\t" + utf8 : "string\t" + AnsiToUtf8(Utf8ToAnsi(utf8)));
  };
  auto number = [](int64_t n) { return "numeric_32\t" + std::to_string(n); };
  for (const char* key : {"title", "artist", "album", "year", "comment"}) {
    const std::string v2 = j["id3v2"][key].Utf8();
    std::string name = key;
    name[0] = static_cast<char>(std::toupper(name[0]));
    out[name] = text(!v2.empty() ? v2 : j["id3v1"][key].Utf8());
  }
  const int64_t track = j["id3v2"]["track"].Int() > 0 ? j["id3v2"]["track"].Int() : j["id3v1"]["track"].Int();
  out["Track"] = track > 0 ? number(track) : "fieldempty\t";
  std::string genre = j["id3v2"]["genre"].Utf8();
  const int64_t genreIndex = j["id3v1"]["genre_index"].Int();
  if (genre.empty() && j["id3v1"]["present"].boolean && genreIndex < kGenreCount) {
    genre = GenreNames[static_cast<size_t>(genreIndex)];
  }
  out["Genre"] = text(genre);
  std::string tags;
  if (j["id3v1"]["present"].boolean) tags = "ID3v1";
  if (j["id3v2"]["present"].boolean) {
    tags += (tags.empty() ? "ID3v2." : " ID3v2.") + j["id3v2"]["major_version"].number;
  }
  out["Tags"] = text(tags);
  const JsonValue& mpeg = j["mpeg"];
  const bool audio = mpeg["found"].boolean;
  out["Length"] = audio ? "time\t" + TimeText(o.seconds) : "fieldempty\t";
  out["Seconds"] = audio ? number(o.seconds) : "fieldempty\t";
  out["Bitrate"] = audio ? number(mpeg["bit_rate"].Int()) : "fieldempty\t";
  out["Sample rate"] = audio ? number(mpeg["sample_rate"].Int()) : "fieldempty\t";
  out["Channels"] = audio ? text(mpeg["channel_mode"].Utf8()) : "fieldempty\t";
  // An "Info" header is the constant-rate form of the Xing header: no VBR.
  const bool variable = mpeg["vbr"]["found"].boolean && mpeg["vbr"]["id"].Utf8() != "Info";
  out["VBR"] = audio ? std::string("boolean\t") + (variable ? "1" : "0") : "fieldempty\t";
  out["Encoder"] = audio ? text(mpeg["encoder"].Utf8()) : "fieldempty\t";
  const JsonValue& exact = mpeg["exact_length"];
  out["Exact length"] = exact.kind == JsonValue::Kind::Number
                            ? "time\t" + TimeText(static_cast<uint32_t>(std::trunc(exact.Double())))
                            : "fieldempty\t";
  out["Position"] = number(position);
  out["Exists"] = "boolean\t1";
  return out;
}

class Columns : public EndToEnd {
 protected:
  // Lists the playlist and asks for its columns; the columns by entry.
  ColumnsOf ListAndAsk(const std::string& mode = "two") {
    const Lines out = Host({"list", "columns " + mode});
    EXPECT_EQ(Starting(out, "columns\t").size(), 1u) << lastOutput;
    return ParseColumns(out);
  }

  // Every field of every file, shown as liroinfo says; the Exact length
  // delayed in the foreground and answered in the background.
  void ExpectLikeLiroinfo(const std::vector<std::string>& files, const ColumnsOf& got) {
    const std::vector<Oracle> oracles = AskLiroinfo(files, music);
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      ASSERT_EQ(got.count(files[i]), 1u) << lastOutput;
      const auto& fields = got.at(files[i]);
      const auto want = Expected(oracles[i], static_cast<int>(i) + 1, !ansiOnly);
      ASSERT_EQ(fields.size(), kPanelFields.size());
      for (const auto& name : kPanelFields) {
        const Got& g = fields.at(name);
        EXPECT_EQ(g.Shown(), want.at(name)) << name;
        // A file without frames has no exact length to walk for.
        const bool slow = name == "Exact length" && oracles[i].json["mpeg"]["found"].boolean;
        EXPECT_EQ(g.foreground == "delayed\t", slow) << name << ": " << g.foreground;
      }
    }
  }

  // Real files: lame encodes a tone over noise whose loudness swells (so
  // the VBR bit rate moves), tags with its own options or with mid3v2.
  std::vector<std::string> LameFiles() {
    std::string log;
    if (!HostHasTools({"ffmpeg", "lame", "mid3v2"}, music)) return {};
    EXPECT_TRUE(RunOnHost("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=9 -f lavfi -i "
                          "anoisesrc=d=9:a=0.3 -filter_complex "
                          "'[0][1]amix=inputs=2,aeval=val(0)*(1+sin(t)):c=same' -ac 2 -ar 44100 tone.wav",
                          music, log))
        << log;
    const std::string tags = " --tt 'Lame Title' --ta 'Lame Artist' --tl 'Lame Album' --ty 2001 "
                             "--tn 9 --tg Blues --tc 'lame note' ";
    const std::pair<const char*, std::string> cases[] = {
        {"cbr", "lame --quiet -b 192 tone.wav cbr.mp3"},
        {"vbr_xing", "lame --quiet -V 4 tone.wav vbr_xing.mp3"},
        {"vbr_no_header", "lame --quiet -V 4 -t tone.wav vbr_no_header.mp3"},
        {"id3v1_only", "lame --quiet -b 128 --id3v1-only" + tags + "tone.wav id3v1_only.mp3"},
        {"both_tags", "lame --quiet -V 6 --add-id3v2" + tags + "tone.wav both_tags.mp3"},
        {"unicode", "lame --quiet -V 4 tone.wav unicode.mp3 && mid3v2 -t 'Ünïcode ✓ \xF0\x9F\x8E\xB5' "
                    "-a 'Артист' -A 'アルバム' -y 2021 -T 7/12 -g Jazz unicode.mp3"},
    };
    std::vector<std::string> files;
    for (const auto& [name, command] : cases) {
      EXPECT_TRUE(RunOnHost(command, music, log)) << name << ": " << log;
      files.push_back(music + name + ".mp3");
    }
    return files;
  }
};

TEST_F(Columns, FieldsAndDefaultView) {
  Playlist({});
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "ANSI" : "Unicode");
    ansiOnly = ansi;
    const Lines out = Host({"fields", "view"});
    Lines want;
    for (size_t i = 0; i < kPanelFields.size(); ++i) {
      const std::string& f = kPanelFields[i];
      const char* type = f == "Length" || f == "Exact length"   ? "time"
                         : f == "VBR" || f == "Exists"          ? "boolean"
                         : f == "Track" || f == "Seconds" || f == "Bitrate" || f == "Sample rate" ||
                                 f == "Position"
                             ? "numeric_32"
                             : "string";
      // The tag texts, Title to Comment, can be set (contflags_edit).
      const char* flags = i <= 6 ? "1" : "0";
      want.push_back("field\t" + std::to_string(i) + "\t" + f + "\t" + type + "\t\t" + flags);
    }
    EXPECT_EQ(Starting(out, "field\t"), want);
    EXPECT_EQ(Starting(out, "fields\t"), (Lines{"fields\t18"}));
    EXPECT_EQ(Starting(out, "view\t"),
              (Lines{"view\tTRUE\t[=tc.size]\\n[=<fs>.Title]\\n[=<fs>.Artist]\\n[=<fs>.Album]\\n"
                     "[=<fs>.Length]\tSize\\nTitle\\nArtist\\nAlbum\\nLength\t"
                     "148,23,-60,150,120,120,-60\t-1|0"}));
    // The file manager finds every column: its own size and the plugin's
    // fields by their names, whatever name the plugin was installed under.
    EXPECT_EQ(Starting(out, "viewcolumn\t"),
              (Lines{"viewcolumn\tSize\ttc size", "viewcolumn\tTitle\tfs 0 Title",
                     "viewcolumn\tArtist\tfs 1 Artist", "viewcolumn\tAlbum\tfs 2 Album",
                     "viewcolumn\tLength\tfs 7 Length"}));
  }
}

// Byte-made files (constant and variable bit rate, with and without a VBR
// header, no audio at all) tagged by the library, through both entry-point
// sets; then lame's files.
TEST_F(Columns, EveryFieldAsLiroinfoSaysIt) {
  TID3v1 v1;
  v1.SetTitle("One Title");
  v1.SetArtist("One Artist");
  v1.SetAlbum("One Album");
  v1.SetYear("1999");
  v1.SetComment("one comment");
  v1.SetTrack(5);
  v1.SetGenreIndex(17);
  v1.Version = 2;
  TID3v2 v2;
  v2.SetTitleUtf8("Café Éclair");
  v2.SetArtistUtf8("Björk");
  v2.SetAlbumUtf8("Two Tags");
  v2.SetYearUtf8("2004");
  v2.SetGenreUtf8("Jazz");
  v2.SetTrack(12);
  TID3v2 unicode;
  unicode.SetTitleUtf8("Пётр и \xF0\x9F\x8E\xB5");
  unicode.SetArtistUtf8("日本語");
  unicode.SetCommentUtf8("ünï ✓");

  const std::string cbr = Frames(400, {0x90});
  const std::vector<std::string> files = {
      Song("cbr.mp3", cbr),
      Song("vbr_xing.mp3", XingMp3(1000)),
      Song("vbr_no_header.mp3", Frames(700, {0x90, 0x50, 0xB0, 0x50})),
      Song("id3v1_only.mp3", cbr),
      Song("both_tags.mp3", Frames(300, {0x50, 0xB0})),
      Song("unicode.mp3", cbr),
      Song("no_audio.mp3", std::string(5000, 'x')),
  };
  ASSERT_TRUE(v1.Save(files[3]) && v1.Save(files[4]) && v1.Save(files[6]));
  ASSERT_TRUE(v2.Save(files[4]) && unicode.Save(files[5]));
  Playlist(files);
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "ANSI" : "Unicode");
    ansiOnly = ansi;
    ExpectLikeLiroinfo(files, ListAndAsk());
  }
}

TEST_F(Columns, LameFilesAsLiroinfoSaysThem) {
  const std::vector<std::string> files = LameFiles();
  if (files.empty()) GTEST_SKIP() << "ffmpeg, lame or mid3v2 not available on the machine";
  Playlist(files);
  const ColumnsOf got = ListAndAsk();
  ExpectLikeLiroinfo(files, got);
  // What the tags hold, seen through the columns.
  EXPECT_EQ(got.at(files[3]).at("Title").Shown(), "stringw\tLame Title");
  EXPECT_EQ(got.at(files[4]).at("Tags").Shown(), "stringw\tID3v1 ID3v2.3");
  EXPECT_EQ(got.at(files[5]).at("Title").Shown(), "stringw\tÜnïcode ✓ \xF0\x9F\x8E\xB5");
  EXPECT_EQ(got.at(files[5]).at("Album").Shown(), "stringw\tアルバム");
  EXPECT_EQ(got.at(files[1]).at("VBR").Shown(), "boolean\t1");
  EXPECT_EQ(got.at(files[2]).at("VBR").Shown(), "boolean\t0");
}

// The exact length of lame's files within one frame of the packets ffprobe
// counts.
TEST_F(Columns, ExactLengthAsFfprobeCountsIt) {
  if (!HostHasTools({"ffprobe"}, music)) GTEST_SKIP() << "ffprobe not available on the machine";
  const std::vector<std::string> files = LameFiles();
  if (files.empty()) GTEST_SKIP() << "ffmpeg, lame or mid3v2 not available on the machine";
  Playlist(files);
  const ColumnsOf got = ListAndAsk();
  const double frameSeconds = 1152.0 / 44100;
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    std::string packets;
    const std::string name = f.substr(f.find_last_of('\\') + 1);
    ASSERT_TRUE(RunOnHost("ffprobe -v error -select_streams a -count_packets -show_entries "
                          "stream=nb_read_packets -of csv=p=0 " + name + " 2>/dev/null",
                          music, packets))
        << packets;
    const double seconds = std::atof(packets.c_str()) * frameSeconds;
    ASSERT_GT(seconds, 1) << packets;
    const std::string shown = got.at(f).at("Exact length").Shown();
    ASSERT_EQ(shown.rfind("time\t", 0), 0u) << shown;
    // h:mm:ss, whole seconds cut off as the column shows them.
    unsigned h = 0, m = 0, s = 0;
    ASSERT_EQ(std::sscanf(shown.c_str() + 5, "%u:%u:%u", &h, &m, &s), 3) << shown;
    const double column = h * 3600.0 + m * 60.0 + s;
    EXPECT_GE(column, std::floor(seconds - frameSeconds)) << packets;
    EXPECT_LE(column, std::floor(seconds + frameSeconds)) << packets;
  }
}

// Position is the 1-based playlist index, the same file listed twice has
// both; a deleted file's entry is there with Exists 0 and no file values.
TEST_F(Columns, PositionExistsAndTheSlowFieldAgain) {
  const std::string a = Song("a.mp3", Frames(200, {0x90}));
  const std::string gone = Song("gone.mp3", Frames(200, {0x90}));
  const std::string b = Song("b.mp3", Frames(100, {0x90}));
  Playlist({a, gone, b});
  ASSERT_TRUE(DeleteFileA(gone.c_str()));
  // The second "columns" finds the exact lengths known: no delayed get.
  const Lines out = Host({"list", "columns", "columns"});
  const auto end = std::find(out.begin(), out.end(), "columns\t3\t18\ttwo");
  ASSERT_NE(end, out.end()) << lastOutput;
  const ColumnsOf first = ParseColumns(Lines(out.begin(), end));
  const ColumnsOf second = ParseColumns(Lines(end, out.end()));
  ASSERT_EQ(first.size(), 3u) << lastOutput;
  ASSERT_EQ(second.size(), 3u) << lastOutput;
  EXPECT_EQ(first.at(a).at("Position").Shown(), "numeric_32\t1");
  EXPECT_EQ(first.at(gone).at("Position").Shown(), "numeric_32\t2");
  EXPECT_EQ(first.at(b).at("Position").Shown(), "numeric_32\t3");
  EXPECT_EQ(first.at(a).at("Exists").Shown(), "boolean\t1");
  EXPECT_EQ(first.at(gone).at("Exists").Shown(), "boolean\t0");
  for (const auto& name : kPanelFields) {
    if (name != "Position" && name != "Exists") {
      EXPECT_EQ(first.at(gone).at(name).Shown(), "fileerror\t") << name;
    }
  }
  // 200 frames of 1152 samples at 44100 Hz: 5.22 s.
  EXPECT_EQ(first.at(a).at("Exact length").foreground, "delayed\t");
  EXPECT_EQ(first.at(a).at("Exact length").background, "time\t0:00:05");
  EXPECT_EQ(second.at(a).at("Exact length").foreground, "time\t0:00:05");
  EXPECT_EQ(second.at(a).at("Exact length").background, "");
  EXPECT_EQ(second.at(b).at("Exact length").foreground, "time\t0:00:02");
}

// The same values whether one thread makes every get, a background thread
// takes the delayed ones while the foreground goes on, or two threads share
// the files.
TEST_F(Columns, TwoThreadsGiveWhatOneGives) {
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(Song("s" + std::to_string(10 + i) + ".mp3",
                         Frames(150 + 40 * i, {0x90, static_cast<unsigned char>(i % 2 ? 0x50 : 0x90)})));
    TID3v2 tag;
    tag.SetTitleUtf8("Song " + std::to_string(i) + " ✓");
    tag.SetTrack(i + 1);
    ASSERT_TRUE(tag.Save(files.back()));
  }
  Playlist(files);
  std::map<std::string, Lines> byMode;
  for (const char* mode : {"one", "two", "split"}) {
    const Lines out = Host({"list", std::string("columns ") + mode});
    byMode[mode] = Starting(out, "column\t");
    EXPECT_EQ(byMode[mode].size(), files.size() * (kPanelFields.size() + 1)) << mode << lastOutput;
  }
  EXPECT_EQ(byMode["two"], byMode["one"]);
  EXPECT_EQ(byMode["split"], byMode["one"]);
  EXPECT_EQ(ParseColumns(byMode["two"]).at(files[11]).at("Title").Shown(), "stringw\tSong 11 ✓");
}

// A background get of the exact length over a long file, stopped from the
// foreground, answers empty and keeps nothing: the next get walks again.
TEST_F(Columns, StoppedSlowGetAnswersEmpty) {
  const std::string longFile = Song("long.mp3", Frames(60000, {0x90}));  // 26 minutes
  Playlist({longFile});
  const Lines out = Host({"list", "stopget " + longFile, "columns one"});
  EXPECT_EQ(Starting(out, "stopget\t"), (Lines{"stopget\tfieldempty\t\t" + longFile})) << lastOutput;
  const ColumnsOf got = ParseColumns(out);
  EXPECT_EQ(got.at(longFile).at("Exact length").foreground, "delayed\t");
  EXPECT_EQ(got.at(longFile).at("Exact length").background, "time\t0:26:07");
}

#ifdef LIROBOX_WDX_FILE
// The content plugin on a folder: its detect string, its fields (the panel's
// without Position and Exists) and every value as liroinfo says it, the
// gets from two threads; a slow get stopped.
TEST_F(Columns, ContentPluginOnAFolder) {
  const std::string wdx = pluginFolder + BuiltFile(LIROBOX_WDX_FILE).substr(
                                             BuiltFile(LIROBOX_WDX_FILE).find_last_of('\\') + 1);
  Copy(LIROBOX_WDX_FILE, wdx);
  std::vector<std::string> files = LameFiles();
  const std::string cbr = Frames(400, {0x90});
  files.push_back(Song("bytes.mp3", cbr));
  files.push_back(Song("no_audio.mp3", std::string(5000, 'x')));
  std::sort(files.begin(), files.end());
  const std::string longFile = dir.File("long.mp3");
  WriteAll(longFile, Frames(60000, {0x90}));
  Playlist({});
  const std::string folder = music.substr(0, music.size() - 1);
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "ANSI" : "Unicode");
    ansiOnly = ansi;
    const Lines out = Host({"wdx " + wdx + "|" + folder, "wdxstopget " + longFile});
    EXPECT_EQ(Starting(out, "detect\t"), (Lines{"detect\tEXT=\"MP3\""})) << lastOutput;
    EXPECT_EQ(Starting(out, "fields\t"), (Lines{"fields\t16"}));
    EXPECT_EQ(Starting(out, "stopget\t"), (Lines{"stopget\tfieldempty\t\t" + longFile}));
    const ColumnsOf got = ParseColumns(out);
    ASSERT_EQ(got.size(), files.size()) << lastOutput;
    const std::vector<Oracle> oracles = AskLiroinfo(files, music);
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      auto want = Expected(oracles[i], 0, !ansi);
      want.erase("Position");
      want.erase("Exists");
      std::map<std::string, std::string> shown;
      for (const auto& [field, g] : got.at(files[i])) shown[field] = g.Shown();
      EXPECT_EQ(shown, want);
    }
  }
}
#endif

}  // namespace
}  // namespace lirobox
