/*
 * Copies text with its terminator into a buffer of limited size, either cut to fit or whole. The
 * public overloads for bytes and UTF-16 share the templates Cut and Whole.
 */
#include "columns/host_buffer.h"

#include <algorithm>
#include <string_view>

namespace lirobox {
namespace {

bool HighSurrogate(char) { return false; }
bool HighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }

template <class Char>
std::size_t Cut(std::basic_string_view<Char> text, Char* buffer, std::size_t room) {
  if (buffer == nullptr || room < 1) return 0;
  std::size_t n = std::min(text.size(), room - 1);
  // Only a real cut can split a pair: with room 3, "A" plus a surrogate pair gives n = 2, then 1,
  // leaving just "A".
  if (n > 0 && n < text.size() && HighSurrogate(text[n - 1])) --n;
  std::copy_n(text.data(), n, buffer);
  buffer[n] = Char{};
  return n;
}

template <class Char>
bool Whole(std::basic_string_view<Char> text, Char* buffer, std::size_t room) {
  if (buffer == nullptr || room < 1) return false;
  // The terminator counts too: 4 units need room 5. Past this check Cut shortens nothing.
  if (text.size() + 1 > room) {
    buffer[0] = Char{};
    return false;
  }
  Cut(text, buffer, room);
  return true;
}

}  // namespace

std::size_t CopyCut(std::string_view text, char* buffer, std::size_t room) {
  return Cut(text, buffer, room);
}

std::size_t CopyCut(std::u16string_view text, char16_t* buffer, std::size_t room) {
  return Cut(text, buffer, room);
}

bool CopyWhole(std::string_view text, char* buffer, std::size_t room) {
  return Whole(text, buffer, room);
}

bool CopyWhole(std::u16string_view text, char16_t* buffer, std::size_t room) {
  return Whole(text, buffer, room);
}

}  // namespace lirobox
