/*
 * Reads the text from the front: spaces if allowed, sign, prefix, then digits, gathered in 64 bits
 * under a limit that the base and sign decide.
 */
#include "base/whole_number.h"

namespace lirobox {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseWholeNumber(std::string_view text, WholeNumberRules rules) {
  if (rules.LeadingSpaces) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('$') ||
             (rules.BareXPrefix && (text.starts_with('x') || text.starts_with('X')))) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Hexadecimal: any 32-bit pattern. Decimal: the signed range, whose negative
  // side reaches one further.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t value = 0;
  for (char c : text) {
    const int digit = DigitValue(c);
    // DigitValue knows a to f whatever the base, so the second test is what turns them away in
    // decimal text.
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(digit);
    // Tested after each digit, value stays within 32 bits, so the next multiplication cannot
    // overflow however long the text is.
    if (value > limit) return std::nullopt;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  // Unsigned negation wraps without undefined behaviour: "-2147483648" arrives as 0x80000000,
  // which negates to itself, the lowest int32_t.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

}  // namespace lirobox
