#pragma once
// TSettings: lirobox.ini as the panel takes it, free of Win32 so that it is
// tested natively. Made from the file's values (ini/lirobox_ini.h) with the
// paths as the panel uses them, the player's program and the work playlist;
// and the one rule of the extension filter.

#include <cstdint>
#include <string>
#include <string_view>

#include "ini/lirobox_ini.h"

namespace lirobox {

// MakeSettings fills every field; a TSettings made otherwise (in the tests)
// holds empty texts and false flags.
struct TSettings {
  bool Valid = false;          // WinampFolder is not empty
  std::string WinampFolder;    // expected to end in a backslash
  std::string WinampExe;       // WinampFolder + "winamp.exe"
  std::string EditorPath;      // the tag editor
  std::string TempPlaylist;    // the work playlist in the temporary folder
  std::string SettingsPath;    // only tested for emptiness
  uint8_t DisplayMode = 0;     // 0 names, 1 file data, 2 track lengths
  std::string ExtFilter;       // colon-separated extensions without dots
  bool BlockDead = false;      // add only files that exist
  bool DisableMulti = false;   // do not add a path the playlist already holds
};

// The work playlist in the temporary folder: the folder, a backslash unless
// it already ends with one, and "temp.m3u"; capped.
std::string TempPlaylistPath(std::string_view tempFolder);

// Fills the settings from the ini keys (ReadIniValues), the host's folder and
// the value of the "temp" variable (empty when unset). Texts stay in the ANSI
// code page of lirobox.ini, each capped as the plugin reads it.
TSettings MakeSettings(const IniReader& read, std::string_view commanderPath,
                       std::string_view tempFolder);

// The settings as the plugin core takes them: every text (WinampFolder,
// WinampExe, EditorPath, TempPlaylist, SettingsPath, ExtFilter) converted
// from the ANSI code page of lirobox.ini to UTF-8, as every text inside the
// core is.
TSettings InUtf8(TSettings settings);

// Whether ext (a UTF-8 extension with its dot, as ExtensionOf in
// base/path_parts.h gives it; its first kMaxText bytes count) is one of the
// items of the colon-separated UTF-8 filter. Both sides are compared with A
// to Z lower-cased; an empty item matches the empty extension.
bool CheckExtension(std::string_view extFilter, std::string_view ext);

}  // namespace lirobox
