// TID3v2 text decoding in every encoding: each text of a table, written in
// encodings 0 to 3 (UTF-16 with either mark or none) into the title, comment
// and URL frames of ID3v2.2, 2.3 and 2.4 tags, read back through the UTF-8
// getters and the ANSI fields (code page 1252 natively and under Wine); the
// code page conversions the reader builds on; and tags written by mutagen in
// each encoding (native only).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/codepage.h"
#include "base/file_io.h"
#include "metadata/id3v2.h"
#include "tests/support/bytes.h"
#include "tests/support/id3v2_encodings.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::WriteAll;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One text of the table: how each encoding stores it, and what it reads as.
struct TextCase {
  const char* name;
  std::u16string units;               // encodings 1 and 2
  std::string utf8_bytes;             // encoding 3
  std::optional<std::string> single;  // encoding 0, when the code page has the text
  std::string utf8;                   // the UTF-8 getter
  std::string ansi;                   // the ANSI field, code page 1252
};

const std::vector<TextCase>& Texts() {
  static const std::vector<TextCase> texts = {
      {"Ascii", u"Hello", "Hello", "Hello", "Hello", "Hello"},
      {"Latin1WithYDiaeresis", u"Caf\u00E9 \u00FF", "Caf\xC3\xA9 \xC3\xBF", "Caf\xE9 \xFF",
       "Caf\xC3\xA9 \xC3\xBF", "Caf\xE9 \xFF"},
      {"CodePage1252", u"\u20AC\u0081\u0178", "\xE2\x82\xAC\xC2\x81\xC5\xB8", "\x80\x81\x9F",
       "\xE2\x82\xAC\xC2\x81\xC5\xB8", "\x80\x81\x9F"},
      {"Cyrillic", u"\u041F\u0440\u0438", "\xD0\x9F\xD1\x80\xD0\xB8", std::nullopt,
       "\xD0\x9F\xD1\x80\xD0\xB8", "???"},
      // Outside the BMP: a surrogate pair, two units, two '?' in ANSI.
      {"CjkAndAstral", u"\u6F22\u5B57 \U0001D11E", "\xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9D\x84\x9E",
       std::nullopt, "\xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9D\x84\x9E", "?? ??"},
      {"LoneSurrogates", std::u16string{u'a', char16_t{0xD800}, u'b', char16_t{0xDC00}}, "",
       std::nullopt, std::string("a") + kReplacement + "b" + kReplacement, "a?b?"},
      // A cut sequence, a stray continuation byte, an invalid lead byte, an
      // encoded surrogate, an overlong form: one U+FFFD per maximal part.
      {"InvalidUtf8", u"", "a\xC3(b\xE2\x82" "c\xF5\xED\xA0\xC0\xAF", std::nullopt,
       std::string("a") + kReplacement + "(b" + kReplacement + "c" + kReplacement + kReplacement +
           kReplacement + kReplacement + kReplacement,
       "a?(b?c?????"},
      {"Empty", u"", "", "", "", ""},
  };
  return texts;
}

bool HasText(const TextCase& text, unsigned encoding) {
  if (encoding == 0) return text.single.has_value();
  if (std::string_view(text.name) == "InvalidUtf8") return encoding == 3;
  if (std::string_view(text.name) == "LoneSurrogates") return encoding == 1 || encoding == 2;
  return true;
}

using Encoding = testing::TextEncoding;
using testing::Mark;
constexpr const auto& kEncodings = testing::kTextEncodings;

// One string in an encoding, with its terminator when `terminated`.
Bytes Encode(const TextCase& text, const Encoding& e, bool terminated) {
  Bytes b;
  switch (e.byte) {
    case 0:
      b.ascii(*text.single);
      if (terminated) b.u8(0);
      break;
    case 3:
      b.ascii(text.utf8_bytes);
      if (terminated) b.u8(0);
      break;
    default:
      b.append(testing::EncodeUtf16(text.units, e));
      if (terminated) b.u8({0, 0});
  }
  return b;
}

// What follows a terminated text in its frame (a second value, junk).
Bytes Junk(const Encoding& e) {
  const TextCase other{"", u"zz", "zz", "zz", "", ""};
  return Encode(other, e, false);
}

Bytes Frame(unsigned major, std::string_view id, const Bytes& content) {
  if (major == 2) return Bytes().frame2(id, content);
  if (major == 4) return Bytes().frame4(id, content);
  return Bytes().frame(id, content);
}

