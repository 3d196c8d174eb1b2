/*
 * Shows the shell's folder dialog and turns the item picked into a UTF-8 path. The start folder
 * travels as a raw pointer in the dialog's callback parameter, and the callback selects it once
 * the dialog reports that it is ready.
 */
#include "base/folder_browser_win.h"

#include <shlobj.h>

#include "base/utf.h"

namespace lirobox {
namespace {

constexpr DWORD kPathSize = 1024;  // at least MAX_PATH, as SHGetPathFromIDListW needs

int CALLBACK SelectStart(HWND browser, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start != 0) {
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
  }
  return 0;
}

}  // namespace

std::optional<std::string> ChooseFolder(const FolderChoice& choice) {
  // A drive root such as "C:\" is three characters long and keeps its backslash; "C:\Music\"
  // becomes "C:\Music".
  std::string start = choice.Start;
  // The browser selects a folder only when the name has no final backslash.
  while (start.size() > 3 && start.back() == '\\') start.pop_back();
  // Both wide strings need names: info holds bare pointers into them until SHBrowseForFolderW
  // returns.
  const std::wstring startWide = Utf8ToWchar(start);
  const std::wstring title = Utf8ToWchar(choice.Title);
  wchar_t displayName[kPathSize] = {};
  BROWSEINFOW info = {};
  info.hwndOwner = choice.Owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | (choice.NewStyle ? BIF_NEWDIALOGSTYLE : 0);
  info.lpfn = SelectStart;
  info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(startWide.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return std::nullopt;
  std::optional<std::string> folder;
  wchar_t path[kPathSize] = {};
  if (SHGetPathFromIDListW(chosen, path) && path[0] != L'\0') folder = WcharToUtf8(path);
  // The shell leaves freeing the item list to its caller, also when no path came out of it.
  CoTaskMemFree(chosen);
  return folder;
}

}  // namespace lirobox
