#pragma once
// The ID3v2 text encodings as fixtures write them: the encoding byte and, for
// UTF-16, the byte-order mark (or none).
#include <string_view>

#include "tests/support/bytes.h"

namespace lirobox::testing {

enum class Mark { None, LittleEndian, BigEndian };

struct TextEncoding {
  const char* name;
  unsigned byte;
  Mark mark;
};

// Every encoding byte; UTF-16 with either mark and without; encoding 2 with
// the mark FE FF too (allowed, and skipped).
inline constexpr TextEncoding kTextEncodings[] = {
    {"Latin1", 0, Mark::None},           {"Utf16LeMark", 1, Mark::LittleEndian},
    {"Utf16BeMark", 1, Mark::BigEndian}, {"Utf16NoMark", 1, Mark::None},
    {"Utf16Be", 2, Mark::None},          {"Utf16BeWithMark", 2, Mark::BigEndian},
    {"Utf8", 3, Mark::None},
};

// UTF-16 text of encoding 1 or 2, with the encoding's mark: encoding 1
// without a mark is little-endian, encoding 2 big-endian.
inline Bytes EncodeUtf16(std::u16string_view text, const TextEncoding& e) {
  Bytes b;
  if (e.mark == Mark::LittleEndian || (e.byte == 1 && e.mark == Mark::None)) {
    b.utf16le(text, e.mark != Mark::None);
  } else {
    b.utf16be(text, e.mark != Mark::None);
  }
  return b;
}

}  // namespace lirobox::testing