std::string TagFile(unsigned major, const Bytes& frames) {
  Bytes body = Bytes().append(frames).zeros(16);
  return Bytes()
      .id3v2Header(major, 0, 0, static_cast<uint32_t>(body.size()))
      .append(body)
      .fill(400, 0xF5)
      .str();
}

// A load of the UTF-8 forms alone (the columns' load) gives every UTF-8
// text, the track and the tag facts of the full load `full`, and no ANSI
// text.
void ExpectUtf8OnlyLoadAgrees(const std::string& path, const TID3v2& full) {
  File file;
  ASSERT_TRUE(file.Open(path, OpenMode::Read));
  TID3v2 t;
  ASSERT_TRUE(t.Load(file, file.Size(), TextForms::Utf8Only));
  EXPECT_EQ(t.Present, full.Present);
  EXPECT_EQ(t.MajorVersion, full.MajorVersion);
  EXPECT_EQ(t.TagSize, full.TagSize);
  EXPECT_EQ(t.Track, full.Track);
  using Getter = const std::string& (TID3v2::*)() const;
  const std::pair<const char*, Getter> getters[] = {
      {"Title", &TID3v2::TitleUtf8},         {"Artist", &TID3v2::ArtistUtf8},
      {"Album", &TID3v2::AlbumUtf8},         {"TrackText", &TID3v2::TrackTextUtf8},
      {"Year", &TID3v2::YearUtf8},           {"Genre", &TID3v2::GenreUtf8},
      {"Comment", &TID3v2::CommentUtf8},     {"Composer", &TID3v2::ComposerUtf8},
      {"EncodedBy", &TID3v2::EncodedByUtf8}, {"Copyright", &TID3v2::CopyrightUtf8},
      {"Language", &TID3v2::LanguageUtf8},   {"Url", &TID3v2::UrlUtf8},
  };
  for (const auto& [name, get] : getters) EXPECT_EQ((t.*get)(), (full.*get)()) << name;
  for (const std::string* ansi : {&t.Title, &t.Artist, &t.Album, &t.TrackText, &t.Year, &t.Genre,
                                  &t.Comment, &t.Composer, &t.EncodedBy, &t.Copyright,
                                  &t.Language, &t.Url}) {
    EXPECT_EQ(*ansi, "");
  }
}

// How a text ends in its frame: at the frame's end, or at a terminator that
// other bytes follow (for encoding 0 a zero byte is kept as it always was,
// so its terminated case has nothing after the zero).
enum class Ending { FrameEnd, Terminator };

TEST(ID3v2TextDecoding, EveryEncodingVersionMarkAndText) {
  TempDir dir;
  const std::string path = dir.File("t.mp3");
  int checked = 0;
  for (unsigned major : {2u, 3u, 4u}) {
    const bool v2 = major == 2;
    for (const Encoding& e : kEncodings) {
      for (const TextCase& text : Texts()) {
        if (!HasText(text, e.byte)) continue;
        for (Ending ending : {Ending::FrameEnd, Ending::Terminator}) {
          SCOPED_TRACE(std::string("v2.") + std::to_string(major) + " " + e.name + " " + text.name +
                       (ending == Ending::FrameEnd ? " unterminated" : " terminated"));
          const bool terminated = ending == Ending::Terminator;
          Bytes value = Encode(text, e, terminated);
          if (terminated && e.byte != 0) value.append(Junk(e));
          const Bytes description = Encode(TextCase{"", u"d", "d", "d", "", ""}, e, true);
          // After a UTF-16 or UTF-8 description the URL is ISO-8859-1 all
          // the same.
          const bool latin1_url = e.byte != 0;
          Bytes url = latin1_url ? Bytes().ascii("http://x/\xE9") : value;
          if (latin1_url && terminated) url.u8(0).ascii("zz");
          Bytes frames = Frame(major, v2 ? "TT2" : "TIT2", Bytes().u8(e.byte).append(value))
                             .append(Frame(major, v2 ? "COM" : "COMM",
                                           Bytes().u8(e.byte).ascii("eng").append(description).append(value)))
                             .append(Frame(major, v2 ? "WXX" : "WXXX",
                                           Bytes().u8(e.byte).append(description).append(url)));
          WriteAll(path, TagFile(major, frames));
          TID3v2 t;
          ASSERT_TRUE(t.Load(path));
          EXPECT_EQ(t.TitleUtf8(), text.utf8);
          EXPECT_EQ(t.Title, text.ansi);
          EXPECT_EQ(t.CommentUtf8(), text.utf8);
          EXPECT_EQ(t.Comment, text.ansi);
          EXPECT_EQ(t.UrlUtf8(), latin1_url ? "http://x/\xC3\xA9" : text.utf8);
          EXPECT_EQ(t.Url, latin1_url ? "http://x/\xE9" : text.ansi);
          ExpectUtf8OnlyLoadAgrees(path, t);
          ++checked;
        }
      }
    }
  }
  // Per version and ending: 4 texts in encoding 0, 7 in each of the five
  // UTF-16 variants, 7 in UTF-8.
  EXPECT_EQ(checked, 3 * 2 * (4 + 5 * 7 + 7));
}

