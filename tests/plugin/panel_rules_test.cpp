// The panel's small rules: its root name and its progress percentage.
#include "plugin/panel_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace lirobox {
namespace {

TEST(PanelRules, ProgressPercent) {
  struct Case {
    const char* name;
    int32_t listed;
    int32_t length;
    int32_t percent;
  } const cases[] = {
      // Eight entries: 37.5 and 62.5 go to the even neighbours.
      {"TwoOfEight", 2, 8, 25},   {"ThreeOfEight", 3, 8, 38}, {"FourOfEight", 4, 8, 50},
      {"FiveOfEight", 5, 8, 62},  {"SixOfEight", 6, 8, 75},   {"SevenOfEight", 7, 8, 88},
      {"EightOfEight", 8, 8, 100}, {"TwoOfFour", 2, 4, 50},    {"ThreeOfFour", 3, 4, 75},
      {"OneOfThree", 1, 3, 33},   {"TwoOfThree", 2, 3, 67},
      // The player gave no length: 0, not a division by zero.
      {"LengthZero", 2, 0, 0},    {"LengthMinusOne", 2, -1, 0},
      // More entries than the player reported: at most 100.
      {"MoreThanLength", 9, 8, 100}, {"FarMore", INT32_MAX, 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProgressPercent(c.listed, c.length), c.percent);
  }
}

TEST(PanelRules, CopyRootName) {
  struct Case {
    const char* name;
    int maxlen;
    std::string expected;
  } const cases[] = {
      {"Roomy", 260, "Lirobox"}, {"Exact", 8, "Lirobox"}, {"OneShort", 7, "Lirob" "o"},
      {"Three", 3, "Li"},        {"One", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    CopyRootName(buffer, c.maxlen);
    EXPECT_EQ(std::string(buffer), c.expected);
    // Nothing is written past maxlen.
    for (int i = c.maxlen; i < static_cast<int>(sizeof buffer) && i < 16; ++i) {
      EXPECT_EQ(buffer[i], '#') << i;
    }
  }
  char untouched = '#';
  CopyRootName(&untouched, 0);
  EXPECT_EQ(untouched, '#');
  CopyRootName(nullptr, 10);  // no buffer: nothing happens
}

}  // namespace
}  // namespace lirobox
