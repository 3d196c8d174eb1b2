/*
 * Tells JPEG from PNG by the opening bytes and looks for the format's ending, without decoding
 * anything in between.
 */
#include "base/image_kind.h"

namespace lirobox {
namespace {

constexpr std::string_view kJpegStart("\xFF\xD8\xFF", 3);
constexpr std::string_view kPngStart("\x89PNG\r\n\x1A\n", 8);

}  // namespace

std::string_view ImageKindOf(std::string_view bytes) {
  if (bytes.starts_with(kJpegStart)) return "image/jpeg";
  if (bytes.starts_with(kPngStart)) return "image/png";
  return {};
}

bool ImageLooksWhole(std::string_view bytes) {
  const std::string_view kind = ImageKindOf(bytes);
  if (kind == "image/jpeg") {
    size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0') --end;
    // Five bytes are the least that hold the three start bytes and a separate end marker: in FF D8
    // FF D9 the two would share an FF.
    return end >= 5 && bytes.substr(0, end).ends_with("\xFF\xD9");
  }
  if (kind == "image/png") {
    // The IEND chunk: length 0, "IEND", its CRC AE 42 60 82.
    return bytes.size() >= 8 + 12 &&
           bytes.ends_with(std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
  }
  return false;
}

}  // namespace lirobox