// Every text field has its UTF-8 getter, fed from its own frame (and the
// fallback frames), and derived as the ANSI field is.
TEST(ID3v2TextDecoding, EveryFieldHasItsUtf8Form) {
  TempDir dir;
  const std::string path = dir.File("t.mp3");
  auto utf8 = [](std::u16string_view s) { return Bytes().u8(3).ascii(WideToUtf8(s)); };
  Bytes frames = Frame(4, "TIT1", utf8(u"Gr\u00FCppe"))
                     .append(Frame(4, "TOPE", Bytes().u8(2).utf16be(u"\u0416 orig", false)))
                     .append(Frame(4, "TALB", Bytes().u8(1).utf16be(u"\u00FFlbum")))
                     .append(Frame(4, "TRCK", utf8(u"7/9")))
                     .append(Frame(4, "TDRC", utf8(u"\u0662\u0660\u0660\u0664-05")))
                     .append(Frame(4, "TCON", utf8(u"(17)R\u00F6ck")))
                     .append(Frame(4, "TCOM", utf8(u"Comp\u00F6ser")))
                     .append(Frame(4, "TENC", Bytes().u8(0).u8({'E', 0xE9})))
                     .append(Frame(4, "TCOP", utf8(u"\u00A9 2004")))
                     .append(Frame(4, "TLAN", utf8(u"rus")))
                     .append(Frame(4, "COMM", Bytes().u8(3).ascii("eng").u8(0).ascii("\xC3\xA9t\xC3\xA9")));
  WriteAll(path, TagFile(4, frames));
  TID3v2 t;
  ASSERT_TRUE(t.Load(path));
  struct Field {
    const char* name;
    const std::string& ansi;
    const std::string& utf8;
    std::string want_ansi, want_utf8;
  } fields[] = {
      {"Title", t.Title, t.TitleUtf8(), "Gr\xFCppe", "Gr\xC3\xBCppe"},
      {"Artist", t.Artist, t.ArtistUtf8(), "? orig", "\xD0\x96 orig"},
      {"Album", t.Album, t.AlbumUtf8(), "\xFFlbum", "\xC3\xBFlbum"},
      {"TrackText", t.TrackText, t.TrackTextUtf8(), "7/9", "7/9"},
      // Four characters of the date: four bytes in ANSI, four code points in UTF-8.
      {"Year", t.Year, t.YearUtf8(), "????", "\xD9\xA2\xD9\xA0\xD9\xA0\xD9\xA4"},
      {"Genre", t.Genre, t.GenreUtf8(), "R\xF6" "ck", "R\xC3\xB6" "ck"},
      {"Comment", t.Comment, t.CommentUtf8(), "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {"Composer", t.Composer, t.ComposerUtf8(), "Comp\xF6ser", "Comp\xC3\xB6ser"},
      {"EncodedBy", t.EncodedBy, t.EncodedByUtf8(), "E\xE9", "E\xC3\xA9"},
      {"Copyright", t.Copyright, t.CopyrightUtf8(), "\xA9 2004", "\xC2\xA9 2004"},
      {"Language", t.Language, t.LanguageUtf8(), "rus", "rus"},
      {"Url", t.Url, t.UrlUtf8(), "", ""},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.ansi, f.want_ansi);
    EXPECT_EQ(f.utf8, f.want_utf8);
  }
  EXPECT_EQ(t.Track, 7);
  ExpectUtf8OnlyLoadAgrees(path, t);

  // The setters keep both forms; Reset clears both.
  t.SetTitle(" \xE9t\xE9\x80 ");
  EXPECT_EQ(t.Title, "\xE9t\xE9\x80");
  EXPECT_EQ(t.TitleUtf8(), "\xC3\xA9t\xC3\xA9\xE2\x82\xAC");
  t.Reset();
  EXPECT_EQ(t.TitleUtf8(), "");
  EXPECT_EQ(t.ArtistUtf8(), "");
}

