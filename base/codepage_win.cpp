#include "base/codepage.h"

#include <windows.h>

#include <atomic>

namespace lirobox {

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

}  // namespace lirobox
