/*
 * Checks the texts the command line prints for one FileResult: the JSON line, the tab-separated
 * length line and the readable report, together with the string and number helpers. The formatter
 * tests fill a FileResult by hand, so no audio file is read, then compare the text directly or
 * parse it back with JsonReader. Mpeg1Layer3 and SetXing supply the MPEG part, WithPictures the
 * picture part, and ParseLine checks the line framing before it parses. TextForm chooses between
 * the single-byte and the Unicode texts of the same result, so several tests run both.
 */
#include "cli/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "base/codepage.h"
#include "tests/cli/json_reader.h"

namespace lirobox {
namespace {

using testing::JsonReader;
using testing::JsonValue;

// Requires exactly one line feed, at the very end, before the text goes to the JSON reader. The
// checks are EXPECT because gtest's ASSERT macros need a function that returns void; after a parse
// error the caller still gets a value and goes on.
JsonValue ParseLine(const std::string& line) {
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n') << "one object per line";
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "no line feed inside the object";
  JsonValue v;
  std::string error;
  EXPECT_TRUE(JsonReader::Parse(line, v, error)) << error << "\n" << line;
  return v;
}

// A TMPEGaudio as Load leaves it for MPEG 1 Layer III, 128 kbit/s, 44100 Hz,
// joint stereo, original bit and CRC set.
TMPEGaudio Mpeg1Layer3(int64_t file_size) {
  TMPEGaudio m;
  m.FileSize = file_size;
  FrameData& f = m.FirstFrame;
  f.Found = true;
  // 144 * 128000 / 44100 is 417.96, cut to 417 bytes for a Layer III frame without padding.
  f.Size = 417;
  // The IDs are codes, not readable values: with these, FormatJson is expected to write MPEG 1,
  // Layer III, Joint Stereo and 44100 Hz. Changing a code here changes those expectations and the
  // lengths that follow from the bit rate.
  f.VersionID = 3;
  f.LayerID = 1;
  f.BitRateID = 9;
  f.SampleRateID = 0;
  f.ModeID = 1;
  f.ModeExtensionID = 0;
  f.EmphasisID = 0;
  f.OriginalBit = true;
  f.CRCProtected = true;
  return m;
}

void SetXing(TMPEGaudio& m, std::string_view vendor) {
  m.VBR.Found = true;
  m.VBR.ID = {'X', 'i', 'n', 'g'};
  // 10000 frames of 1152 samples at 44100 Hz last 261.22 seconds, and 3000000 bytes over that time
  // make 91875 bit/s, which the tests expect as 92 kbps.
  m.VBR.Frames = 10000;
  m.VBR.Bytes = 3000000;
  m.VBR.Scale = 57;
  // Copies the view's whole length, so a vendor text with zero bytes inside or at its end arrives
  // uncut.
  m.VBR.VendorID = std::string(vendor);
}

TEST(JsonString, WritesEveryByteClass) {
  struct Case {
    const char* name;
    // Owned strings, because the cases with zero bytes give an explicit length; a plain pointer
    // would end at the first zero.
    std::string in;
    std::string out;
  } cases[] = {
      {"Empty", "", R"("")"},
      {"PrintableAscii", "Hello, World! ~", R"("Hello, World! ~")"},
      {"ZeroByte", std::string("\0", 1), R"("\u0000")"},
      {"ZeroBytesInside", std::string("a\0\0b", 4), R"("a\u0000\u0000b")"},
      {"ControlBytes", "\x01\x08\x09\x0A\x0C\x0D\x1B\x1F",
       R"("\u0001\u0008\u0009\u000a\u000c\u000d\u001b\u001f")"},
      {"Quote", "say \"hi\"", R"("say \"hi\"")"},
      {"Backslash", "C:\\Music\\a.mp3", R"("C:\\Music\\a.mp3")"},
      {"SlashStaysRaw", "a/b", R"("a/b")"},
      {"Delete", "\x7F", R"("\u007f")"},
      {"C1Range", "\x80\x81\x9F", R"("\u0080\u0081\u009f")"},
      {"Latin1Range", "\xA0\xE9\xFF", R"("\u00a0\u00e9\u00ff")"},
      {"Utf8BytesOneByOne", "\xC3\xA9", R"("\u00c3\u00a9")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonString(c.in), c.out);
  }
}

TEST(JsonString, AllBytesSurviveAndTheOutputIsAscii) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string json = JsonString(all);
  for (char c : json) {
    // Plain char may be signed, and bytes from 0x80 up would then be negative, so the range is
    // checked on the unsigned value.
    unsigned char u = static_cast<unsigned char>(c);
    ASSERT_TRUE(u >= 0x20 && u < 0x7F) << "byte " << int(u) << " written raw";
  }
  JsonValue v;
  std::string error;
  ASSERT_TRUE(JsonReader::Parse(json, v, error)) << error;
  ASSERT_EQ(v.text.size(), 256u);
  // The reader yields code points, so byte 0xE9 must come back as code point 0xE9; Bytes() then
  // has to narrow all 256 of them to the original string.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(v.text[b], static_cast<char32_t>(b)) << b;
  EXPECT_EQ(v.Bytes(), all);
}

// UTF-8 text: printable characters raw, controls escaped, ill-formed bytes
// replaced; the output always reads back as the text it stands for.
TEST(JsonUtf8String, WritesCharactersRawAndControlsEscaped) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    std::string reads_as;  // UTF-8; "" for the same as `in`
  } cases[] = {
      {"Empty", "", R"("")", ""},
      {"Ascii", "Hello, World! ~", R"("Hello, World! ~")", ""},
      {"QuoteAndBackslash", "say \"C:\\\"", R"("say \"C:\\\"")", ""},
      {"C0ControlsAndDelete", std::string("\0\x01\n\x1F\x7F", 5),
       R"("\u0000\u0001\u000a\u001f\u007f")", ""},
      {"C1Controls", "\xC2\x80\xC2\x85\xC2\x9F", R"("\u0080\u0085\u009f")", ""},
      {"NoBreakSpaceAndLatin1", "\xC2\xA0\xC3\xA9\xC3\xBF", "\"\xC2\xA0\xC3\xA9\xC3\xBF\"", ""},
      {"Cyrillic", "\xD0\x9C\xD0\xB8\xD1\x80", "\"\xD0\x9C\xD0\xB8\xD1\x80\"", ""},
      {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", "\"\xE6\x97\xA5\xE6\x9C\xAC\"", ""},
      {"OutsideTheBasicPlane", "\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\"", ""},
      {"ReplacementCharacterItself", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\"", ""},
      {"Latin1BytesAreIllFormed", "Caf\xE9", "\"Caf\xEF\xBF\xBD\"", "Caf\xEF\xBF\xBD"},
      {"CutSequence", "a\xE6\x97", "\"a\xEF\xBF\xBD\"", "a\xEF\xBF\xBD"},
      {"EncodedSurrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // The number of replacement characters matters. E6 97 is a valid beginning that was cut off and
  // gives one, while in ED A0 80 the A0 may not follow ED, so the three bytes are replaced one by
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = JsonUtf8String(c.in);
    EXPECT_EQ(json, c.out);
    EXPECT_TRUE(IsWellFormedUtf8(json));
    JsonValue v;
    std::string error;
    ASSERT_TRUE(JsonReader::Parse(json, v, error)) << error;
    EXPECT_EQ(v.Utf8(), c.reads_as.empty() ? c.in : c.reads_as);
  }
}

// Short values are padded to six decimals, and longer ones get the digits that reading back needs:
// 261.2244897959184 has thirteen, and 1e-7 has seven and no exponent. JSON has no number for NaN
// or infinity, so both become null.
TEST(JsonNumber, HasSixDecimalsAtLeastAndReadsBackExactly) {
  struct Case {
    const char* name;
    double in;
    const char* out;
  } cases[] = {
      {"Zero", 0.0, "0.000000"},
      {"Whole", 250.0, "250.000000"},
      {"OneDecimal", 250.9, "250.900000"},
      {"ManyDecimals", 10000.0 * 1152 / 44100, "261.2244897959184"},
      {"Negative", -2.5, "-2.500000"},
      {"Tiny", 1e-7, "0.0000001"},
      {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "null"},
      {"Infinite", std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = JsonNumber(c.in);
    EXPECT_EQ(text, c.out);
    // std::stod throws on the text null, so only finite values are read back. The comparison is
    // exact, with no tolerance.
    if (std::isfinite(c.in)) {
      EXPECT_EQ(std::stod(text), c.in);
    }
  }
}

// DisplayText converts single-byte text through the code page (1252 here),
// DisplayUtf8 takes UTF-8; both escape control characters.
TEST(DisplayText, ConvertsToUtf8AndEscapesControls) {
  struct Case {
    const char* name;
    // The converter is part of the case, so DisplayText and DisplayUtf8 share one table and one
    // set of escaping rules.
    std::string (*display)(std::string_view);
    std::string in;
    std::string out;
  } cases[] = {
      {"Ascii", DisplayText, "Concert A", "Concert A"},
      {"LatinSmallEAcute", DisplayText, "Caf\xE9", "Caf\xC3\xA9"},
      {"EuroSign", DisplayText, "\x80", "\xE2\x82\xAC"},
      {"ZeroByte", DisplayText, std::string("a\0b", 3), "a\\x00b"},
      {"LineFeedAndTab", DisplayText, "a\nb\tc", "a\\x0ab\\x09c"},
      {"Delete", DisplayText, "\x7F", "\\x7f"},
      {"UndefinedIn1252IsC1", DisplayText, "\x81", "\\x81"},
      {"NoBreakSpace", DisplayText, "\xA0", "\xC2\xA0"},
      {"Utf8Ascii", DisplayUtf8, "Concert A", "Concert A"},
      {"Utf8Japanese", DisplayUtf8, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"Utf8LineFeedAndC1", DisplayUtf8, "a\n\xC2\x85", "a\\x0a\\x85"},
      {"Utf8IllFormed", DisplayUtf8, "Caf\xE9", "Caf\xEF\xBF\xBD"},
  };
  // The expected texts follow conversion first, escaping second: byte 0x80 becomes the euro sign
  // and is shown, while 0x81 becomes the control character U+0081 and is shown as \x81. An escape
  // holds the code point and not the UTF-8 bytes, so C2 85 gives \x85.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.display(c.in), c.out);
  }
}

// The keys must not depend on the data: a result with nothing loaded and one with a frame and a
// Xing header give the same list in both text forms. Adding, renaming or moving a key in
// FormatJson means changing `expected` as well. The exact_length and exact_frames keys are missing
// from it because exact_run is left unset.
TEST(FormatJson, KeysComeInTheDocumentedOrder) {
  const std::vector<std::string> expected = {
      "path", "id3v1", "id3v1.loaded", "id3v1.present", "id3v1.version", "id3v1.title",
      "id3v1.artist", "id3v1.album", "id3v1.year", "id3v1.comment", "id3v1.track",
      "id3v1.genre_index", "id3v2", "id3v2.loaded", "id3v2.present", "id3v2.major_version",
      "id3v2.tag_size", "id3v2.title", "id3v2.artist", "id3v2.album", "id3v2.track",
      "id3v2.track_text", "id3v2.year", "id3v2.genre", "id3v2.comment", "id3v2.composer",
      "id3v2.encoded_by", "id3v2.copyright", "id3v2.language", "id3v2.url", "id3v2.pictures", "mpeg",
      "mpeg.loaded", "mpeg.file_size", "mpeg.found", "mpeg.position", "mpeg.frame_size",
      "mpeg.version", "mpeg.layer", "mpeg.channel_mode", "mpeg.emphasis", "mpeg.sample_rate",
      "mpeg.bit_rate", "mpeg.duration", "mpeg.crc", "mpeg.copyright", "mpeg.original",
      "mpeg.leading_zeros", "mpeg.vbr", "mpeg.vbr.found", "mpeg.vbr.id", "mpeg.vbr.frames",
      "mpeg.vbr.bytes", "mpeg.vbr.scale", "mpeg.vbr.vendor_id", "mpeg.tail_vendor_id",
      "mpeg.encoder_id", "mpeg.encoder"};
  FileResult empty;
  empty.path = "a.mp3";
  FileResult full = empty;
  full.mpeg = Mpeg1Layer3(4000000);
  SetXing(full.mpeg, "LAME3.90");
  for (TextForm texts : {TextForm::Ansi, TextForm::Unicode}) {
    for (const FileResult* r : {&empty, &full}) {
      JsonValue v = ParseLine(FormatJson(*r, texts));
      std::vector<std::string> keys;
      testing::KeyPaths(v, "", keys);
      EXPECT_EQ(keys, expected);
    }
  }
}

TEST(FormatJson, WritesTheValuesOfTheObjects) {
  FileResult r;
#ifdef _WIN32
  r.path = "C:\\M\xC3\xBCsic\\\"a\".mp3";  // UTF-8, the form of paths on Windows
#else
  r.path = "C:\\M\xFCsic\\\"a\".mp3";
#endif
  r.id3v1_loaded = true;
  r.id3v1.Present = true;
  r.id3v1.Version = 2;
  // The explicit length of six keeps the x after the zero byte, so a title cut at the zero would
  // fail the comparison below.
  r.id3v1.Title = std::string("Caf\xE9\0x", 6);
  r.id3v1.Track = 7;
  r.id3v1.GenreIndex = 147;
  r.id3v2_loaded = true;
  r.id3v2.Present = true;
  r.id3v2.MajorVersion = 4;
  r.id3v2.TagSize = 4096;
  r.id3v2.Track = 3;
  r.id3v2.TrackText = "3/12";
  r.id3v2.Comment = "line\r\nbreak";
  r.mpeg_loaded = true;
  r.mpeg = Mpeg1Layer3(4000000);
  SetXing(r.mpeg, std::string("LAME3.9\xFF", 8));
  r.mpeg.FirstFrame.Position = 12;
  r.mpeg.FirstFrame.LeadingZeros = true;

  JsonValue v = ParseLine(FormatJson(r, TextForm::Ansi));
  // The Ansi form gives single bytes on both platforms: on Windows C3 BC must have become FC,
  // elsewhere the path's bytes pass through as they are.
  EXPECT_EQ(v["path"].Bytes(), "C:\\M\xFCsic\\\"a\".mp3");
  const JsonValue& v1 = v["id3v1"];
  EXPECT_TRUE(v1["loaded"].boolean);
  EXPECT_TRUE(v1["present"].boolean);
  EXPECT_EQ(v1["version"].Int(), 2);
  EXPECT_EQ(v1["title"].Bytes(), r.id3v1.Title);
  EXPECT_EQ(v1["track"].Int(), 7);
  EXPECT_EQ(v1["genre_index"].Int(), 147);
  const JsonValue& v2 = v["id3v2"];
  EXPECT_EQ(v2["major_version"].Int(), 4);
  EXPECT_EQ(v2["tag_size"].Int(), 4096);
  EXPECT_EQ(v2["track"].Int(), 3);
  EXPECT_EQ(v2["track_text"].Bytes(), "3/12");
  EXPECT_EQ(v2["comment"].Bytes(), "line\r\nbreak");
  const JsonValue& m = v["mpeg"];
  EXPECT_TRUE(m["loaded"].boolean);
  EXPECT_EQ(m["file_size"].Int(), 4000000);
  EXPECT_TRUE(m["found"].boolean);
  EXPECT_EQ(m["position"].Int(), 12);
  EXPECT_EQ(m["frame_size"].Int(), 417);
  EXPECT_EQ(m["version"].Bytes(), "MPEG 1");
  EXPECT_EQ(m["layer"].Bytes(), "Layer III");
  EXPECT_EQ(m["channel_mode"].Bytes(), "Joint Stereo");
  EXPECT_EQ(m["emphasis"].Bytes(), "None");
  EXPECT_EQ(m["sample_rate"].Int(), 44100);
  // Follows from the Xing frame and byte counts; the frame's own bit rate code stands for 128
  // kbit/s.
  EXPECT_EQ(m["bit_rate"].Int(), 92);
  EXPECT_EQ(m["duration"].Double(), r.mpeg.Duration());
  // Looks at the number as it was written, since the parsed value could not show whether the
  // decimals were there.
  EXPECT_NE(m["duration"].number.find('.'), std::string::npos);
  EXPECT_TRUE(m["crc"].boolean);
  EXPECT_FALSE(m["copyright"].boolean);
  EXPECT_TRUE(m["original"].boolean);
  EXPECT_TRUE(m["leading_zeros"].boolean);
  EXPECT_EQ(m["vbr"]["id"].Bytes(), "Xing");
  EXPECT_EQ(m["vbr"]["frames"].Int(), 10000);
  EXPECT_EQ(m["vbr"]["bytes"].Int(), 3000000);
  EXPECT_EQ(m["vbr"]["scale"].Int(), 57);
  EXPECT_EQ(m["vbr"]["vendor_id"].Bytes(), r.mpeg.VBR.VendorID);
  EXPECT_EQ(m["tail_vendor_id"].Bytes(), "");
  EXPECT_EQ(m["encoder_id"].Int(), 3);
  EXPECT_EQ(m["encoder"].Bytes(), "LAME");
}

// The Unicode form: ID3v2 texts from the UTF-8 getters, single-byte texts
// (ID3v1, the MPEG texts) through the code page (1252 here).
TEST(FormatJson, WritesUnicodeTexts) {
  FileResult r;
  r.path = "dir/\xE6\x97\xA5\xE6\x9C\xAC.mp3";
  r.id3v1_loaded = true;
  r.id3v1.Present = true;
  r.id3v1.Title = "Caf\xE9 \x80";
  r.id3v1.Comment = std::string("a\0b", 3);
  r.id3v2_loaded = true;
  r.id3v2.Present = true;
  r.id3v2.MajorVersion = 4;
  // The UTF-8 setters fill the single-byte fields too, and the Ansi half of this test relies on
  // that.
  r.id3v2.SetTitleUtf8("\xD0\x9C\xD0\xB8\xD1\x80");
  r.id3v2.SetArtistUtf8("\xE6\x97\xA5\xE6\x9C\xAC \xC3\xBF");
  r.id3v2.SetCommentUtf8("line\r\nbreak \"q\"");
  r.mpeg = Mpeg1Layer3(4000000);
  SetXing(r.mpeg, std::string("LAME3.9\xFF", 8));

  const std::string line = FormatJson(r, TextForm::Unicode);
  EXPECT_TRUE(IsWellFormedUtf8(line));
  JsonValue v = ParseLine(line);
  EXPECT_EQ(v["path"].Utf8(), r.path);
  // Byte E9 becomes C3 A9, and byte 80 becomes the euro sign, E2 82 AC.
  EXPECT_EQ(v["id3v1"]["title"].Utf8(), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(v["id3v1"]["comment"].Utf8(), std::string("a\0b", 3));
  EXPECT_EQ(v["id3v2"]["title"].Utf8(), "\xD0\x9C\xD0\xB8\xD1\x80");
  EXPECT_EQ(v["id3v2"]["artist"].Utf8(), "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xBF");
  EXPECT_EQ(v["id3v2"]["comment"].Utf8(), "line\r\nbreak \"q\"");
  EXPECT_EQ(v["mpeg"]["vbr"]["vendor_id"].Utf8(), "LAME3.9\xC3\xBF");
  EXPECT_EQ(v["mpeg"]["layer"].Utf8(), "Layer III");

  // The same result in the ANSI form: the ANSI fields' bytes.
  JsonValue a = ParseLine(FormatJson(r, TextForm::Ansi));
  EXPECT_EQ(a["id3v1"]["title"].Bytes(), r.id3v1.Title);
  EXPECT_EQ(a["id3v2"]["title"].Bytes(), "???");
  // One question mark for each character, not for each byte: the two Japanese characters take six
  // bytes in UTF-8 but leave two marks. C3 BF exists in 1252 and becomes FF.
  EXPECT_EQ(a["id3v2"]["artist"].Bytes(), "?? \xFF");
  EXPECT_EQ(a["mpeg"]["vbr"]["vendor_id"].Bytes(), r.mpeg.VBR.VendorID);
#ifndef _WIN32
  EXPECT_EQ(a["path"].Bytes(), r.path) << "natively the path's bytes";
#endif
}

// Zeros are cut from the end only: V B 0 0 gives VB, while 0 X 0 g keeps all four bytes. Four
// zeros leave an empty text.
TEST(FormatJson, VbrIdLosesOnlyTrailingZeroBytes) {
  struct Case {
    const char* name;
    std::array<char, 4> id;
    std::string expected;
  } cases[] = {
      {"NoHeader", {0, 0, 0, 0}, ""},
      {"Xing", {'X', 'i', 'n', 'g'}, "Xing"},
      {"TrailingZeros", {'V', 'B', 0, 0}, "VB"},
      {"ZeroInside", {0, 'X', 0, 'g'}, std::string("\0X\0g", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileResult r;
    r.mpeg.VBR.ID = c.id;
    EXPECT_EQ(ParseLine(FormatJson(r, TextForm::Ansi))["mpeg"]["vbr"]["id"].Bytes(), c.expected);
  }
}

TEST(FormatLength, WritesWholeSecondsTabPath) {
  FileResult r;
  r.path = "dir/My Song.mp3";
  EXPECT_EQ(FormatLength(r, TextForm::Unicode), "0\tdir/My Song.mp3\n") << "no frame: 0 seconds";
  // 4,014,400 bytes at 128 kbit/s: 250.9 seconds.
  r.mpeg = Mpeg1Layer3(4014400);
  // The fraction is cut off, not rounded: 250.9 would otherwise give 251.
  EXPECT_EQ(FormatLength(r, TextForm::Unicode), "250\tdir/My Song.mp3\n");
}

// Each setup changes a fresh FileResult, so what a case leaves alone counts too: in NoTags the
// load flags alone turn "not read" into "none", and an ID3v1 tag with no Version set is reported
// as 1.0. An empty field is printed as its bare label with no space after it, as the Artist line
// shows.
TEST(FormatReport, ShowsBothTagsAndTheMpegLines) {
  struct Case {
    const char* name;
    std::function<void(FileResult&)> setup;
    std::vector<std::string> lines;  // each must appear as a whole line
    // Matched as the beginning of a line, so a bare label here rules out that label with any value
    // after it.
    std::vector<std::string> absent;
    TextForm texts = TextForm::Ansi;
  } cases[] = {
      {"NoTags",
       [](FileResult& r) {
         r.id3v1_loaded = r.id3v2_loaded = true;
       },
       {"a.mp3", "ID3v1: none", "ID3v2: none", "MPEG information (not read):", "  Length: unknown"},
       {"  Title:"}},
      {"TagsNotRead", [](FileResult&) {}, {"ID3v1: not read", "ID3v2: not read"}, {}},
      {"Id3v1WithGenre",
       [](FileResult& r) {
         r.id3v1_loaded = true;
         r.id3v1.Present = true;
         r.id3v1.Version = 2;
         r.id3v1.Title = "Caf\xE9";
         r.id3v1.Track = 5;
         r.id3v1.GenreIndex = 17;
       },
       {"ID3v1: version 1.1", "  Title: Caf\xC3\xA9", "  Artist:", "  Track: 5",
        "  Genre: 17 (Rock)"},
       {}},
      {"Id3v1GenreOutsideTheTable",
       [](FileResult& r) {
         r.id3v1_loaded = true;
         r.id3v1.Present = true;
         r.id3v1.GenreIndex = 200;
       },
       {"ID3v1: version 1.0", "  Genre: 200 (none)"},
       {}},
      {"Id3v2Fields",
       [](FileResult& r) {
         r.id3v2_loaded = true;
         r.id3v2.Present = true;
         r.id3v2.MajorVersion = 3;
         r.id3v2.TagSize = 2048;
         r.id3v2.Title = "T";
         r.id3v2.Track = 3;
         r.id3v2.TrackText = "3/12";
         r.id3v2.Url = "http://x";
       },
       {"ID3v2: version 2.3, 2048 bytes", "  Title: T", "  Track: 3", "  Track text: 3/12",
        "  URL: http://x"},
       {}},
      {"Id3v2UnknownVersion",
       [](FileResult& r) {
         r.id3v2_loaded = true;
         r.id3v2.Present = true;
         r.id3v2.MajorVersion = 5;
         r.id3v2.TagSize = 100;
       },
       {"ID3v2: version 2.5, unknown version (frames not read)"},
       {}},
      {"Id3v2LargerThanTheFile",
       [](FileResult& r) {
         r.id3v2_loaded = true;
         r.id3v2.Present = true;
         // TagSize is left alone here, unlike in Id3v2Fields, and that difference makes the report
         // call the tag larger than the file.
         r.id3v2.MajorVersion = 3;
       },
       {"ID3v2: version 2.3, larger than the file (frames not read)"},
       {}},
      {"Mpeg",
       [](FileResult& r) {
         r.mpeg_loaded = true;
         r.mpeg = Mpeg1Layer3(4000000);
         SetXing(r.mpeg, "LAME3.90");
       },
       {"MPEG information:", "  Bitrate: 92 kbps (VBR)", "  VBR information:",
        "    VBR ID: Xing"},
       {}},
      {"Id3v2UnicodeTexts",
       [](FileResult& r) {
         r.id3v1_loaded = r.id3v2_loaded = true;
         r.id3v1.Present = true;
         r.id3v1.Title = "Caf\xE9 \x80";
         r.id3v2.Present = true;
         r.id3v2.MajorVersion = 4;
         r.id3v2.TagSize = 100;
         r.id3v2.SetTitleUtf8("\xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5");
         r.id3v2.SetArtistUtf8("a\nb \xC3\xBF");
       },
       {"  Title: Caf\xC3\xA9 \xE2\x82\xAC", "  Title: \xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5",
        "  Artist: a\\x0ab \xC3\xBF"},
       {"  Title: ???"},
       TextForm::Unicode},
      {"Id3v2AnsiFieldsWithAnsi",
       [](FileResult& r) {
         r.id3v2_loaded = true;
         r.id3v2.Present = true;
         r.id3v2.MajorVersion = 4;
         r.id3v2.TagSize = 100;
         // The report is UTF-8 even with the Ansi form: the single-byte title holds three question
         // marks, a space and E9, and E9 is then printed as C3 A9.
         r.id3v2.SetTitleUtf8("\xD0\x9C\xD0\xB8\xD1\x80 \xC3\xA9");
       },
       {"  Title: ??? \xC3\xA9"},
       {}},
      {"MpegTextsWrittenLikeTagTexts",
       [](FileResult& r) {
         r.mpeg_loaded = true;
         r.mpeg = Mpeg1Layer3(4000000);
         // Eight bytes: LAME, a zero, E9, 01 and a last zero. The vendor text shows its trailing
         // zero as \x00, whereas the VBR ID loses trailing zeros in the JSON.
         SetXing(r.mpeg, std::string("LAME\0\xE9\x01\0", 8));
       },
       {"  Encoder: LAME", "    VBR vendor ID: LAME\\x00\xC3\xA9\\x01\\x00"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileResult r;
    r.path = "a.mp3";
    r.status.kind = PathKind::File;
    c.setup(r);
    std::string text = FormatReport(r, c.texts);
    // Ends the test here on a shorter text, where size() - 2 would wrap around and make substr
    // throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << "an empty line ends each file";
    // With a line feed in front, the first line can be searched for like the others: each whole
    // line then stands between two line feeds, and a match inside a longer line does not count.
    std::string framed = "\n" + text;
    for (const std::string& line : c.lines) {
      EXPECT_NE(framed.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
    }
    for (const std::string& line : c.absent) {
      EXPECT_EQ(framed.find("\n" + line), std::string::npos) << line << "\n" << text;
    }
  }
}

// With --exact the JSON ends the mpeg object with the exact length and frames
// (null when they could not be counted) and the report ends its MPEG lines
// with them; without it nothing of them appears.
TEST(FormatResult, ExactLengthOnlyWithTheOption) {
  FileResult r;
  r.path = "a.mp3";
  r.mpeg_loaded = true;
  r.mpeg = Mpeg1Layer3(480000);
  const std::string plain_json = FormatJson(r, TextForm::Unicode);
  // Taken before exact_run is set, as the baseline that the later reports must extend without
  // changing it.
  const std::string plain_report = FormatReport(r, TextForm::Unicode);
  EXPECT_EQ(plain_json.find("exact"), std::string::npos);
  EXPECT_EQ(plain_report.find("Exact"), std::string::npos);

  r.exact_run = true;
  r.exact.Counted = true;
  r.exact.Frames = 1150;
  // 1150 * 1152 / 44100 is 30.04 seconds: the report shows 30, the JSON keeps the decimals.
  r.exact.Seconds = 1150 * 1152 / 44100.0;
  JsonValue v = ParseLine(FormatJson(r, TextForm::Unicode));
  std::vector<std::string> keys;
  testing::KeyPaths(v["mpeg"], "", keys);
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[keys.size() - 3], "encoder");
  EXPECT_EQ(keys[keys.size() - 2], "exact_length");
  EXPECT_EQ(keys.back(), "exact_frames");
  EXPECT_EQ(v["mpeg"]["exact_length"].number, JsonNumber(r.exact.Seconds));
  EXPECT_EQ(v["mpeg"]["exact_frames"].number, "1150");
  const std::string tail = "  Exact length: 30 seconds\n  Exact frames: 1150\n\n";
  // The plain report ends in two line feeds. Dropping the last one puts the new lines before the
  // empty line that closes the file's block.
  EXPECT_EQ(FormatReport(r, TextForm::Unicode),
            plain_report.substr(0, plain_report.size() - 1) + tail);

  // Frames and Seconds keep their values, so Counted alone must decide: both JSON values turn to
  // null, and the report says unknown and leaves the frames line out. The brace at the end of the
  // searched text proves that the two keys close the mpeg object.
  r.exact.Counted = false;
  const std::string json = FormatJson(r, TextForm::Unicode);
  EXPECT_NE(json.find("\"exact_length\":null,\"exact_frames\":null}"), std::string::npos) << json;
  EXPECT_EQ(FormatReport(r, TextForm::Unicode),
            plain_report.substr(0, plain_report.size() - 1) + "  Exact length: unknown\n\n");
}

// Only the report is empty for a missing path. The length and JSON modes still write their line,
// with 0 seconds and with the three loaded flags false, so a program reading them gets a line for
// this path too.
TEST(FormatResult, LeavesTheReportOutForAPathThatIsNoFile) {
  FileResult r;
  r.path = "missing.mp3";
  r.status.kind = PathKind::Missing;
  EXPECT_EQ(FormatResult(r, OutputMode::Report, TextForm::Unicode), "");
  EXPECT_EQ(FormatResult(r, OutputMode::Length, TextForm::Unicode), "0\tmissing.mp3\n");
  JsonValue v = ParseLine(FormatResult(r, OutputMode::Json, TextForm::Unicode));
  EXPECT_FALSE(v["id3v1"]["loaded"].boolean);
  EXPECT_FALSE(v["id3v2"]["loaded"].boolean);
  EXPECT_FALSE(v["mpeg"]["loaded"].boolean);
}

}  // namespace
}  // namespace lirobox

namespace lirobox {
namespace {

// The first description holds a non-ASCII letter, quotes and a line feed, the second is empty, so
// conversion, escaping and the left-out description are all exercised. The order of the two
// pictures is checked by the tests.
FileResult WithPictures() {
  FileResult r;
  r.path = "a.mp3";
  r.id3v1_loaded = r.id3v2_loaded = true;
  r.id3v2.Present = true;
  r.id3v2.MajorVersion = 3;
  r.id3v2.TagSize = 5000;
  r.pictures = {ShownPicture{3, "image/jpeg", "Caf\xC3\xA9 \"x\"\n", 12345},
                ShownPicture{4, "image/png", "", 7}};
  return r;
}

TEST(FormatJson, PicturesInFileOrderInTheId3v2Object) {
  const FileResult r = WithPictures();
  for (TextForm texts : {TextForm::Unicode, TextForm::Ansi}) {
    SCOPED_TRACE(texts == TextForm::Ansi ? "ansi" : "unicode");
    const std::string line = FormatJson(r, texts);
    JsonValue v = ParseLine(line);
    const JsonValue& pictures = v["id3v2"]["pictures"];
    ASSERT_EQ(pictures.kind, JsonValue::Kind::Array);
    ASSERT_EQ(pictures.items.size(), 2u);
    const JsonValue& front = pictures.items[0];
    std::vector<std::string> keys;
    testing::KeyPaths(front, "", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "mime", "description", "bytes"}));
    EXPECT_EQ(front["type"].number, "3");
    EXPECT_EQ(front["mime"].Utf8(), "image/jpeg");
    EXPECT_EQ(front["bytes"].number, "12345");
    if (texts == TextForm::Ansi) {
      // C3 A9 has become the single byte E9 in this form.
      EXPECT_EQ(front["description"].Bytes(), "Caf\xE9 \"x\"\n");
    } else {
      EXPECT_EQ(front["description"].Utf8(), "Caf\xC3\xA9 \"x\"\n");
      // Parsing back hides how a text was written, so the line itself is searched: the letter must
      // be raw, the quotes and the line feed escaped.
      EXPECT_NE(line.find("\"description\":\"Caf\xC3\xA9 \\\"x\\\"\\u000a\""), std::string::npos)
          << line;
    }
    EXPECT_EQ(pictures.items[1]["type"].number, "4");
    EXPECT_EQ(pictures.items[1]["mime"].Utf8(), "image/png");
    EXPECT_EQ(pictures.items[1]["description"].Utf8(), "");
    EXPECT_EQ(pictures.items[1]["bytes"].number, "7");
  }
}

TEST(FormatJson, NoPicturesIsAnEmptyArray) {
  FileResult r;
  r.path = "a.mp3";
  for (TextForm texts : {TextForm::Unicode, TextForm::Ansi}) {
    const std::string line = FormatJson(r, texts);
    // The neighbours belong to the searched text: pictures must follow url and be the last key of
    // id3v2, and it must be an array, not null.
    EXPECT_NE(line.find(",\"url\":\"\",\"pictures\":[]},\"mpeg\":"), std::string::npos) << line;
  }
}

// The expected block runs from the URL label to the MPEG heading, so an extra line between them
// fails the test. Quotes inside the description stay as they are and the line feed is shown as
// \x0a, while an empty description drops the quoted part with its comma. Both text forms give the
// same block because the accented letter exists in the code page.
TEST(FormatReport, OnePictureLineEachAfterTheId3v2Texts) {
  const FileResult r = WithPictures();
  const std::string expected = std::string("  URL:\n  Picture: Front cover") +
                               ", image/jpeg, 12345 bytes, \"Caf\xC3\xA9 \"x\"\\x0a\"\n"
                               "  Picture: Back cover, image/png, 7 bytes\n"
                               "MPEG information";
  for (TextForm texts : {TextForm::Unicode, TextForm::Ansi}) {
    const std::string out = FormatReport(r, texts);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
  }
  FileResult none = WithPictures();
  none.pictures.clear();
  EXPECT_EQ(FormatReport(none, TextForm::Unicode).find("Picture"), std::string::npos);
}

}  // namespace
}  // namespace lirobox
