// The column engine's fields: every field for real MP3 files made here,
// checked against the JSON and the --length line liroinfo writes for the same
// file (its formatting code, linked in); the buffers the file manager reads.
#include "columns/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/analysis.h"
#include "cli/report.h"
#include "base/codepage.h"
#include "metadata/file_analysis.h"
#include "tests/plugin/mp3_bytes.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::CbrMp3;
using testing::HaveTool;
using testing::RunShell;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteAll;
using testing::XingMp3;

struct Fixture {
  const char* name;
  std::string audio;  // the file before its tags
  bool id3v1 = false;
  bool id3v2 = false;
  bool unicode = false;  // the ID3v2 texts outside the code page
};

// Writes the fixture's file and returns its path.
std::string MakeFile(const TempDir& dir, const Fixture& f) {
  const std::string path = dir.File(std::string(f.name) + ".mp3");
  WriteAll(path, f.audio);
  if (f.id3v2) {
    TID3v2 tag;
    if (f.unicode) {
      tag.SetTitleUtf8("Пётр и \xF0\x9F\x8E\xB5");  // Cyrillic and U+1F3B5
      tag.SetArtistUtf8("日本語");
    } else {
      tag.SetTitleUtf8("Café");
      tag.SetArtistUtf8("Björk");
    }
    tag.SetAlbumUtf8("Two Tags");
    tag.SetYearUtf8("2004");
    tag.SetGenreUtf8("Jazz");
    tag.SetTrack(12);
    EXPECT_TRUE(tag.Save(path)) << f.name;
  }
  if (f.id3v1) {
    TID3v1 tag;
    tag.SetTitle("One Title");
    tag.SetArtist("One Artist");
    tag.SetAlbum("One Album");
    tag.SetYear("1999");
    tag.SetComment("one comment");
    tag.SetTrack(5);
    tag.SetGenreIndex(17);  // Rock
    tag.Version = 2;
    EXPECT_TRUE(tag.Save(path)) << f.name;
  }
  return path;
}

// The raw JSON value of `key` inside the object `section` ("" for the top
// level): the text from after the colon up to the next "," that begins a key
// or the object's end. Enough for the flat values these fixtures hold.
std::string JsonValue(const std::string& json, const std::string& section, const std::string& key) {
  size_t at = section.empty() ? 0 : json.find("\"" + section + "\":{");
  if (at == std::string::npos) return "<no " + section + ">";
  at = json.find("\"" + key + "\":", at);
  if (at == std::string::npos) return "<no " + key + ">";
  at += key.size() + 3;
  size_t end = at;
  if (json[at] == '"') {
    end = json.find('"', at + 1);
    while (json[end - 1] == '\\') end = json.find('"', end + 1);
    ++end;
  } else {
    end = json.find_first_of(",}", at);
  }
  return json.substr(at, end - at);
}

// A value as liroinfo's JSON writes the same thing.
std::string AsJson(const FieldValue& v) {
  switch (v.type) {
    case ft_string:
      return JsonUtf8String(v.text);
    case ft_numeric_32:
      return std::to_string(v.number);
    case ft_boolean:
      return v.number != 0 ? "true" : "false";
    default:
      return "<type " + std::to_string(v.type) + ">";
  }
}

// Hours, minutes and seconds of an ft_time value.
std::string Hms(int32_t seconds) {
  return std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) + ":" +
         std::to_string(seconds % 60);
}

// A value in one line for the expectation tables ("-" for ft_fieldempty).
std::string Show(const FieldValue& v) {
  switch (v.type) {
    case ft_string:
      return std::string(v.text);
    case ft_numeric_32:
      return std::to_string(v.number);
    case ft_boolean:
      return v.number != 0 ? "yes" : "no";
    case ft_time:
      return Hms(v.number);
    case ft_fieldempty:
      return "-";
    case ft_fileerror:
      return "error";
    default:
      return "<type " + std::to_string(v.type) + ">";
  }
}

struct Analysed {
  TID3v1 id3v1;
  TID3v2 id3v2;
  TMPEGaudio mpeg;
  bool readable = false;
};

Analysed Analyse(const std::string& path) {
  Analysed a;
  const bool v1 = a.id3v1.Load(path);
  const bool v2 = a.id3v2.Load(path);
  const bool m = a.mpeg.Load(path);
  a.readable = v1 && v2 && m;
  return a;
}

