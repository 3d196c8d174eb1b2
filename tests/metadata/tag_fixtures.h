#pragma once
// Bytes the tag writers' tests put around a tag: audio that must come
// through a save unchanged, and an ID3v1 block.
#include <cstddef>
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

}  // namespace lirobox::testing
