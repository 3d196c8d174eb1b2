#pragma once
// Bytes the tag writers' tests put around a tag: audio that must come
// through a save unchanged, and an ID3v1 block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/bytes.h"

namespace lirobox::testing {

// `size` bytes that begin like an MPEG frame; no two nearby runs alike.
inline std::string Audio(size_t size) {
  Bytes b;
  b.u8({0xFF, 0xFB, 0x90, 0x64});
  for (size_t i = 4; i < size; ++i) b.u8(static_cast<unsigned>(i * 131 + i / 251));
  return b.str();
}

inline std::string V1Block() {
  return Bytes().ascii("TAG").field("old title", 30).zeros(94).u8(12).str();
}

// An ID3v2.3 tag of `total` bytes (header included): a title, a picture and
// lyrics, then padding.
inline std::string V23Tag(size_t total, const std::string& title = "Old") {
  const Bytes frames =
      Bytes()
          .frame("TIT2", Bytes::Latin1Text(title))
          .frame("APIC", Bytes().u8(0).ascii("image/png").u8({0, 3, 0}).fill(300, 0xA5))
          .frame("USLT", Bytes().u8(0).ascii("eng").u8(0).ascii("words"));
  if (frames.size() + 10 > total) std::abort();
  return Bytes()
      .id3v2Header(3, 0, 0, static_cast<uint32_t>(total - 10))
      .append(frames)
      .padTo(total)
      .str();
}

}  // namespace lirobox::testing
