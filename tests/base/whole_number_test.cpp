// Whole numbers in text, side by side for every reader: the integer keys of
// lirobox.ini, the number of an ID3v2 "TRCK" text and the editor's track
// fields. One row per text; a column is what that reader makes of it.
#include "base/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace lirobox {
namespace {

constexpr std::optional<int32_t> kNone = std::nullopt;

struct Row {
  std::string text;
  std::optional<int32_t> ini;    // kIniNumber
  std::optional<int32_t> track;  // kTrackTextNumber
  std::optional<int32_t> field;  // kTrackFieldNumber
};

TEST(WholeNumber, EachReaderSideBySide) {
  const Row rows[] = {
      // Decimal.
      {"0", 0, 0, 0},
      {"1", 1, 1, 1},
      {"2", 2, 2, 2},
      {"258", 258, 258, 258},
      {"300", 300, 300, 300},
      {"00012", 12, 12, 12},
      {"-1", -1, -1, -1},
      {"+5", 5, 5, 5},
      {"+7", 7, 7, 7},
      {"2147483647", INT32_MAX, INT32_MAX, INT32_MAX},
      {"-2147483648", INT32_MIN, INT32_MIN, INT32_MIN},
      // Hexadecimal after "0x", "0X" or "$", digits in either case.
      {"0x2", 2, 2, 2},
      {"0X1f", 31, 31, 31},
      {"0XfF", 255, 255, 255},
      {"0x10", 16, 16, 16},
      {"0X10", 16, 16, 16},
      {"$FF", 255, 255, 255},
      {"$ff", 255, 255, 255},
      {"$1F", 31, 31, 31},
      {"$1f", 31, 31, 31},
      {"-$10", -16, -16, -16},
      {"$7FFFFFFF", INT32_MAX, INT32_MAX, INT32_MAX},
      // A 32-bit pattern: the top bit makes it negative, a sign negates the
      // pattern.
      {"$FFFFFFFF", -1, -1, -1},
      {"$80000000", INT32_MIN, INT32_MIN, INT32_MIN},
      {"-$80000000", INT32_MIN, INT32_MIN, INT32_MIN},
      {"-$FFFFFFFF", 1, 1, 1},
      // "x" alone starts hexadecimal digits in the editor only.
      {"x1f", kNone, kNone, 31},
      {"X10", kNone, kNone, 16},
      {"-x10", kNone, kNone, -16},
      {"x", kNone, kNone, kNone},
      {"2x", kNone, kNone, kNone},
      // Leading spaces: passed over by the track readers only; a tab is no
      // space, and nothing may follow the digits.
      {" 1", kNone, 1, 1},
      {"   42", kNone, 42, 42},
      {" -0x10", kNone, -16, -16},
      {" 7\t", kNone, kNone, kNone},
      {"\t1", kNone, kNone, kNone},
      {"12 ", kNone, kNone, kNone},
      {" ", kNone, kNone, kNone},
      {"1 2", kNone, kNone, kNone},
      {"- 1", kNone, kNone, kNone},
      // Beyond 32 bits.
      {"2147483648", kNone, kNone, kNone},
      {"-2147483649", kNone, kNone, kNone},
      {"0x100000000", kNone, kNone, kNone},
      {"$100000000", kNone, kNone, kNone},
      {"99999999999999999999", kNone, kNone, kNone},
      // No number at all.
      {"", kNone, kNone, kNone},
      {"a", kNone, kNone, kNone},
      {"abc", kNone, kNone, kNone},
      {"yes", kNone, kNone, kNone},
      {"1a", kNone, kNone, kNone},
      {"1f", kNone, kNone, kNone},
      {"1.5", kNone, kNone, kNone},
      {"3/12", kNone, kNone, kNone},
      {"0x", kNone, kNone, kNone},
      {"$", kNone, kNone, kNone},
      {"-", kNone, kNone, kNone},
      {"+", kNone, kNone, kNone},
      {"--1", kNone, kNone, kNone},
      {"$-1", kNone, kNone, kNone},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("text '" + r.text + "'");
    EXPECT_EQ(ParseWholeNumber(r.text, kIniNumber), r.ini) << "lirobox.ini";
    EXPECT_EQ(ParseWholeNumber(r.text, kTrackTextNumber), r.track) << "ID3v2 track text";
    EXPECT_EQ(ParseWholeNumber(r.text, kTrackFieldNumber), r.field) << "editor track field";
  }
}

}  // namespace
}  // namespace lirobox
