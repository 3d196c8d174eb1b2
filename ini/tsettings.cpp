/*
 * Builds the settings from the ini values, the commander path and the temporary folder, then
 * converts them for the core. InUtf8 runs once, after MakeSettings, since the caps count ANSI
 * bytes and a second conversion would garble non-ASCII text. CheckExtension then tests against the
 * converted filter.
 */
#include "ini/tsettings.h"

#include "base/codepage.h"

namespace lirobox {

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
  s.WinampExe = CapText(s.WinampFolder + "winamp.exe");
  s.EditorPath = PathAsUsed(ini.Editor, commanderPath);
  s.DisplayMode = static_cast<uint8_t>(ini.DisplayMode);
  s.ExtFilter = CapText(ini.ExtFilter);
  s.SettingsPath = PathAsUsed(ini.Settings, commanderPath);
  s.BlockDead = ini.BlockDead;
  s.DisableMulti = ini.DisableMulti;
  s.TempPlaylist = TempPlaylistPath(tempFolder);
  // Tested after expansion: a value that is only the token counts as empty when the commander path
  // is empty.
  s.Valid = !s.WinampFolder.empty();
  return s;
}

TSettings InUtf8(TSettings settings) {
  for (std::string* text : {&settings.WinampFolder, &settings.WinampExe, &settings.EditorPath,
                            &settings.TempPlaylist, &settings.SettingsPath, &settings.ExtFilter}) {
    *text = AnsiToUtf8(*text);
  }
  return settings;
}

bool CheckExtension(std::string_view extFilter, std::string_view ext) {
  const std::string capped = CapText(ext);
  // The substr call drops the dot; on an empty text it would throw, hence the test.
  const std::string wanted = LowerAscii(capped.empty() ? capped : capped.substr(1));
  // Every item is compared, the last one too: the filter is read as if it
  // ended with one more colon.
  for (;;) {
    const std::size_t colon = extFilter.find(':');
    if (LowerAscii(extFilter.substr(0, colon)) == wanted) return true;
    if (colon == std::string_view::npos) return false;
    extFilter.remove_prefix(colon + 1);
  }
}

}  // namespace lirobox
