#include "base/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lirobox {
namespace {

// Expected values of code page 1252: the native table and Wine with
// LANG=en_US.UTF-8 must agree on every one.
struct UnitCase {
  const char* name;
  char16_t unit;
  std::string ansi;
};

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
    if (c.ansi.find('?') == std::string::npos) {
      EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    }
    // A text fits the code page when no character became '?'.
    EXPECT_EQ(FitsCodePage(c.utf8), c.ansi.find('?') == std::string::npos);
  }
  // A question mark of its own is a character the code page holds.
  EXPECT_TRUE(FitsCodePage("a?b"));
}

TEST(CodePage, IsWellFormedUtf8TakesOnlyWholeSequences) {
  const struct {
    const char* name;
    std::string text;
    bool well_formed;
  } cases[] = {
      {"Empty", "", true},
      {"Ascii", std::string("a\0b", 3), true},
      {"TwoToFourBytes", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5", true},
      {"Latin1Byte", "Caf\xE9", false},
      {"StrayContinuation", "\x80", false},
      {"CutAtTheEnd", "a\xE6\x97", false},
      {"Overlong", "\xC0\xAF", false},
      {"Surrogate", "\xED\xA0\x80", false},
      {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWellFormedUtf8(c.text), c.well_formed);
  }
}

TEST(CodePage, SelectCodePageTakesOnlyWhatTheSystemHas) {
  const int system = CodePageNumber();
#ifdef _WIN32
  EXPECT_EQ(system, static_cast<int>(GetACP()));
  for (int number : {-1, 1, 2, 3, 37, 65001, 99999}) {
#else
  EXPECT_EQ(system, 1252);
  for (int number : {-1, 1250, 1253, 65001}) {
#endif
    SCOPED_TRACE(number);
    EXPECT_FALSE(SelectCodePage(number));
    EXPECT_EQ(CodePageNumber(), system) << "unchanged";
  }
  ASSERT_TRUE(SelectCodePage(1251));
  EXPECT_EQ(CodePageNumber(), 1251);
  EXPECT_EQ(AnsiToUtf8("\xC0"), "\xD0\x90");
  ASSERT_TRUE(SelectCodePage(0));
  EXPECT_EQ(CodePageNumber(), system);
}

// Windows-1251, bytes 0x80 to 0xFF. The one byte that 1251 leaves undefined,
// 0x98, maps to the C1 control of the same value, as Windows and Wine do.
const std::u16string kHigh1251 =
    u"\u0402\u0403\u201a\u0453\u201e\u2026\u2020\u2021"  // 80-87
    u"\u20ac\u2030\u0409\u2039\u040a\u040c\u040b\u040f"  // 88-8F
    u"\u0452\u2018\u2019\u201c\u201d\u2022\u2013\u2014"  // 90-97
    u"\x0098\u2122\u0459\u203a\u045a\u045c\u045b\u045f"  // 98-9F
    u"\u00a0\u040e\u045e\u0408\u00a4\u0490\u00a6\u00a7"  // A0-A7
    u"\u0401\u00a9\u0404\u00ab\u00ac\u00ad\u00ae\u0407"  // A8-AF
    u"\u00b0\u00b1\u0406\u0456\u0491\u00b5\u00b6\u00b7"  // B0-B7
    u"\u0451\u2116\u0454\u00bb\u0458\u0405\u0455\u0457"  // B8-BF
    u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417"  // C0-C7
    u"\u0418\u0419\u041a\u041b\u041c\u041d\u041e\u041f"  // C8-CF
    u"\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427"  // D0-D7
    u"\u0428\u0429\u042a\u042b\u042c\u042d\u042e\u042f"  // D8-DF
    u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437"  // E0-E7
    u"\u0438\u0439\u043a\u043b\u043c\u043d\u043e\u043f"  // E8-EF
    u"\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447"  // F0-F7
    u"\u0448\u0449\u044a\u044b\u044c\u044d\u044e\u044f";  // F8-FF

// Natively the table chosen with SelectCodePage; under Wine the system's
// conversion, chosen the same way or, in the run for code page 1251
// (LIROBOX_EXPECT_ACP=1251, LANG=ru_RU.UTF-8), as the ANSI code page itself.
TEST(CodePage1251, EveryHighByteAsWindowsHasIt) {
  const char* expect = std::getenv("LIROBOX_EXPECT_ACP");
  const bool system_page = expect != nullptr && std::string(expect) == "1251";
  if (!system_page) {
    ASSERT_TRUE(SelectCodePage(1251));
  }
  ASSERT_EQ(CodePageNumber(), 1251) << "the ANSI code page";
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  const std::u16string wide = AnsiToWide(high);
  ASSERT_EQ(wide.size(), kHigh1251.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    EXPECT_EQ(static_cast<int>(wide[i]), static_cast<int>(kHigh1251[i]))
        << "byte 0x" << std::hex << 0x80 + i;
  }
  // Back unit by unit, and through UTF-8.
  EXPECT_EQ(WideToAnsi(kHigh1251), high);
  EXPECT_EQ(AnsiToUtf8(high), WideToUtf8(kHigh1251));
  EXPECT_EQ(Utf8ToAnsi(WideToUtf8(kHigh1251)), high);
  // No best fit: what 1251 lacks is '?'.
  EXPECT_EQ(WideToAnsi(u"\u00e9\u00c4\u0100\u20ac"), "???\x88");
  if (!system_page) {
    EXPECT_TRUE(SelectCodePage(0));
  }
}

}  // namespace
}  // namespace lirobox
