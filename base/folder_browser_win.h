#pragma once
// The system's folder browser, in Unicode, for the panel's "save" and
// settings.exe's Winamp folder. The caller's thread must have COM (or OLE)
// initialised.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace lirobox {

struct FolderChoice {
  HWND Owner = nullptr;
  std::string Title;       // UTF-8
  std::string Start;       // UTF-8; the folder selected when the browser opens; empty: none
  bool NewStyle = false;   // the resizable browser with its edit field and "new folder"
};

// The folder the user chose, in UTF-8; nullopt when the user cancelled or
// chose something that has no file-system path.
std::optional<std::string> ChooseFolder(const FolderChoice& choice);

}  // namespace lirobox
