#include "base/utf.h"

#include <cstring>

namespace lirobox {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The UTF-16 units of one code point; returns how many (1 or 2).
int Utf16Units(char32_t cp, char16_t (&units)[2]) {
  if (cp < 0x10000) {
    units[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

namespace {

// Decodes the character at text[i] and moves i past it; false, with i past
// the maximal part of an ill-formed sequence (at least one byte), when the
// bytes there are not well-formed.
bool NextCodePoint(std::string_view text, size_t& i, char32_t& cp) {
  const unsigned char lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) {
    cp = lead;
    return true;
  }
  // Continuation bytes the lead byte needs, and the range its first one
  // must lie in (which rules out overlong forms, surrogates and code points
  // above U+10FFFF).
  int need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  for (int k = 0; k < need; ++k) {
    if (i >= text.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < low || c > high) return false;
    cp = cp << 6 | (c & 0x3F);
    ++i;
    low = 0x80, high = 0xBF;
  }
  return true;
}

}  // namespace

size_t Utf8ToWideInto(std::string_view text, void* out, size_t room) {
  auto* bytes = static_cast<unsigned char*>(out);
  size_t written = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {  // most texts are mostly ASCII: one unit each
      if (written == room) break;
      const char16_t unit = byte;
      std::memcpy(bytes + written * sizeof unit, &unit, sizeof unit);
      ++written, ++i;
      continue;
    }
    char32_t cp = 0;
    char16_t units[2];
    const int n = Utf16Units(NextCodePoint(text, i, cp) ? cp : kReplacement, units);
    if (written + n > room) break;
    std::memcpy(bytes + written * sizeof(char16_t), units, n * sizeof(char16_t));
    written += n;
  }
  return written;
}

std::u16string Utf8ToWide(std::string_view text) {
  // No text has more UTF-16 units than UTF-8 bytes (a four-byte character
  // is two units, every other character or bad part one), so nothing is cut.
  std::u16string out(text.size(), u'\0');
  out.resize(Utf8ToWideInto(text, out.data(), out.size()));
  return out;
}

bool IsWellFormedUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    if (!NextCodePoint(text, i, cp)) return false;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

#ifdef _WIN32
std::wstring Utf8ToWchar(std::string_view text) {
  const std::u16string units = Utf8ToWide(text);
  return std::wstring(units.begin(), units.end());
}

std::string WcharToUtf8(std::wstring_view text) {
  return WideToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
#endif

}  // namespace lirobox