std::vector<std::string> AllValues(const Analysed& a, const FieldSource& source) {
  std::vector<std::string> out;
  std::string scratch;
  for (int i = 0; i < kContentFieldCount; ++i) {
    out.push_back(Show(ValueOf(i, a.id3v1, a.id3v2, a.mpeg, source, scratch)));
  }
  return out;
}

// Every field liroinfo also shows, as its JSON and --length line give it:
// the tag texts (ID3v2 when not empty, else ID3v1), the track, and for a
// file with a frame the bit rate, sample rate, channel mode, VBR header,
// encoder and play time in whole seconds.
void ExpectSameAsLiroinfo(const std::string& path, const Analysed& a, const FieldSource& source) {
  // What liroinfo --json and --length write for the same file.
  const FileResult r = AnalyseFile(path, OutputMode::Json);
  const std::string json = FormatJson(r, TextForm::Unicode);
  std::string scratch;  // each value's text lives until the next value
  auto value = [&](int field) {
    return ValueOf(field, a.id3v1, a.id3v2, a.mpeg, source, scratch);
  };
  auto either = [&](int field, const char* key) {
    const FieldValue v = value(field);
    const std::string v2 = JsonValue(json, "id3v2", key);
    const std::string v1 = JsonValue(json, "id3v1", key);
    EXPECT_EQ(v.type == ft_fieldempty ? "\"\"" : AsJson(v), v2 != "\"\"" ? v2 : v1) << key;
  };
  either(kFieldTitle, "title");
  either(kFieldArtist, "artist");
  either(kFieldAlbum, "album");
  either(kFieldYear, "year");
  either(kFieldComment, "comment");
  const std::string track2 = JsonValue(json, "id3v2", "track");
  const std::string track = track2 != "0" ? track2 : JsonValue(json, "id3v1", "track");
  EXPECT_EQ(value(kFieldTrack).type == ft_fieldempty ? "0" : AsJson(value(kFieldTrack)), track);
  if (a.mpeg.FirstFrame.Found) {
    EXPECT_EQ(AsJson(value(kFieldBitrate)), JsonValue(json, "mpeg", "bit_rate"));
    EXPECT_EQ(AsJson(value(kFieldSampleRate)), JsonValue(json, "mpeg", "sample_rate"));
    EXPECT_EQ(AsJson(value(kFieldChannels)), JsonValue(json, "mpeg", "channel_mode"));
    // An "Info" header is found but gives a constant rate.
    EXPECT_EQ(AsJson(value(kFieldVbr)),
              JsonValue(json, "vbr", "id") == "\"Info\"" ? "false" : JsonValue(json, "vbr", "found"));
    EXPECT_EQ(AsJson(value(kFieldEncoder)), JsonValue(json, "mpeg", "encoder"));
    const std::string length = FormatLength(r, TextForm::Unicode);
    EXPECT_EQ(AsJson(value(kFieldSeconds)), length.substr(0, length.find('\t')));
    const int32_t play_time = value(kFieldLength).number;
    EXPECT_EQ(play_time, value(kFieldSeconds).number);
  }
}

