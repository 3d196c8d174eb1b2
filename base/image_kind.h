#pragma once
// What kind of image a run of bytes holds, by its bytes alone (never by a
// name or a MIME type someone wrote down).

#include <string_view>

namespace lirobox {

// "image/jpeg" (FF D8 FF) or "image/png" (89 "PNG" 0D 0A 1A 0A) by the
// first bytes; empty for anything else.
std::string_view ImageKindOf(std::string_view bytes);

// True for a JPEG or PNG that is not cut short: a JPEG ends in its end
// marker (FF D9; zero bytes after it allowed), a PNG in its IEND chunk.
bool ImageLooksWhole(std::string_view bytes);

}  // namespace lirobox
