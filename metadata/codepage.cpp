#include "metadata/codepage.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <array>
#include <atomic>
#include <cstring>

namespace lirobox {

#ifdef _WIN32

namespace {
// CP_ACP until SelectCodePage names another; read by every conversion, set
// before the threads start.
std::atomic<UINT> g_code_page{CP_ACP};
}  // namespace

bool SelectCodePage(int number) {
  if (number == 0) {
    g_code_page.store(CP_ACP, std::memory_order_relaxed);
    return true;
  }
  // 1 to 3 are CP_OEMCP, CP_MACCP and CP_THREAD_ACP, not numbers.
  if (number <= 3 || number > 65535) return false;
  const UINT page = static_cast<UINT>(number);
  CPINFO info;
  if (!IsValidCodePage(page) || !GetCPInfo(page, &info) || info.MaxCharSize != 1) return false;
  // An ANSI code page: ASCII is itself (not so in EBCDIC ones, for example).
  char ascii[0x7F];
  wchar_t wide[0x7F];
  for (int b = 1; b <= 0x7F; ++b) ascii[b - 1] = static_cast<char>(b);
  if (MultiByteToWideChar(page, 0, ascii, 0x7F, wide, 0x7F) != 0x7F) return false;
  for (int b = 1; b <= 0x7F; ++b) {
    if (wide[b - 1] != b) return false;
  }
  g_code_page.store(page, std::memory_order_relaxed);
  return true;
}

int CodePageNumber() {
  const UINT page = g_code_page.load(std::memory_order_relaxed);
  return static_cast<int>(page == CP_ACP ? GetACP() : page);
}

std::string WideUnitToAnsi(char16_t unit) {
  wchar_t w = static_cast<wchar_t>(unit);
  char out[8];
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(g_code_page.load(std::memory_order_relaxed), WC_NO_BEST_FIT_CHARS,
                              &w, 1, out, sizeof out, "?", &used_default);
  if (n <= 0) return "?";
  return std::string(out, static_cast<size_t>(n));
}

std::u16string AnsiToWide(std::string_view text) {
  if (text.empty()) return {};
  const UINT page = g_code_page.load(std::memory_order_relaxed);
  int n = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return std::u16string(w.begin(), w.end());
}

#else

namespace {

// The units of bytes 0x80 to 0xFF of one code page (bytes below 0x80 are
// ASCII in both). A byte the code page leaves undefined maps to the C1
// control of the same value, as Windows does.
struct CodePageTable {
  int number;
  std::array<char16_t, 128> high;
};

constexpr CodePageTable kCodePage1252 = {
    1252,
    {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
        0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0-A7
        0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8-AF
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0-B7
        0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8-BF
        0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0-C7
        0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8-CF
        0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0-D7
        0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8-DF
        0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0-E7
        0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8-EF
        0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0-F7
        0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8-FF
    },
};

constexpr CodePageTable kCodePage1251 = {
    1251,
    {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
        0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88-8F
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
        0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98-9F
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0-A7
        0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8-AF
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0-B7
        0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8-BF
        0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0-C7
        0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8-CF
        0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0-D7
        0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8-DF
        0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0-E7
        0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8-EF
        0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0-F7
        0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8-FF
    },
};

// The table in use; set before the threads start.
std::atomic<const CodePageTable*> g_table{&kCodePage1252};

const CodePageTable& Table() { return *g_table.load(std::memory_order_relaxed); }

}  // namespace

bool SelectCodePage(int number) {
  if (number == 0) number = kCodePage1252.number;
  for (const CodePageTable* table : {&kCodePage1252, &kCodePage1251}) {
    if (table->number == number) {
      g_table.store(table, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

int CodePageNumber() { return Table().number; }

std::string WideUnitToAnsi(char16_t unit) {
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  const std::array<char16_t, 128>& high = Table().high;
  for (size_t i = 0; i < high.size(); ++i) {
    if (high[i] == unit) return std::string(1, static_cast<char>(0x80 + i));
  }
  return "?";
}

std::u16string AnsiToWide(std::string_view text) {
  const std::array<char16_t, 128>& high = Table().high;
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    out.push_back(b < 0x80 ? char16_t{b} : high[b - 0x80]);
  }
  return out;
}

#endif

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) out += WideUnitToAnsi(u);
  return out;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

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