TEST(ContentFields, EveryFieldForRealFiles) {
  TempDir dir;
  const std::string cbr = CbrMp3(160000);  // 10 s at 128 kbit/s
  const std::string xing = XingMp3(1000);  // 1000 * 1152 / 44100 = 26.12 s
  const Fixture fixtures[] = {
      {"cbr", cbr},
      {"vbr_header", xing},
      {"id3v1_only", cbr, true},
      {"both_tags", cbr, true, true},
      {"no_tags", xing},
      {"unicode", xing, false, true, true},
      {"no_audio", std::string(4000, 'x'), true},
  };
  // Title, Artist, Album, Year, Track, Genre, Comment, Length, Seconds,
  // Bitrate, Sample rate, Channels, VBR, Encoder (checked against liroinfo
  // below), Tags, Exact length.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"cbr", {"-", "-", "-", "-", "-", "-", "-", "0:0:10", "10", "128", "44100", "Stereo", "no", "*",
               "-", "0:1:1"}},
      {"vbr_header", {"-", "-", "-", "-", "-", "-", "-", "0:0:26", "26", "*", "44100", "Stereo", "yes",
                      "*", "-", "0:1:1"}},
      {"id3v1_only", {"One Title", "One Artist", "One Album", "1999", "5", "Rock", "one comment",
                      "0:0:10", "10", "128", "44100", "Stereo", "no", "*", "ID3v1", "0:1:1"}},
      {"both_tags", {"Café", "Björk", "Two Tags", "2004", "12", "Jazz", "one comment", "0:0:10", "10",
                     "128", "44100", "Stereo", "no", "*", "ID3v1 ID3v2.3", "0:1:1"}},
      {"no_tags", {"-", "-", "-", "-", "-", "-", "-", "0:0:26", "26", "*", "44100", "Stereo", "yes", "*",
                   "-", "0:1:1"}},
      {"unicode", {"Пётр и \xF0\x9F\x8E\xB5", "日本語", "Two Tags", "2004", "12", "Jazz", "-", "0:0:26",
                   "26", "*", "44100", "Stereo", "yes", "*", "ID3v2.3", "0:1:1"}},
      {"no_audio", {"One Title", "One Artist", "One Album", "1999", "5", "Rock", "one comment", "-", "-",
                    "-", "-", "-", "-", "-", "ID3v1", "0:1:1"}},
  };
  FieldSource source;
  source.exact_seconds = 61.9;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::string path = MakeFile(dir, f);
    const Analysed a = Analyse(path);
    source.readable = a.readable;
    const std::vector<std::string> got = AllValues(a, source);
    const std::vector<std::string>& want = expected.at(f.name);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      if (want[i] != "*") {
        EXPECT_EQ(got[i], want[i]) << FieldAt(static_cast<int>(i))->name;
      }
    }
    // The one read of a file (AnalyseMp3, as the analysis cache and
    // liroinfo run it) gives what the three readers give on their own.
    const Mp3Analysis one = AnalyseMp3(path, Mp3Parts::TagsAndAudio, TextForms::Utf8Only);
    Analysed same;
    same.id3v1 = one.Id3v1();
    same.id3v2 = one.Id3v2();
    same.mpeg = one.mpeg;
    EXPECT_EQ(one.id3v1_loaded && one.id3v2_loaded && one.mpeg_loaded, a.readable);
    EXPECT_EQ(AllValues(same, source), got);

    ExpectSameAsLiroinfo(path, a, source);
  }
}

// Files lame encodes and tags (ID3v1, ID3v2 or both), and one mutagen
// (mid3v2) tags with Unicode text in an ID3v2.4 tag.
TEST(ContentFieldsInterop, LameAndMutagenFiles) {
  if (!HaveTool("lame") || !HaveTool("ffmpeg") || !HaveTool("mid3v2")) {
    GTEST_SKIP() << "lame, ffmpeg or mid3v2 not available";
  }
  TempDir dir;
  const std::string wav = dir.File("tone.wav");
  // A tone over noise whose loudness swells and fades: the bit rate varies.
  ASSERT_EQ(RunShell("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=12 -f lavfi -i "
                     "anoisesrc=d=12:a=0.3 -filter_complex "
                     "'[0][1]amix=inputs=2,aeval=val(0)*(1+sin(t)):c=same' -ac 2 -ar 44100 " +
                     ShellQuote(wav)),
            0);
  const std::string lame_tags = " --tt 'Lame Title' --ta 'Lame Artist' --tl 'Lame Album' --ty 2001 "
                                "--tn 9 --tg Blues --tc 'lame note' ";
  struct Case {
    const char* name;
    std::string lame;     // options
    const char* mid3v2;   // options, or nullptr
    // Title, Track, Genre, Tags, VBR
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"cbr", "-b 192", nullptr, {"-", "-", "-", "-", "no"}},
      {"vbr_header", "-V 4", nullptr, {"-", "-", "-", "-", "yes"}},
      {"vbr_no_header", "-V 4 -t", nullptr, {"-", "-", "-", "-", "no"}},
      {"id3v1_only", "-b 128 --id3v1-only" + lame_tags, nullptr,
       {"Lame Title", "9", "Blues", "ID3v1", "no"}},
      {"both_tags", "-V 6 --add-id3v2" + lame_tags, nullptr,
       {"Lame Title", "9", "Blues", "ID3v1 ID3v2.3", "yes"}},
      {"unicode", "-V 4",
       "-t 'Ünïcode ✓ \xF0\x9F\x8E\xB5' -a 'Артист' -A 'アルバム' -y 2021 -T 7/12 -g Jazz",
       {"Ünïcode ✓ \xF0\x9F\x8E\xB5", "7", "Jazz", "ID3v2.4", "yes"}},
  };
  FieldSource source;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mp3 = dir.File(std::string(c.name) + ".mp3");
    ASSERT_EQ(RunShell("lame --quiet " + c.lame + " " + ShellQuote(wav) + " " + ShellQuote(mp3)), 0);
    if (c.mid3v2) {
      ASSERT_EQ(RunShell(std::string("mid3v2 ") + c.mid3v2 + " " + ShellQuote(mp3)), 0);
    }
    const Analysed a = Analyse(mp3);
    ASSERT_TRUE(a.readable);
    source.readable = true;
    const std::vector<std::string> all = AllValues(a, source);
    const std::vector<std::string> got = {all[kFieldTitle], all[kFieldTrack], all[kFieldGenre],
                                          all[kFieldTags], all[kFieldVbr]};
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(all[kFieldSampleRate], "44100");
    EXPECT_EQ(all[kFieldExactLength], "-");
    ExpectSameAsLiroinfo(mp3, a, source);
  }
}

