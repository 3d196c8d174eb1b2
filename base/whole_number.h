#pragma once
// Whole 32-bit numbers written as text, decimal or hexadecimal. Every reader
// of such a number (the "TRCK" text of an ID3v2 tag, the editor's track
// fields, the integer keys of lirobox.ini) goes through ParseWholeNumber;
// what differs between them is spelled out in WholeNumberRules.
//
// Common to all: an optional sign ("+" or "-"), then decimal digits, or
// hexadecimal digits (either case) after "$", "0x" or "0X". Decimal text must
// fit the signed 32-bit range. Hexadecimal text is a 32-bit pattern, up to
// FFFFFFFF, so $FFFFFFFF is -1; a sign in front negates that pattern modulo
// 2^32 (-$80000000 is -2147483648). Nothing may follow the digits, not even a
// blank.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lirobox {

struct WholeNumberRules {
  // Spaces (only the byte 0x20) before the sign are passed over.
  bool LeadingSpaces = false;
  // "x" or "X" alone also starts hexadecimal digits, as "$" and "0x" do.
  bool BareXPrefix = false;
};

// The integer keys of lirobox.ini, as the plugin reads them: the text exactly.
inline constexpr WholeNumberRules kIniNumber{};
// The number in front of the "/" of an ID3v2 "TRCK" text.
inline constexpr WholeNumberRules kTrackTextNumber{.LeadingSpaces = true};
// The editor's "Track #" fields.
inline constexpr WholeNumberRules kTrackFieldNumber{.LeadingSpaces = true, .BareXPrefix = true};

// The number the text holds under the rules; nullopt when it holds none
// (empty text, a prefix or sign without digits, any other character, a value
// beyond 32 bits).
std::optional<int32_t> ParseWholeNumber(std::string_view text, WholeNumberRules rules);

}  // namespace lirobox
