#pragma once
// The plugin's settings and the small text rules around them, free of Win32
// so that they are tested natively: the settings made from lirobox.ini (whose
// rules are in plugin/lirobox_ini.h), the extension filter and the progress
// percentage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/lirobox_ini.h"

namespace lirobox {

struct TSettings {
  bool Valid = false;          // WinampFolder is not empty
  std::string WinampFolder;    // expected to end in a backslash
  std::string WinampExe;       // WinampFolder + "winamp.exe"
  std::string EditorPath;      // the tag editor
  std::string TempPlaylist;    // the work playlist in the temporary folder
  std::string SettingsPath;    // only tested for emptiness
  uint8_t DisplayMode = kDefaultDisplayMode;  // 0 names, 1 file data, 2 track lengths
  std::u16string ExtFilter;    // colon-separated extensions without dots
  bool BlockDead = kDefaultBlockDead;        // add only files that exist
  bool DisableMulti = kDefaultDisableMulti;  // do not add a path the playlist already holds
};

// The work playlist in the temporary folder: the folder, a backslash unless
// it already ends with one, and "temp.m3u"; capped.
std::string TempPlaylistPath(std::string_view tempFolder);

// Fills the settings from the ini keys (ReadIniValues), the host's folder and
// the value of the "temp" variable (empty when unset).
TSettings MakeSettings(const IniReader& read, std::string_view commanderPath,
                       std::string_view tempFolder);

// The settings as the plugin core takes them: the paths (WinampFolder,
// WinampExe, EditorPath, TempPlaylist, SettingsPath) converted from the ANSI
// code page of lirobox.ini to UTF-8.
TSettings InUtf8(TSettings settings);

// The extension of a path: from the last dot that comes after the last
// backslash or colon, dot included; empty when there is no such dot. Capped.
std::string ExtensionOf(std::string_view path);

// Whether ext (with its dot) is one of the items of the colon-separated
// filter. Both sides are compared lower-cased; an empty item matches the
// empty extension.
bool CheckExtension(std::u16string_view extFilter, std::string_view ext);

// The percentage reported for the listedCount-th entry of listLength: to the
// nearest integer, halves to the even neighbour, at most 100; 0 when the
// player reported no length.
int32_t ProgressPercent(int32_t listedCount, int32_t listLength);

// The name under which the host shows the plugin, cut to fit a buffer of
// maxlen bytes including the terminating zero. Writes nothing when maxlen < 1.
// The plugin's name in the file manager (its root folder and the prefix of
// its column fields).
inline constexpr std::string_view kRootName = "Lirobox";
void CopyRootName(char* buffer, int maxlen);

}  // namespace lirobox