TEST(ContentFields, UnreadableFileAndUnknownFields) {
  const TID3v1 v1;
  const TID3v2 v2;
  const TMPEGaudio m;
  std::string scratch;
  FieldSource source;
  source.readable = false;
  for (int i = 0; i < kContentFieldCount; ++i) {
    EXPECT_EQ(ValueOf(i, v1, v2, m, source, scratch).type, ft_fileerror) << FieldAt(i)->name;
  }
  // The panel's own fields (Position, Exists) are not the engine's.
  for (int i : {-1, kContentFieldCount, kContentFieldCount + 1, 1000}) {
    EXPECT_EQ(ValueOf(i, v1, v2, m, source, scratch).type, ft_nosuchfield) << i;
    EXPECT_EQ(FieldAt(i), nullptr) << i;
  }
  // Exact length unknown; past 65,535 hours the hour stays at its largest.
  source.readable = true;
  EXPECT_EQ(ValueOf(kFieldExactLength, v1, v2, m, source, scratch).type, ft_fieldempty);
  source.exact_seconds = 4294967295.0;
  EXPECT_EQ(Show(ValueOf(kFieldExactLength, v1, v2, m, source, scratch)), "65535:28:15");
  EXPECT_EQ(Show(ExactLengthValue(4294967295.0)), "65535:28:15");
  EXPECT_EQ(Show(ExactLengthValue(61.9)), "0:1:1");
  EXPECT_EQ(ExactLengthValue(-1).type, ft_fieldempty);
}

TEST(ContentFields, TableNamesAndTypes) {
  const std::vector<std::string> names = {
      "Title",   "Artist",      "Album",    "Year",     "Track", "Genre",   "Comment",
      "Length",  "Seconds",     "Bitrate",  "Sample rate", "Channels", "VBR", "Encoder",
      "Tags",    "Exact length"};
  ASSERT_EQ(static_cast<int>(names.size()), kContentFieldCount);
  EXPECT_EQ(kContentFieldCount, 16);
  for (int i = 0; i < kContentFieldCount; ++i) {
    const FieldInfo& f = *FieldAt(i);
    EXPECT_EQ(f.name, names[i]);
    EXPECT_EQ(std::string(f.name).find_first_of(".|:"), std::string::npos) << f.name;
    EXPECT_STREQ(f.units, "") << f.name;
    EXPECT_EQ(f.slow, i == kFieldExactLength) << f.name;
  }
  EXPECT_EQ(FieldAt(kFieldLength)->type, ft_time);
  EXPECT_EQ(FieldAt(kFieldExactLength)->type, ft_time);
  EXPECT_EQ(FieldAt(kFieldSeconds)->type, ft_numeric_32);
  EXPECT_EQ(FieldAt(kFieldVbr)->type, ft_boolean);
  EXPECT_EQ(FieldAt(kFieldTags)->type, ft_string);
}

