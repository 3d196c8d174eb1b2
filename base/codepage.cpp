// The code page conversions that are the same on every system, built on the
// per-system WideUnitToAnsi and AnsiToWide.
#include "base/codepage.h"

namespace lirobox {

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) out += WideUnitToAnsi(u);
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);  // ASCII is the same in both
  return WideToUtf8(AnsiToWide(text));
}

std::string_view AnsiToUtf8(std::string_view text, std::string& scratch) {
  if (IsAscii(text)) return text;
  scratch = WideToUtf8(AnsiToWide(text));
  return scratch;
}

std::string Utf8ToAnsi(std::string_view text) {
  const std::u16string units = Utf8ToWide(text);
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      out += '?';
      ++i;
    } else {
      out += WideUnitToAnsi(units[i]);
    }
  }
  return out;
}

bool FitsCodePage(std::string_view utf8) { return AnsiToUtf8(Utf8ToAnsi(utf8)) == utf8; }

}  // namespace lirobox
