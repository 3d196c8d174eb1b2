#pragma once
// UTF-8 and UTF-16, the two Unicode forms of text: UTF-8 in std::string (the
// form texts take inside every program here), UTF-16 where Windows and the
// ID3v2 format want it. Pure conversions, the same on every system.

#include <string>
#include <string_view>

namespace lirobox {

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 to UTF-8; a unit of a surrogate pair that has no partner becomes
// U+FFFD.
std::string WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; each maximal part of an ill-formed sequence (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a code
// point above U+10FFFF) becomes one U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
// Utf8ToWide written into `out` (no alignment needed), at most `room` units:
// the characters that fit whole (a surrogate pair is never cut); returns the
// units written.
size_t Utf8ToWideInto(std::string_view text, void* out, size_t room);
// True when every byte is below 0x80: the same text in UTF-8 and in any
// code page this system uses.
bool IsAscii(std::string_view text);
// True when the whole text is well-formed UTF-8 (ASCII included).
bool IsWellFormedUtf8(std::string_view text);

#ifdef _WIN32
// UTF-8 to and from the wchar_t text of the W functions (UTF-16 units).
std::wstring Utf8ToWchar(std::string_view text);
std::string WcharToUtf8(std::wstring_view text);
#endif

}  // namespace lirobox