TEST(ContentFields, DeclaredFields) {
  char name[64], units[64];
  for (int i = 0; i < kContentFieldCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DeclareField(FieldAt(i), name, units, sizeof name), FieldAt(i)->type);
    EXPECT_STREQ(name, FieldAt(i)->name);
    EXPECT_STREQ(units, "");
  }
  EXPECT_EQ(DeclareField(FieldAt(kContentFieldCount), name, units, sizeof name), ft_nomorefields);
  EXPECT_EQ(DeclareField(FieldAt(-1), name, units, sizeof name), ft_nomorefields);
  EXPECT_EQ(DeclareField(FieldAt(0), nullptr, units, sizeof name), ft_nomorefields);
  EXPECT_EQ(DeclareField(FieldAt(0), name, units, 0), ft_nomorefields);
  // A small buffer gets the start of the name, terminated.
  EXPECT_EQ(DeclareField(FieldAt(kFieldSampleRate), name, units, 5), ft_numeric_32);
  EXPECT_STREQ(name, "Samp");
}

// The tag texts can be set; what the audio or the file says cannot.
TEST(ContentFields, EditableFieldFlags) {
  const struct {
    int index;
    int flags;
  } cases[] = {
      {kFieldTitle, contflags_edit},   {kFieldArtist, contflags_edit},
      {kFieldAlbum, contflags_edit},   {kFieldYear, contflags_edit},
      {kFieldTrack, contflags_edit},   {kFieldGenre, contflags_edit},
      {kFieldComment, contflags_edit}, {kFieldLength, 0},
      {kFieldSeconds, 0},              {kFieldBitrate, 0},
      {kFieldSampleRate, 0},           {kFieldChannels, 0},
      {kFieldVbr, 0},                  {kFieldEncoder, 0},
      {kFieldTags, 0},                 {kFieldExactLength, 0},
      {kContentFieldCount, 0},         {-2, 0},
      {-1, contflags_edit},  // every field's flags or-ed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(FieldFlags(c.index), c.flags);
    if (c.index >= 0) {
      EXPECT_EQ(Editable(c.index), c.flags != 0);
    }
  }
}

// A string value; its text is borrowed from `utf8`.
FieldValue StringValue(const std::string& utf8) { return {ft_string, utf8, 0}; }

TEST(ContentFields, WriteFieldValueEachType) {
  unsigned char buf[64];
  FieldValue n;
  n.type = ft_numeric_32;
  n.number = -123456;
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(WriteFieldValue(n, TextUnits::Ansi, buf, sizeof buf), ft_numeric_32);
  int32_t i32;
  std::memcpy(&i32, buf, 4);
  EXPECT_EQ(i32, -123456);
  EXPECT_EQ(buf[4], 0xAA);

  FieldValue b;
  b.type = ft_boolean;
  for (bool flag : {true, false}) {
    b.number = flag ? 1 : 0;
    EXPECT_EQ(WriteFieldValue(b, TextUnits::Wide, buf, sizeof buf), ft_boolean);
    std::memcpy(&i32, buf, 4);
    EXPECT_EQ(i32, flag ? 1 : 0);
  }

  FieldValue t;
  t.type = ft_time;
  t.number = 1 * 3600 + 2 * 60 + 3;
  EXPECT_EQ(WriteFieldValue(t, TextUnits::Ansi, buf, sizeof buf), ft_time);
  uint16_t hms[3];
  std::memcpy(hms, buf, sizeof hms);
  EXPECT_EQ(hms[0], 1);
  EXPECT_EQ(hms[1], 2);
  EXPECT_EQ(hms[2], 3);

  // Answers that carry no value write nothing.
  for (int type : {ft_fieldempty, ft_fileerror, ft_nosuchfield}) {
    FieldValue e;
    e.type = type;
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(WriteFieldValue(e, TextUnits::Ansi, buf, sizeof buf), type);
    EXPECT_EQ(buf[0], 0xAA);
  }
  // A buffer too small for the type: nothing written, empty.
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(WriteFieldValue(n, TextUnits::Ansi, buf, 3), ft_fieldempty);
  EXPECT_EQ(WriteFieldValue(t, TextUnits::Ansi, buf, 5), ft_fieldempty);
  EXPECT_EQ(WriteFieldValue(StringValue("x"), TextUnits::Ansi, buf, 0), ft_fieldempty);
  EXPECT_EQ(WriteFieldValue(StringValue("x"), TextUnits::Wide, buf, 1), ft_fieldempty);
  EXPECT_EQ(buf[0], 0xAA);
}

