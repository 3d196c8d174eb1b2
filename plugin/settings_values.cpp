/*
 * Builds the TSettings the plugin works with from the raw values of lirobox.ini, and holds the
 * text rules used beside them. MakeSettings leaves the paths in the ANSI code page and widens only
 * the extension filter to UTF-16; InUtf8 then converts the paths, so it belongs after MakeSettings
 * and runs once.
 */
#include "plugin/settings_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/codepage.h"
#include "columns/host_buffer.h"

namespace lirobox {
namespace {


}  // namespace

std::string TempPlaylistPath(std::string_view tempFolder) {
  std::string out(tempFolder);
  if (!out.ends_with('\\')) out += '\\';
  out += "temp.m3u";
  return CapText(out);
}

TSettings MakeSettings(const IniReader& read, std::string_view commanderPath,
                       std::string_view tempFolder) {
  const IniValues ini = ReadIniValues(read);
  TSettings s;
  s.WinampFolder = PathAsUsed(ini.WinampFolder, commanderPath);
  // No separator is added here: a folder without its closing backslash, "C:\Winamp", would give
  // "C:\Winampwinamp.exe".
  s.WinampExe = CapText(s.WinampFolder + "winamp.exe");
  s.EditorPath = PathAsUsed(ini.Editor, commanderPath);
  s.DisplayMode = ini.DisplayMode;
  s.ExtFilter = AnsiToWide(CapText(ini.ExtFilter));
  s.SettingsPath = PathAsUsed(ini.Settings, commanderPath);
  s.BlockDead = ini.BlockDead;
  s.DisableMulti = ini.DisableMulti;
  s.TempPlaylist = TempPlaylistPath(tempFolder);
  s.Valid = !s.WinampFolder.empty();
  return s;
}

TSettings InUtf8(TSettings settings) {
  // ExtFilter is left out because MakeSettings has already made it UTF-16.
  for (std::string* path : {&settings.WinampFolder, &settings.WinampExe, &settings.EditorPath,
                            &settings.TempPlaylist, &settings.SettingsPath}) {
    *path = AnsiToUtf8(*path);
  }
  return settings;
}

std::string ExtensionOf(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::string();
  std::size_t separator = path.find_last_of("\\:");
  // In "C:\a.b\song" the last dot (4) stands before the last backslash (6), so it belongs to a
  // folder and there is no extension.
  if (separator != std::string_view::npos && separator > dot) return std::string();
  return CapText(path.substr(dot));
}

bool CheckExtension(std::u16string_view extFilter, std::string_view ext) {
  // The empty case is kept apart because substr(1) on an empty view throws.
  const std::string wanted = LowerAscii(ext.empty() ? ext : ext.substr(1));
  // Every item is compared, the last one too: the filter is read as if it
  // ended with one more colon.
  for (;;) {
    std::size_t colon = extFilter.find(u':');
    std::u16string_view item = extFilter.substr(0, colon);
    if (CapText(LowerAscii(WideToAnsi(item))) == wanted) return true;
    if (colon == std::u16string_view::npos) return false;
    extFilter.remove_prefix(colon + 1);
  }
}

int32_t ProgressPercent(int32_t listedCount, int32_t listLength) {
  // Also keeps the division below from a zero length.
  if (listLength <= 0) return 0;
  double percent = static_cast<double>(listedCount) / listLength * 100.0;
  // nearbyint keeps the processor's rounding: halves go to the even neighbour.
  percent = std::nearbyint(percent);
  // 1 of 8 is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38.
  return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

void CopyRootName(char* buffer, int maxlen) {
  // A negative maxlen would become a huge size in the cast.
  if (maxlen > 0) CopyCut(kRootName, buffer, static_cast<std::size_t>(maxlen));
}

}  // namespace lirobox
