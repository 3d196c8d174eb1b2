/*
 * Checks the conversions between code page 1252, UTF-16 and UTF-8 on fixed values. Single units
 * are turned into bytes first, then every byte but zero goes to wide text and back, and last whole
 * UTF-8 strings are converted. A character without a byte in the page must come out as one '?'.
 */
#include "metadata/codepage.h"

#include <gtest/gtest.h>

namespace lirobox {
namespace {

// Expected values of code page 1252: the native table and Wine with
// LANG=en_US.UTF-8 must agree on every one.
struct UnitCase {
  const char* name;
  char16_t unit;
  std::string ansi;
};

// The five bytes that 1252 leaves undefined pair with the control of the same value, so 0x0081
// gives "\x81". 0x0080 gives "?" because byte 80 belongs to the euro sign, 0x20AC.
TEST(CodePage, WideUnitToAnsiFollows1252WithoutBestFit) {
  const UnitCase cases[] = {
      {"Ascii", u'A', "A"},
      {"Latin1", 0x00E9, "\xE9"},
      {"NoBreakSpace", 0x00A0, "\xA0"},
      {"Euro", 0x20AC, "\x80"},
      {"LeftDoubleQuote", 0x201C, "\x93"},
      {"YDiaeresis", 0x0178, "\x9F"},
      {"UndefinedByte81", 0x0081, "\x81"},
      {"UndefinedByte8D", 0x008D, "\x8D"},
      {"UndefinedByte8F", 0x008F, "\x8F"},
      {"UndefinedByte90", 0x0090, "\x90"},
      {"UndefinedByte9D", 0x009D, "\x9D"},
      {"C1Control80HasNoByte", 0x0080, "?"},
      {"CyrillicA", 0x0410, "?"},
      {"LatinAMacronNotBestFit", 0x0100, "?"},
      {"LoneSurrogate", 0xD800, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideUnitToAnsi(c.unit), c.ansi);
  }
}

TEST(CodePage, AnsiToWideRoundTripsEveryDefinedByte) {
  std::string all;
  // Byte 0 is left out, so byte b lands at index b - 1.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string wide = AnsiToWide(all);
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(wide[0x80 - 1], 0x20AC);
  EXPECT_EQ(WideToAnsi(wide), all);
}

// One '?' per character the code page lacks, however many units or bytes
// the character takes.
TEST(CodePage, Utf8ToAnsiGivesOneByteOrOneQuestionMarkPerCharacter) {
  const struct {
    const char* name;
    std::string utf8;
    std::string ansi;
  } cases[] = {
      {"Ascii", "Song 1", "Song 1"},
      {"Latin1", "Caf\xC3\xA9 \xC3\xBF", "Caf\xE9 \xFF"},
      {"Euro", "\xE2\x82\xAC", "\x80"},
      {"Cyrillic", "\xD0\x9C\xD0\xB8\xD1\x80", "???"},
      {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", "??"},
      {"OutsideTheBasicPlane", "a\xF0\x9F\x8E\xB5" "b", "a?b"},
      {"BrokenSequence", "a\xE6\x97" "b", "a?b"},
      {"Empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    // The way back is checked only without a '?', which no longer tells the character it replaced.
    if (c.ansi.find('?') == std::string::npos) EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
  }
}

}  // namespace
}  // namespace lirobox
