#pragma once
// The text of a dialog's control in UTF-8, through the W functions, so that
// any text shows and can be typed whatever the ANSI code page: for the
// windows of lirotag and settings.exe.

#include <windows.h>

#include <string>
#include <string_view>

namespace lirobox {

// The control's text in UTF-8; empty for a missing control.
std::string ControlText(HWND dialog, int id);
// Sets the control's text from UTF-8.
void SetControlText(HWND dialog, int id, std::string_view text);

}  // namespace lirobox
