/*
 * Moves a control's text through the W functions as UTF-16, converting to and from UTF-8 at this
 * boundary.
 */
#include "base/window_text_win.h"

#include "base/utf.h"

namespace lirobox {

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  // One character more than the length, for the terminating null.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(control, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return WcharToUtf8(text);
}

void SetControlText(HWND dialog, int id, std::string_view text) {
  SetDlgItemTextW(dialog, id, Utf8ToWchar(text).c_str());
}

}  // namespace lirobox
