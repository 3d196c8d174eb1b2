#pragma once
// What the column tests share: one get's answer in a buffer big enough for
// any value, read back as the file manager reads it, and a title saved into
// a file's ID3v2 tag.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "metadata/id3v2.h"

namespace lirobox::testing {

struct ColumnAnswer {
  int type;
  unsigned char buffer[512];

  std::string Text() const { return reinterpret_cast<const char*>(buffer); }
  int32_t Number() const {
    int32_t n;
    std::memcpy(&n, buffer, sizeof n);
    return n;
  }
  // An ft_time value in seconds.
  int Seconds() const {
    uint16_t hms[3];
    std::memcpy(hms, buffer, sizeof hms);
    return hms[0] * 3600 + hms[1] * 60 + hms[2];
  }
};

inline void SetTitle(const std::string& path, const std::string& title) {
  TID3v2 tag;
  tag.SetTitleUtf8(title);
  ASSERT_TRUE(tag.Save(path));
}

}  // namespace lirobox::testing
