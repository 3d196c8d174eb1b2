#pragma once
// Texts copied into a buffer the file manager hands a plugin, with their
// terminating zero: the one rule for both plugin DLLs (names, units, view
// texts, field values, find data, the root name, the detect string).
// Portable.

#include <cstddef>
#include <string_view>

namespace lirobox {

// Copies `text` into `buffer` of `room` units, cut to fit with its
// terminator (at most room - 1 units; for UTF-16 never ending in the first
// half of a surrogate pair); returns the units copied. Nothing is written
// for a null buffer or no room.
std::size_t CopyCut(std::string_view text, char* buffer, std::size_t room);
std::size_t CopyCut(std::u16string_view text, char16_t* buffer, std::size_t room);

// Copies `text` whole with its terminator; false when it does not fit (the
// buffer is then left empty when it has room for the terminator).
bool CopyWhole(std::string_view text, char* buffer, std::size_t room);
bool CopyWhole(std::u16string_view text, char16_t* buffer, std::size_t room);

}  // namespace lirobox
