// Interop with independent ID3 implementations (native build only; each test
// skips itself when its tools are missing):
//   - tags that Save writes are read back by mutagen and ffprobe with the same
//     fields, and a carried picture keeps its bytes;
//   - files tagged by mutagen, eyeD3 and id3v2 keep their other frames when
//     Save changes the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::PythonWithModule;
using testing::ReadAll;
using testing::RunCapture;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteAll;

// Twenty silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, 417 bytes):
// enough for ffprobe to take the file as MP3.
std::string SilentMp3() {
  Bytes b;
  for (int i = 0; i < 20; ++i) b.u8({0xFF, 0xFB, 0x90, 0x64}).zeros(413);
  return b.str();
}

// Single-byte text of the native code page (Windows-1252) as UTF-8.
std::string Utf8(std::string_view ansi) { return AnsiToUtf8(ansi); }

// Prints one line per frame, "ID=field|field|...", sorted: the text
// encoding is left out and binary fields are shown by their SHA-1, so a frame
// that was only re-encoded prints the same line.
constexpr char kDumpScript[] = R"(
import sys, hashlib
from mutagen.id3 import ID3
sys.stdout.reconfigure(encoding='utf-8')
tag = ID3(sys.argv[1], translate=False)
lines = ['version=2.%d' % tag.version[1]]
for frame in tag.values():
    fields = []
    for name, value in vars(frame).items():
        if name == 'encoding' or name.startswith('_'):
            continue
        if isinstance(value, bytes):
            value = hashlib.sha1(value).hexdigest()
        elif isinstance(value, list):
            value = '/'.join(str(v) for v in value)
        fields.append(str(value))
    lines.append((frame.FrameID + '=' + '|'.join(fields)).replace('\n', '\\n'))
print('\n'.join(sorted(lines)))
)";

class Mutagen {
 public:
  explicit Mutagen(const TempDir& dir) : script_(dir.File("dump.py")) {
    python_ = PythonWithModule("mutagen");
    if (!python_.empty()) WriteAll(script_, kDumpScript);
  }
  bool Available() const { return !python_.empty(); }
  const std::string& Python() const { return python_; }

