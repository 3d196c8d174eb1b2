#pragma once
// Conversions between UTF-16 or UTF-8 (base/utf.h) and the single-byte ANSI
// code page.
//
// On Windows (codepage_win.cpp) these are WideCharToMultiByte /
// MultiByteToWideChar with the system's ANSI code page (CP_ACP) unless
// SelectCodePage chose another, no best-fit mapping and '?' for a character
// the code page lacks. The native build has no ANSI code page
// (codepage_posix.cpp): it uses fixed tables of Windows-1252 (the default)
// and Windows-1251 with the same rule, so native results equal Wine's under
// the same code page.

#include <string>
#include <string_view>

#include "base/utf.h"

namespace lirobox {

// Makes code page `number` the one every conversion below uses, for the
// whole process; call it before any thread converts text. 0 goes back to the
// default. False, and nothing changed, for a number this system cannot use:
// natively anything but 1252 and 1251; on Windows anything that is not an
// installed single-byte code page in which ASCII is itself.
bool SelectCodePage(int number);
// The number of the code page in use (on Windows by default GetACP()).
int CodePageNumber();

// One UTF-16 unit, converted on its own; '?' when the code page lacks it.
std::string WideUnitToAnsi(char16_t unit);
// A whole single-byte text to UTF-16.
std::u16string AnsiToWide(std::string_view text);
// A whole UTF-16 text to the code page, unit by unit.
std::string WideToAnsi(std::u16string_view text);

// A single-byte text of the code page to UTF-8.
std::string AnsiToUtf8(std::string_view text);
// The same without a copy: `text` itself when it is ASCII, else the
// conversion, kept in `scratch`.
std::string_view AnsiToUtf8(std::string_view text, std::string& scratch);
// UTF-8 to the code page, character by character: a character the code page
// lacks (a surrogate pair or U+FFFD for bad bytes included) becomes one '?'.
std::string Utf8ToAnsi(std::string_view text);
// True when the code page holds every character of the UTF-8 text: it comes
// back unchanged from the code page.
bool FitsCodePage(std::string_view utf8);

}  // namespace lirobox
