#pragma once
// Pictures on screen: a JPEG or PNG decoded with the Windows Imaging
// Component (part of Windows, nothing shipped beside the binaries), and
// scaled into a bitmap that fits a box.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lirobox {

// A decoded picture: Width x Height pixels, top row first, each 0xAARRGGBB
// (the bytes B, G, R, A in memory), alpha not premultiplied.
struct DecodedPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

// The picture in `bytes`, decoded; nothing when the bytes are no JPEG or
// PNG (by their first bytes, not by any name), are cut short (see
// ImageLooksWhole), or the decoder refuses them. Initialises COM on the
// calling thread for the call when it is not yet.
std::optional<DecodedPicture> DecodePicture(std::string_view bytes);

// The size that `width` x `height` takes when scaled to fit `box_width` x
// `box_height` keeping its proportions (each side at least 1). Pictures
// smaller than the box are scaled up only when `enlarge`.
SIZE FitInto(int width, int height, int box_width, int box_height, bool enlarge);

// A top-down 32-bit DIB section of the picture scaled to FitInto(box,
// enlarge) by averaging the pixels each target pixel covers, transparent
// parts laid on `background` (COLORREF). Nothing when the bitmap cannot be
// made. The caller owns the bitmap (DeleteObject).
HBITMAP ScaledBitmap(const DecodedPicture& picture, int box_width, int box_height, bool enlarge,
                     COLORREF background);

}  // namespace lirobox