  // The frame lines of the file's tag; empty on failure.
  std::vector<std::string> Dump(const std::string& path) const {
    std::string out;
    if (!RunCapture(python_ + " " + ShellQuote(script_) + " " + ShellQuote(path) + " 2>&1", out)) {
      ADD_FAILURE() << "mutagen could not read " << path << ":\n" << out;
      return {};
    }
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string script_;
  std::string python_;
};

std::string IdOf(const std::string& line) { return line.substr(0, line.find('=')); }

bool IsSlot(const std::string& id) {
  return std::any_of(FrameIdsV3.begin(), FrameIdsV3.end(), [&](const char* s) { return id == s; });
}

// The lines of frames that no field of TID3v2 stands for.
std::multiset<std::string> NotFields(const std::vector<std::string>& lines) {
  std::multiset<std::string> out;
  for (const std::string& l : lines) {
    const std::string id = IdOf(l);
    if (id != "version" && !IsSlot(id)) out.insert(l);
  }
  return out;
}

// The lines of every frame but the title: what a save of an edited title
// must leave as it was.
std::multiset<std::string> Others(const std::vector<std::string>& lines) {
  std::multiset<std::string> out;
  for (const std::string& l : lines) {
    const std::string id = IdOf(l);
    if (id != "version" && id != "TIT2") out.insert(l);
  }
  return out;
}

std::string Find(const std::vector<std::string>& lines, const std::string& id) {
  for (const std::string& l : lines) {
    if (IdOf(l) == id) return l.substr(id.size() + 1);
  }
  return "<none>";
}

struct Fields {
  const char* title;
  const char* artist;
  const char* album;
  uint16_t track;
  const char* year;
  const char* genre;
  const char* comment;
  const char* composer;
  const char* encoded_by;
  const char* copyright;
  const char* language;
  const char* url;
};

void Apply(const Fields& f, TID3v2& t) {
  t.SetTitle(f.title);
  t.SetArtist(f.artist);
  t.SetAlbum(f.album);
  t.SetTrack(f.track);
  t.SetYear(f.year);
  t.SetGenre(f.genre);
  t.SetComment(f.comment);
  t.SetComposer(f.composer);
  t.SetEncodedBy(f.encoded_by);
  t.SetCopyright(f.copyright);
  t.SetLanguage(f.language);
  t.SetUrl(f.url);
}

const Fields kAscii = {"Title",      "Artist",   "Album",     7,
                       "2004",       "Rock",     "A comment", "Composer",
                       "LAME 3.100", "(c) 2004", "eng",       "http://example.com/"};
// Windows-1252 text: these go out as UTF-16.
const Fields kLatin = {"Caf\xE9 \x80 cr\xE8me",
                       "Bj\xF6rk",
                       "D\xE9j\xE0 vu",
                       12,
                       "1999",
                       "Chanson fran\xE7\x61ise",
                       "\x93Quoted\x94 \xFF",
                       "Dvo\x9A\xE1k",
                       "Encoder \xA9",
                       "\xA9 1999",
                       "fra",
                       "http://example.com/\xE9"};

// A valid 4x4 PNG picture (ffprobe decodes attached pictures).
std::string Png() {
  constexpr char kHex[] =
      "89504e470d0a1a0a0000000d494844520000000400000004080200000026930929000000294944415478"
      "da0dc7310100000cc23084551867452170cb9724121b1713048be353a9adeb67323b370fa7631341061a"
      "2b550000000049454e44ae426082";
  std::string out;
  for (size_t i = 0; i + 1 < sizeof kHex; i += 2) {
    out += static_cast<char>(std::stoi(std::string(kHex + i, 2), nullptr, 16));
  }
  return out;
}

// The picture, lyrics and user text of an old ID3v2.3 tag that Save carries.
Bytes OldFrames() {
  const Bytes png(Png());
  return Bytes()
      .frame("TIT2", Bytes::Latin1Text("Old"))
      .frame("APIC", Bytes().u8(0).ascii("image/png").u8(0).u8(3).ascii("cover").u8(0).append(png))
      .frame("USLT", Bytes().u8(1).ascii("eng").utf16le(u"").u8({0, 0}).utf16le(u"la la l\u00E4"))
      .frame("TXXX", Bytes().u8(0).ascii("MOOD").u8(0).ascii("calm"));
}

TEST(Id3v2Interop, MutagenAndFfprobeReadWhatWeWrite) {
  TempDir dir;
  Mutagen mutagen(dir);
  if (!mutagen.Available()) GTEST_SKIP() << "python3 with mutagen not available";
  const bool have_ffprobe = testing::HaveTool("ffprobe");
  struct Case {
    const char* name;
    const Fields* fields;
    size_t old_tag;  // 0: no old tag
  } cases[] = {
      {"AsciiNoOldTag", &kAscii, 0},
      {"AsciiInPlace", &kAscii, 2048},
      {"Cp1252Rewrite", &kLatin, 5000},
      {"Cp1252InPlace", &kLatin, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fields& f = *c.fields;
    const std::string p = dir.File(std::string(c.name) + ".mp3");
    std::string old;
    if (c.old_tag > 0) {
      old = Bytes()
                .id3v2Header(3, 0, 0, static_cast<uint32_t>(c.old_tag - 10))
                .append(OldFrames())
                .padTo(c.old_tag)
                .str();
    }
    WriteAll(p, old + SilentMp3());
    const std::vector<std::string> before =
        c.old_tag > 0 ? mutagen.Dump(p) : std::vector<std::string>{};
    TID3v2 tag;
    Apply(f, tag);
    ASSERT_TRUE(tag.Save(p));

    const std::vector<std::string> after = mutagen.Dump(p);
    EXPECT_EQ(Find(after, "version"), "2.3");
    EXPECT_EQ(Find(after, "TIT2"), Utf8(f.title));
    EXPECT_EQ(Find(after, "TPE1"), Utf8(f.artist));
    EXPECT_EQ(Find(after, "TALB"), Utf8(f.album));
    EXPECT_EQ(Find(after, "TRCK"), std::to_string(f.track));
    EXPECT_EQ(Find(after, "TYER"), Utf8(f.year));
    EXPECT_EQ(Find(after, "TCON"), Utf8(f.genre));
    EXPECT_EQ(Find(after, "COMM"), "eng||" + Utf8(f.comment));
    EXPECT_EQ(Find(after, "TCOM"), Utf8(f.composer));
    EXPECT_EQ(Find(after, "TENC"), Utf8(f.encoded_by));
    EXPECT_EQ(Find(after, "TCOP"), Utf8(f.copyright));
    EXPECT_EQ(Find(after, "TLAN"), Utf8(f.language));
    // The URL is ISO-8859-1 by definition: its bytes are read as Latin-1.
    std::string url_latin1;
    for (char ch : std::string(f.url)) {
      const auto b = static_cast<unsigned char>(ch);
      url_latin1 += b < 0x80 ? std::string(1, ch)
                             : std::string{static_cast<char>(0xC0 | (b >> 6)),
                                           static_cast<char>(0x80 | (b & 0x3F))};
    }
    EXPECT_EQ(Find(after, "WXXX"), "|" + url_latin1);
    EXPECT_EQ(NotFields(after), NotFields(before)) << "picture, lyrics and user text kept";
    if (c.old_tag > 0) {
      EXPECT_EQ(NotFields(after).size(), 3u);
    }

    if (!have_ffprobe) continue;
    std::string out;
    ASSERT_TRUE(RunCapture(
        "ffprobe -v error -show_entries format_tags -of default=nw=1 " + ShellQuote(p) + " 2>&1",
        out));
    const std::string expected =
        "TAG:title=" + Utf8(f.title) + "\nTAG:artist=" + Utf8(f.artist) +
        "\nTAG:album=" + Utf8(f.album) + "\nTAG:track=" + std::to_string(f.track) +
        "\nTAG:comment=" + Utf8(f.comment) + "\nTAG:genre=" + Utf8(f.genre) +
        "\nTAG:composer=" + Utf8(f.composer) + "\nTAG:encoded_by=" + Utf8(f.encoded_by) +
        "\nTAG:copyright=" + Utf8(f.copyright) + "\nTAG:language=" + Utf8(f.language) +
        "\nTAG:date=" + Utf8(f.year);
    std::multiset<std::string> got_lines, want_lines;
    std::istringstream got(out), want(expected);
    for (std::string line; std::getline(got, line);) {
      // Lyrics and user text come from the carried frames.
      if (line.rfind("TAG:lyrics", 0) == 0 || line.rfind("TAG:MOOD", 0) == 0) continue;
      if (line.rfind("TAG:", 0) != 0) {
        ADD_FAILURE() << "ffprobe: " << line;
      } else {
        got_lines.insert(line);
      }
    }
    for (std::string line; std::getline(want, line);) want_lines.insert(line);
    EXPECT_EQ(got_lines, want_lines);
  }
}

// Text set through the UTF-8 setters, every field at once: mutagen and Load
// read back what was set. The URL is ISO-8859-1 (the ANSI field's bytes,
// '?' where code page 1252 lacks a character).
TEST(Id3v2Interop, Utf8TextsReadBackByMutagenAndLoad) {
  TempDir dir;
  Mutagen mutagen(dir);
  if (!mutagen.Available()) GTEST_SKIP() << "python3 with mutagen not available";
  struct Case {
    const char* name;
    std::string text;  // UTF-8
  } cases[] = {
      {"Ascii", "Hello"},
      {"Latin1", "Caf\xC3\xA9 cr\xC3\xA8me"},
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"Cjk", "\xE6\xBC\xA2\xE5\xAD\x97"},
      {"YDiaeresis", "\xC3\xBF"},
      {"Emoji", "a \xF0\x9F\x98\x80 b"},
      {"Empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = dir.File(std::string(c.name) + ".mp3");
    WriteAll(p, SilentMp3());
    TID3v2 tag;
    using Setter = void (TID3v2::*)(std::string_view);
    for (Setter set : {&TID3v2::SetTitleUtf8, &TID3v2::SetArtistUtf8, &TID3v2::SetAlbumUtf8,
                       &TID3v2::SetYearUtf8, &TID3v2::SetGenreUtf8, &TID3v2::SetCommentUtf8,
                       &TID3v2::SetComposerUtf8, &TID3v2::SetEncodedByUtf8,
                       &TID3v2::SetCopyrightUtf8, &TID3v2::SetLanguageUtf8}) {
      (tag.*set)(c.text);
    }
    const std::string url = c.text.empty() ? "" : "http://x/" + c.text;
    tag.SetUrlUtf8(url);
    ASSERT_TRUE(tag.Save(p));

    const std::vector<std::string> after = mutagen.Dump(p);
    const std::string want = c.text.empty() ? "<none>" : c.text;
    for (const char* id : {"TIT2", "TPE1", "TALB", "TYER", "TCON", "TCOM", "TENC", "TCOP", "TLAN"}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(Find(after, id), want);
    }
    EXPECT_EQ(Find(after, "COMM"), c.text.empty() ? "<none>" : "eng||" + c.text);
    // The URL's bytes read as ISO-8859-1.
    std::u16string url_latin1;
    for (char ch : tag.Url) url_latin1 += static_cast<char16_t>(static_cast<unsigned char>(ch));
    EXPECT_EQ(Find(after, "WXXX"), c.text.empty() ? "<none>" : "|" + WideToUtf8(url_latin1));

    TID3v2 loaded;
    ASSERT_TRUE(loaded.Load(p));
    for (const std::string* s :
         {&loaded.TitleUtf8(), &loaded.ArtistUtf8(), &loaded.AlbumUtf8(), &loaded.YearUtf8(),
          &loaded.GenreUtf8(), &loaded.CommentUtf8(), &loaded.ComposerUtf8(),
          &loaded.EncodedByUtf8(), &loaded.CopyrightUtf8(), &loaded.LanguageUtf8()}) {
      EXPECT_EQ(*s, c.text);
    }
    EXPECT_EQ(loaded.Url, tag.Url);
    EXPECT_EQ(loaded.UrlUtf8(), AnsiToUtf8(tag.Url));
    EXPECT_EQ(loaded.Title, tag.Title);
  }
}

// Tags written by other programs, then a title change through Load and
// Save: every other frame stays as mutagen reads it, in the same version.
TEST(Id3v2Interop, OtherTaggersKeepTheirFramesAfterOurSave) {
  TempDir dir;
  Mutagen mutagen(dir);
  if (!mutagen.Available()) GTEST_SKIP() << "python3 with mutagen not available";
  const std::string png = dir.File("cover.png");
  WriteAll(png, Png());
  const std::string lyrics = dir.File("lyrics.txt");
  WriteAll(lyrics, "first line\nsecond line\n");

  // mutagen with a given version and text encoding; the tag holds a
  // picture, lyrics, user text, a private frame, an album artist and a
  // frame that ID3v2.3 lacks (TSOP).
  auto mutagen_script = [&](int version, int encoding) {
    return mutagen.Python() + " -c " + ShellQuote(R"(
import sys
from mutagen.id3 import ID3, APIC, USLT, TXXX, TIT2, TPE1, TPE2, PRIV, TSOP, TBPM
enc = int(sys.argv[3])
cyrillic = '' if enc == 0 else ' \u0416'
t = ID3()
t.add(TIT2(encoding=enc, text='Old title'))
t.add(TPE1(encoding=enc, text='Artist'))
t.add(TPE2(encoding=enc, text='Album art\u00efst' + cyrillic))
t.add(TBPM(encoding=0, text='120'))
t.add(APIC(encoding=enc, mime='image/png', type=3, desc='c\u00f6ver', data=open(sys.argv[2], 'rb').read()))
t.add(USLT(encoding=enc, lang='eng', desc='', text='la la\nl\u00e4' + cyrillic))
t.add(TXXX(encoding=enc, desc='MOOD', text='calm'))
t.add(PRIV(owner='lirobox.test', data=b'\x00\x01\x02'))
t.add(TSOP(encoding=enc, text='Sort'))
t.save(sys.argv[1], v2_version=int(sys.argv[4]))
)") + " {file} " +
           ShellQuote(png) + " " + std::to_string(encoding) + " " + std::to_string(version);
  };
  const std::string eyed3 = "eyeD3 --quiet --no-color -t 'Old title' -a Artist --add-image " +
                            ShellQuote(png) + ":FRONT_COVER:cover --add-lyrics " +
                            ShellQuote(lyrics) +
                            " --user-text-frame MOOD:calm --text-frame TPE2:Band ";
  struct Case {
    const char* name;
    const char* tool;
    std::string command;  // {file} stands for the file
    size_t others;        // frames besides the title, at least
  } cases[] = {
      {"MutagenV23Utf16", "", mutagen_script(3, 1), 8},
      {"MutagenV24Utf8", "", mutagen_script(4, 3), 8},
      {"MutagenV24Utf16", "", mutagen_script(4, 1), 8},
      {"MutagenV24Latin1", "", mutagen_script(4, 0), 8},
      {"EyeD3V24", "eyeD3", eyed3 + "--encoding utf8 {file}", 5},
      {"EyeD3V23", "eyeD3", eyed3 + "--to-v2.3 {file}", 5},
      {"Id3v2", "id3v2",
       "id3v2 -t 'Old title' -a Artist --USLT 'la la' --TXXX MOOD:calm --TPE2 Band --TBPM 120 "
       "{file}",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.tool && !testing::HaveTool(c.tool)) {
      std::cout << "skipped, " << c.tool << " not available\n";
      continue;
    }
    const std::string p = dir.File(std::string(c.name) + ".mp3");
    WriteAll(p, SilentMp3());
    std::string command = c.command;
    command.replace(command.find("{file}"), 6, ShellQuote(p));
    std::string out;
    ASSERT_TRUE(RunCapture(command + " 2>&1", out)) << command << "\n" << out;
    const std::vector<std::string> before = mutagen.Dump(p);
    ASSERT_EQ(Find(before, "TIT2"), "Old title");

    TID3v2 tag;
    ASSERT_TRUE(tag.Load(p));
    tag.SetTitle("Edited");
    ASSERT_TRUE(tag.Save(p));
    const std::vector<std::string> after = mutagen.Dump(p);
    EXPECT_EQ(Find(after, "version"), Find(before, "version")) << "the tag keeps its version";
    EXPECT_EQ(Find(after, "TIT2"), "Edited");
    EXPECT_EQ(Others(after), Others(before));
    EXPECT_GE(Others(after).size(), c.others);
    // What the reader took from the old tag is written back.
    TID3v2 loaded;
    ASSERT_TRUE(loaded.Load(p));
    EXPECT_EQ(loaded.Title, "Edited");
    EXPECT_EQ(loaded.Artist, tag.Artist);
  }
}

}  // namespace
}  // namespace lirobox
