// Texts into the file manager's buffers: cut to fit with their terminator,
// never between the halves of a surrogate pair, or whole or not at all.
#include "columns/host_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lirobox {
namespace {

TEST(HostBuffer, CopyCutSingleBytes) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(CopyCut("Lirobox", buf, 8), 7u);
  EXPECT_STREQ(buf, "Lirobox");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(CopyCut("Lirobox", buf, 5), 4u);
  EXPECT_STREQ(buf, "Liro");
  EXPECT_EQ(buf[5], 'x');  // nothing past the room
  EXPECT_EQ(CopyCut("Lirobox", buf, 1), 0u);
  EXPECT_STREQ(buf, "");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(CopyCut("Lirobox", buf, 0), 0u);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(CopyCut("Lirobox", nullptr, 8), 0u);
  // A text may hold zero bytes; they are copied as they are.
  EXPECT_EQ(CopyCut(std::string_view("a\0b", 3), buf, 8), 3u);
  EXPECT_EQ(buf[2], 'b');
  EXPECT_EQ(buf[3], '\0');
}

TEST(HostBuffer, CopyCutUtf16KeepsSurrogatePairs) {
  const std::u16string text = u"ab\U0001F3B5c";  // a, b, a pair, c: 5 units
  char16_t buf[8];
  EXPECT_EQ(CopyCut(text, buf, 8), 5u);
  EXPECT_EQ(std::u16string(buf), text);
  EXPECT_EQ(CopyCut(text, buf, 5), 4u);  // the pair fits whole
  EXPECT_EQ(std::u16string(buf), u"ab\U0001F3B5");
  EXPECT_EQ(CopyCut(text, buf, 4), 2u);  // half a pair would fit: both halves go
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(CopyCut(text, buf, 1), 0u);
  EXPECT_EQ(buf[0], u'\0');
}

TEST(HostBuffer, CopyWholeOrNothing) {
  char narrow[8];
  EXPECT_TRUE(CopyWhole("1234567", narrow, 8));
  EXPECT_STREQ(narrow, "1234567");
  EXPECT_FALSE(CopyWhole("12345678", narrow, 8));
  EXPECT_STREQ(narrow, "");
  EXPECT_FALSE(CopyWhole("x", narrow, 0));
  EXPECT_FALSE(CopyWhole("x", static_cast<char*>(nullptr), 8));
  char16_t wide[4];
  EXPECT_TRUE(CopyWhole(u"abc", wide, 4));
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_FALSE(CopyWhole(u"abcd", wide, 4));
  EXPECT_EQ(wide[0], u'\0');
}

}  // namespace
}  // namespace lirobox