TEST(ContentFields, WriteFieldValueStrings) {
  // "Bj" "ö" "rk " U+1F3B5 (a surrogate pair in UTF-16), "!".
  const std::string text = "Björk \xF0\x9F\x8E\xB5!";
  struct Case {
    TextUnits units;
    int maxlen;
    std::u16string want;  // for Ansi each unit is one byte
  };
  const Case cases[] = {
      {TextUnits::Ansi, 64, u"Bj\u00F6rk ?!"},  // no U+1F3B5 in code page 1252
      {TextUnits::Ansi, 4, u"Bj\u00F6"},
      {TextUnits::Ansi, 1, u""},
      {TextUnits::Wide, 64, u"Björk \U0001F3B5!"},
      {TextUnits::Wide, 2 * 9, u"Björk \U0001F3B5"},  // 8 units and the terminator
      {TextUnits::Wide, 2 * 8, u"Björk "},           // the pair does not fit: both halves go
      {TextUnits::Wide, 2 * 8 + 1, u"Björk "},       // an odd byte is no room
      {TextUnits::Wide, 2, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxlen);
    unsigned char buf[128];
    std::memset(buf, 0xAA, sizeof buf);
    const int type = WriteFieldValue(StringValue(text), c.units, buf, c.maxlen);
    if (c.units == TextUnits::Ansi) {
      EXPECT_EQ(type, ft_string);
      std::string want;
      for (char16_t u : c.want) want += static_cast<char>(u);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), want);
      EXPECT_EQ(buf[want.size()], 0);
      EXPECT_EQ(buf[c.maxlen], 0xAA);  // nothing past the buffer
    } else {
      EXPECT_EQ(type, ft_stringw);
      std::u16string got;
      for (size_t i = 0;; i += 2) {
        const char16_t u = static_cast<char16_t>(buf[i] | buf[i + 1] << 8);
        if (u == 0) break;
        got += u;
      }
      EXPECT_EQ(got, c.want);
      EXPECT_EQ(buf[c.maxlen], 0xAA);
    }
  }
}

// ASCII, well-formed and ill-formed UTF-8 texts in the buffer, whole or
// cut: what the conversion functions give.
TEST(ContentFields, WriteFieldValueTextForms) {
  const std::string texts[] = {"Plain ASCII", "Caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x8E\xB5",
                               "bad \xFF\xC3 end \xED\xA0\x80"};
  for (const std::string& text : texts) {
    for (int maxlen : {64, 9, 8, 3, 2, 1}) {
      SCOPED_TRACE(text + " in " + std::to_string(maxlen));
      unsigned char buf[80];
      std::memset(buf, 0xAA, sizeof buf);
      ASSERT_EQ(WriteFieldValue(StringValue(text), TextUnits::Wide, buf, maxlen),
                maxlen >= 2 ? ft_stringw : ft_fieldempty);
      std::u16string want = Utf8ToWide(text);
      const size_t room = maxlen / 2;
      if (room == 0) continue;
      if (want.size() > room - 1) {
        want.resize(room - 1);
        if (!want.empty() && want.back() >= 0xD800 && want.back() <= 0xDBFF) want.pop_back();
      }
      std::u16string got;
      for (size_t i = 0; buf[i] | buf[i + 1]; i += 2) got += static_cast<char16_t>(buf[i] | buf[i + 1] << 8);
      EXPECT_EQ(got, want);
      EXPECT_EQ(buf[maxlen], 0xAA);

      std::memset(buf, 0xAA, sizeof buf);
      WriteFieldValue(StringValue(text), TextUnits::Ansi, buf, maxlen);
      std::string ansi = Utf8ToAnsi(text);
      ansi.resize(std::min<size_t>(ansi.size(), maxlen - 1));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), ansi);
      EXPECT_EQ(buf[maxlen], 0xAA);
    }
  }
}

}  // namespace
}  // namespace lirobox