// The fallback frames (content group for the title, original artist, the
// recording time for the year) are taken when the first frame's text is
// empty once trimmed; a load of the UTF-8 forms alone decides as the full
// load does.
TEST(ID3v2TextDecoding, FallbackWhenTheFirstTextIsBlank) {
  TempDir dir;
  const std::string path = dir.File("t.mp3");
  const struct Case {
    const char* name;
    Bytes first;  // TIT2 content
    std::string title;
  } cases[] = {
      {"Blanks in UTF-16", Bytes().u8(1).utf16le(u" \t ", true), "Group"},
      {"Blanks and a zero in encoding 0", Bytes().u8(0).ascii("  ").u8(0), "Group"},
      {"Blanks in UTF-8", Bytes().u8(3).ascii(" \x01 "), "Group"},
      {"A no-break space is text", Bytes().u8(1).utf16le(u"\u00A0", true), "\xC2\xA0"},
      {"A character outside the code page is text", Bytes().u8(1).utf16le(u"\u0416", true),
       "\xD0\x96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes frames = Frame(3, "TIT2", c.first)
                             .append(Frame(3, "TIT1", Bytes().u8(0).ascii("Group")))
                             .append(Frame(3, "TYER", Bytes().u8(1).utf16le(u"  ", true)))
                             .append(Frame(3, "TRCK", Bytes().u8(1).utf16le(u" 12/14", true)));
    WriteAll(path, TagFile(3, frames));
    TID3v2 t;
    ASSERT_TRUE(t.Load(path));
    EXPECT_EQ(t.TitleUtf8(), c.title);
    EXPECT_EQ(t.Track, 12);
    ExpectUtf8OnlyLoadAgrees(path, t);
  }
}

// ---------------------------------------------------------------- code page

TEST(CodePageUnicode, Utf16AndUtf8) {
  struct Case {
    const char* name;
    std::u16string wide;
    std::string utf8;
  } cases[] = {
      {"Ascii", u"Az", "Az"},
      {"TwoBytes", u"\u00E9\u0416", "\xC3\xA9\xD0\x96"},
      {"ThreeBytes", u"\u20AC\uFFFD", "\xE2\x82\xAC\xEF\xBF\xBD"},
      {"Astral", u"\U0001D11E\U0010FFFF", "\xF0\x9D\x84\x9E\xF4\x8F\xBF\xBF"},
      {"Zero", std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
  }
  const std::u16string fffd(1, u'\uFFFD');
  EXPECT_EQ(WideToUtf8(std::u16string{char16_t{0xDC00}, char16_t{0xD800}}), std::string(kReplacement) + kReplacement);
  struct Bad {
    const char* name;
    std::string utf8;
    size_t replacements;
  } bad[] = {
      {"StrayContinuation", "\x80", 1}, {"CutTwoByte", "\xC3", 1},   {"CutThreeByte", "\xE2\x82", 1},
      {"CutFourByte", "\xF0\x9D\x84", 1}, {"OverlongC0", "\xC0\x80", 2}, {"OverlongE0", "\xE0\x80\x80", 3},
      {"Surrogate", "\xED\xA0\x80", 3}, {"AboveMax", "\xF4\x90\x80\x80", 4}, {"LeadF5", "\xF5", 1},
      {"LeadFF", "\xFF", 1},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    std::u16string want;
    for (size_t i = 0; i < c.replacements; ++i) want += fffd;
    EXPECT_EQ(Utf8ToWide(c.utf8), want);
    EXPECT_EQ(Utf8ToWide("<" + c.utf8 + ">"), u"<" + want + u">");
  }
}

// Into a caller's buffer, as the column gets write texts: whole characters
// only, ill-formed bytes as Utf8ToWide has them, any alignment.
TEST(CodePageUnicode, Utf8ToWideIntoWritesTheCharactersThatFitWhole) {
  const std::string text = "a\xF0\x9D\x84\x9E\xC3" "b";  // a, U+1D11E, a cut sequence, b
  const std::u16string whole = Utf8ToWide(text);
  ASSERT_EQ(whole, u"a\U0001D11E\uFFFDb");
  struct Case {
    size_t room;
    std::u16string want;
  } cases[] = {
      {0, u""}, {1, u"a"}, {2, u"a"},  // the pair does not fit whole
      {3, u"a\U0001D11E"}, {4, u"a\U0001D11E\uFFFD"}, {5, whole}, {50, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    unsigned char buffer[1 + 50 * sizeof(char16_t)];
    std::memset(buffer, 0xAB, sizeof buffer);
    const size_t n = Utf8ToWideInto(text, buffer + 1, c.room);  // not aligned for char16_t
    ASSERT_EQ(n, c.want.size());
    std::u16string got(n, u'\0');
    std::memcpy(got.data(), buffer + 1, n * sizeof(char16_t));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(buffer[1 + n * sizeof(char16_t)], 0xAB);  // nothing past what it wrote
  }
}

// Code page 1252 (natively the fixed table, under Wine the code page that
// en_US.UTF-8 gives).
TEST(CodePageUnicode, AnsiToUtf8Follows1252) {
  EXPECT_EQ(AnsiToUtf8("A\xE9\xFF"), "A\xC3\xA9\xC3\xBF");
  EXPECT_EQ(AnsiToUtf8("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");
  EXPECT_EQ(AnsiToUtf8("\x81"), "\xC2\x81");  // undefined in 1252: the C1 control
  EXPECT_EQ(AnsiToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  // The form with a scratch string: ASCII is handed back as it is.
  std::string scratch;
  const std::string ascii = "plain text";
  EXPECT_EQ(AnsiToUtf8(ascii, scratch).data(), ascii.data());
  EXPECT_EQ(AnsiToUtf8("A\xE9\xFF", scratch), "A\xC3\xA9\xC3\xBF");
}

#ifdef _WIN32
// Runs when the test is started with LANG=ru_RU.UTF-8 under Wine (ANSI code
// page 1251); elsewhere it skips itself, unless LIROBOX_EXPECT_ACP=1251 says
// that this run is the one for code page 1251.
TEST(ID3v2CodePage1251, CyrillicInEveryEncoding) {
  if (GetACP() != 1251) {
    const char* expect = std::getenv("LIROBOX_EXPECT_ACP");
    ASSERT_FALSE(expect != nullptr && std::string(expect) == "1251")
        << "ANSI code page is " << GetACP() << ", not 1251";
    GTEST_SKIP() << "ANSI code page is " << GetACP() << ", not 1251";
  }
  const std::string ansi = "\xCF\xF0\xE8\xE2\xE5\xF2 \xFF";  // Привет я
  const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x8F";
  const std::u16string wide = u"\u041F\u0440\u0438\u0432\u0435\u0442 \u044F";
  const Bytes contents[] = {
      Bytes().u8(0).ascii(ansi),
      Bytes().u8(1).utf16le(wide),
      Bytes().u8(1).utf16be(wide),
      Bytes().u8(2).utf16be(wide, false),
      Bytes().u8(3).ascii(utf8),
  };
  TempDir dir;
  const std::string path = dir.File("t.mp3");
  for (const Bytes& content : contents) {
    SCOPED_TRACE(static_cast<int>(content[0]));
    WriteAll(path, TagFile(3, Frame(3, "TIT2", content)));
    TID3v2 t;
    ASSERT_TRUE(t.Load(path));
    EXPECT_EQ(t.Title, ansi);
    EXPECT_EQ(t.TitleUtf8(), utf8);
  }
  // Text the code page lacks.
  WriteAll(path, TagFile(3, Frame(3, "TIT2", Bytes().u8(3).ascii("\xC3\xA9\xE2\x82\xAC"))));
  TID3v2 t;
  ASSERT_TRUE(t.Load(path));
  EXPECT_EQ(t.Title, "?\x88");  // no é in 1251; € is 0x88
  EXPECT_EQ(t.TitleUtf8(), "\xC3\xA9\xE2\x82\xAC");
}
#endif

// ---------------------------------------------------------------- mutagen

#ifdef _WIN32
#define SKIP_ON_WINDOWS() GTEST_SKIP() << "interop with taggers runs natively only"
#else
#define SKIP_ON_WINDOWS() (void)0
#endif

// Tags written by mutagen in each encoding, ID3v2.3 and ID3v2.4 (mutagen
// turns encodings 2 and 3 into 1 for ID3v2.3): the UTF-8 getters give what
// it wrote.
class MutagenEncodings : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(MutagenEncodings, Utf8GettersGiveWhatMutagenWrote) {
  SKIP_ON_WINDOWS();
  const std::string py = testing::PythonWithModule("mutagen");
  if (py.empty()) GTEST_SKIP() << "python3 with mutagen not available";
  const auto [version, encoding] = GetParam();
  struct Case {
    const char* name;
    std::string text;  // UTF-8
    std::string ansi;
  } cases[] = {
      {"Ascii", "Hello", "Hello"},
      {"Latin1", "Caf\xC3\xA9 \xC3\xBF", "Caf\xE9 \xFF"},
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "??????"},
      {"Cjk", "\xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9D\x84\x9E", "?? ??"},
  };
  const std::string script =
      "import sys\n"
      "from mutagen.id3 import ID3, TIT2, TPE1, TALB, COMM, TCOM, WXXX\n"
      "text = sys.argv[3].encode('utf-8', 'surrogateescape').decode('utf-8')\n"
      "enc = int(sys.argv[4])\n"
      "t = ID3()\n"
      "for frame in (TIT2, TPE1, TALB, TCOM):\n"
      "    t.add(frame(encoding=enc, text=text))\n"
      "t.add(COMM(encoding=enc, lang='eng', desc=text, text=text))\n"
      "t.add(WXXX(encoding=enc, desc=text, url='http://example.com/'))\n"
      "t.save(sys.argv[1], v2_version=int(sys.argv[2]))\n"
      "t = ID3(sys.argv[1])\n"
      "assert t.version[1] == int(sys.argv[2]), t.version\n"
      "print(int(t['TIT2'].encoding))\n";
  TempDir dir;
  for (const Case& c : cases) {
    if (encoding == 0 && c.ansi.find('?') != std::string::npos) continue;  // not in Latin-1
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".mp3");
    WriteAll(path, std::string(1000, '\xF5'));
    std::string out;
    ASSERT_TRUE(testing::RunCapture(py + " -c " + testing::ShellQuote(script) + " " +
                                        testing::ShellQuote(path) + " " + std::to_string(version) +
                                        " " + testing::ShellQuote(c.text) + " " +
                                        std::to_string(encoding),
                                    out))
        << out;
    // What mutagen stored: v2.3 has only encodings 0 and 1.
    const int stored = version == 3 && encoding > 1 ? 1 : encoding;
    EXPECT_EQ(out, std::to_string(stored) + "\n");
    TID3v2 t;
    ASSERT_TRUE(t.Load(path));
    EXPECT_EQ(t.MajorVersion, version);
    for (const std::string* s :
         {&t.TitleUtf8(), &t.ArtistUtf8(), &t.AlbumUtf8(), &t.ComposerUtf8(), &t.CommentUtf8()}) {
      EXPECT_EQ(*s, c.text);
    }
    for (const std::string* s : {&t.Title, &t.Artist, &t.Album, &t.Composer, &t.Comment}) {
      EXPECT_EQ(*s, c.ansi);
    }
    // mutagen writes the URL in ISO-8859-1 whatever the description's
    // encoding.
    EXPECT_EQ(t.UrlUtf8(), "http://example.com/");
    EXPECT_EQ(t.Url, "http://example.com/");
  }
}

INSTANTIATE_TEST_SUITE_P(VersionsAndEncodings, MutagenEncodings,
                         ::testing::Combine(::testing::Values(3, 4), ::testing::Values(0, 1, 2, 3)),
                         [](const auto& info) {
                           return "v2_" + std::to_string(std::get<0>(info.param)) + "_encoding" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Tags written by other taggers in their default and UTF-16 modes: the UTF-8
// getters give what mutagen reads. The id3v2 tool writes single bytes only
// (the bytes of its argument), which are read through the code page: its
// cases keep to text whose Windows-1252 and ISO-8859-1 readings agree.
TEST(TaggerFiles, Utf8GettersGiveWhatMutagenReads) {
  SKIP_ON_WINDOWS();
  const std::string py = testing::PythonWithModule("mutagen");
  if (py.empty() || !testing::HaveTool("ffmpeg")) GTEST_SKIP() << "mutagen or ffmpeg missing";
  struct Tool {
    const char* name;
    const char* program;
    std::string command;  // {file}, {title}, {artist}
    bool latin1_only;
  };
  const Tool tools[] = {
      {"EyeD3Default", "eyeD3", "eyeD3 --quiet --no-color -t {title} -a {artist} {file}", false},
      {"EyeD3Utf16", "eyeD3",
       "eyeD3 --quiet --no-color --encoding utf16 -t {title} -a {artist} {file}", false},
      {"EyeD3Utf16V23", "eyeD3",
       "eyeD3 --quiet --no-color --to-v2.3 --encoding utf16 -t {title} -a {artist} {file}", false},
      {"EyeD3Utf16Be", "eyeD3",
       "eyeD3 --quiet --no-color --encoding utf16-be -t {title} -a {artist} {file}", false},
      {"FfmpegDefault", "ffmpeg",
       "ffmpeg -loglevel error -y -i {file} -c copy -metadata title={title} "
       "-metadata artist={artist} {file}.out.mp3 && mv {file}.out.mp3 {file}", false},
      {"FfmpegV23", "ffmpeg",
       "ffmpeg -loglevel error -y -i {file} -c copy -id3v2_version 3 -metadata title={title} "
       "-metadata artist={artist} {file}.out.mp3 && mv {file}.out.mp3 {file}", false},
      {"Id3v2Default", "id3v2", "id3v2 -t {title} -a {artist} {file}", true},
  };
  const struct {
    const char* name;
    std::string text;
    bool latin1;
  } texts[] = {
      {"Latin1", "Caf\xC3\xA9 \xC3\xBF", true},
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", false},
      {"Cjk", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA", false},
  };
  const std::string read_script =
      "import sys\n"
      "from mutagen.id3 import ID3\n"
      "t = ID3(sys.argv[1])\n"
      "print(t.version[1])\n"
      "for frame in ('TIT2', 'TPE1'):\n"
      "    print(str(t[frame]).encode('utf-8').hex())\n";
  TempDir dir;
  const std::string audio = dir.File("audio.mp3");
  ASSERT_EQ(testing::RunShell("ffmpeg -loglevel error -f lavfi -i anullsrc=r=44100:cl=mono -t 0.3 "
                              "-c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0 " +
                              testing::ShellQuote(audio)),
            0);
  const auto hex = [](const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
  };
  for (const Tool& tool : tools) {
    if (!testing::HaveTool(tool.program)) {
      std::cerr << "skipped: " << tool.program << " is missing\n";
      continue;
    }
    for (const auto& text : texts) {
      if (tool.latin1_only && !text.latin1) continue;
      SCOPED_TRACE(std::string(tool.name) + " " + text.name);
      const std::string path = dir.File(std::string(tool.name) + text.name + ".mp3");
      ASSERT_EQ(
          testing::RunShell("cp " + testing::ShellQuote(audio) + " " + testing::ShellQuote(path)),
          0);
      const std::string artist = "A " + text.text;
      std::string command = tool.command;
      for (const auto& [key, value] : {std::pair<std::string, std::string>{"{file}", path},
                                       {"{title}", text.text},
                                       {"{artist}", artist}}) {
        for (size_t at; (at = command.find(key)) != std::string::npos;) {
          command.replace(at, key.size(), testing::ShellQuote(value));
        }
      }
      ASSERT_EQ(testing::RunShell(command + " >/dev/null 2>&1"), 0) << command;
      std::string out;
      ASSERT_TRUE(testing::RunCapture(py + " -c " + testing::ShellQuote(read_script) + " " +
                                          testing::ShellQuote(path),
                                      out))
          << out;
      TID3v2 t;
      ASSERT_TRUE(t.Load(path));
      EXPECT_EQ(out, std::to_string(t.MajorVersion) + "\n" + hex(t.TitleUtf8()) + "\n" +
                         hex(t.ArtistUtf8()) + "\n");
      if (!tool.latin1_only) {
        // Not a reading that merely agrees: the text the tagger was given.
        EXPECT_EQ(t.TitleUtf8(), text.text);
        EXPECT_EQ(t.ArtistUtf8(), artist);
      }
    }
  }
}

}  // namespace
}  // namespace lirobox
