// Pictures decoded with the Windows Imaging Component and scaled into a
// bitmap: a JPEG and a PNG decode to their pixels; a cut-short JPEG, random
// bytes and a PNG whose data is spoilt are refused; the scaled bitmap averages
// and lays transparency over the background.
#include "base/picture_win.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/support/test_images.h"

namespace lirobox {
namespace {

using testing::MakePng;
using testing::PlainPng;
using testing::SmallJpeg;

uint32_t At(const DecodedPicture& p, int x, int y) {
  return p.Pixels.at(static_cast<size_t>(y) * static_cast<size_t>(p.Width) + static_cast<size_t>(x));
}
int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// JPEG is lossy: a colour counts when each channel is within 40 of it.
void ExpectNear(uint32_t pixel, uint32_t rgb) {
  for (int shift : {16, 8, 0}) {
    EXPECT_NEAR(Channel(pixel, shift), Channel(rgb, shift), 40)
        << std::hex << "pixel " << pixel << " expected about " << rgb;
  }
}

TEST(DecodePicture, Jpeg) {
  const std::optional<DecodedPicture> p = DecodePicture(SmallJpeg());
  ASSERT_TRUE(p.has_value()) << "the Windows Imaging Component decodes no JPEG here";
  EXPECT_EQ(p->Width, testing::kSmallJpegWidth);
  EXPECT_EQ(p->Height, testing::kSmallJpegHeight);
  ASSERT_EQ(p->Pixels.size(), 32u * 8u);
  ExpectNear(At(*p, 3, 4), 0xFF0000);
  ExpectNear(At(*p, 28, 4), 0x0000FF);
  EXPECT_EQ(At(*p, 3, 4) >> 24, 0xFFu);
}

TEST(DecodePicture, PngWithAlpha) {
  // Left half opaque green, right half half-transparent red; row 0 white.
  const std::string png = MakePng(20, 10, [](int x, int y) -> uint32_t {
    if (y == 0) return 0xFFFFFFFF;
    return x < 10 ? 0xFF00FF00 : 0x80FF0000;
  });
  const std::optional<DecodedPicture> p = DecodePicture(png);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->Width, 20);
  EXPECT_EQ(p->Height, 10);
  EXPECT_EQ(At(*p, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(At(*p, 5, 5), 0xFF00FF00u);
  EXPECT_EQ(At(*p, 15, 5), 0x80FF0000u);  // not premultiplied
}

TEST(DecodePicture, RefusesWhatIsNoWholeJpegOrPng) {
  const std::string jpeg = SmallJpeg();
  EXPECT_FALSE(DecodePicture(jpeg.substr(0, jpeg.size() / 2)).has_value()) << "cut short";
  EXPECT_FALSE(DecodePicture(jpeg.substr(0, jpeg.size() - 2)).has_value()) << "no end marker";
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  noise[0] = 'x';
  EXPECT_FALSE(DecodePicture(noise).has_value()) << "random bytes";
  // Random bytes behind a JPEG's first bytes and end marker: the decoder
  // itself refuses them.
  std::string fake_jpeg = std::string("\xFF\xD8\xFF", 3) + noise + "\xFF\xD9";
  EXPECT_FALSE(DecodePicture(fake_jpeg).has_value()) << "random bytes dressed as a JPEG";
  EXPECT_FALSE(DecodePicture("").has_value());
  EXPECT_FALSE(DecodePicture("GIF89a").has_value());
  const std::string png = PlainPng(4, 4, 0xFF123456);
  EXPECT_FALSE(DecodePicture(png.substr(0, png.size() - 12)).has_value()) << "no IEND";
}

TEST(DecodePicture, LeavesComAsItFoundIt) {
  // A thread in COM's multithreaded apartment stays in it.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  EXPECT_TRUE(DecodePicture(PlainPng(3, 3, 0xFF000000)).has_value());
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  // A thread outside COM is outside again after the call.
  EXPECT_TRUE(DecodePicture(PlainPng(3, 3, 0xFF000000)).has_value());
  const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EXPECT_EQ(again, S_OK);
  if (SUCCEEDED(again)) CoUninitialize();
}

TEST(FitInto, KeepsProportions) {
  auto fit = [](int w, int h, int bw, int bh, bool enlarge) {
    SIZE s = FitInto(w, h, bw, bh, enlarge);
    return std::to_string(s.cx) + "x" + std::to_string(s.cy);
  };
  EXPECT_EQ(fit(600, 600, 150, 120, false), "120x120");
  EXPECT_EQ(fit(800, 400, 150, 150, false), "150x75");
  EXPECT_EQ(fit(400, 800, 150, 150, false), "75x150");
  EXPECT_EQ(fit(50, 40, 150, 150, false), "50x40");
  EXPECT_EQ(fit(50, 40, 150, 150, true), "150x120");
  EXPECT_EQ(fit(10000, 1, 100, 100, false), "100x1");
  EXPECT_EQ(fit(1, 10000, 100, 100, false), "1x100");
  EXPECT_EQ(fit(0, 0, 100, 100, false), "1x1");
}

std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int* width, int* height) {
  DIBSECTION dib = {};
  EXPECT_EQ(GetObjectW(bitmap, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
  *width = dib.dsBm.bmWidth;
  *height = dib.dsBm.bmHeight;
  EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
  const auto* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
  return std::vector<uint32_t>(bits, bits + static_cast<size_t>(*width) * static_cast<size_t>(*height));
}

TEST(ScaledBitmap, AveragesAndLaysAlphaOnTheBackground) {
  // 4 x 2 pixels: columns 0-1 black and white in turn, columns 2-3 fully
  // transparent, to 2 x 1.
  DecodedPicture p;
  p.Width = 4;
  p.Height = 2;
  p.Pixels = {0xFF000000, 0xFFFFFFFF, 0x00FF0000, 0x00FF0000,
              0xFFFFFFFF, 0xFF000000, 0x00FF0000, 0x00FF0000};
  HBITMAP bitmap = ScaledBitmap(p, 2, 2, false, RGB(0x10, 0x20, 0x30));
  ASSERT_NE(bitmap, nullptr);
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = BitmapPixels(bitmap, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x808080u) << std::hex << pixels[0];  // grey: 2 black, 2 white
  EXPECT_EQ(pixels[1] & 0xFFFFFF, 0x102030u) << std::hex << pixels[1];  // the background
  DeleteObject(bitmap);

  // Half-transparent red on white: pink.
  DecodedPicture red;
  red.Width = 1;
  red.Height = 1;
  red.Pixels = {0x80FF0000};
  bitmap = ScaledBitmap(red, 10, 10, false, RGB(255, 255, 255));
  ASSERT_NE(bitmap, nullptr);
  const std::vector<uint32_t> pink = BitmapPixels(bitmap, &w, &h);
  EXPECT_EQ(w, 1);
  ASSERT_EQ(pink.size(), 1u);
  EXPECT_EQ(pink[0] & 0xFFFFFF, 0xFF7F7Fu) << std::hex << pink[0];
  DeleteObject(bitmap);
}

TEST(ScaledBitmap, TopRowFirst) {
  DecodedPicture p;
  p.Width = 1;
  p.Height = 2;
  p.Pixels = {0xFFFF0000, 0xFF0000FF};
  HBITMAP bitmap = ScaledBitmap(p, 5, 5, false, RGB(0, 0, 0));
  ASSERT_NE(bitmap, nullptr);
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = BitmapPixels(bitmap, &w, &h);
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u) << "the first row in memory is the top one";
  EXPECT_EQ(pixels[1] & 0xFFFFFF, 0x0000FFu);
  DeleteObject(bitmap);
}

TEST(ScaledBitmap, DecodedJpegToABox) {
  const std::optional<DecodedPicture> p = DecodePicture(SmallJpeg());
  ASSERT_TRUE(p.has_value());
  HBITMAP bitmap = ScaledBitmap(*p, 8, 8, false, RGB(0, 0, 0));
  ASSERT_NE(bitmap, nullptr);
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = BitmapPixels(bitmap, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 2);
  ASSERT_EQ(pixels.size(), 16u);
  ExpectNear(pixels[0], 0xFF0000);
  ExpectNear(pixels[7], 0x0000FF);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace lirobox
