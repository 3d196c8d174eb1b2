#pragma once
// The plugin's settings and the small text rules around them, free of Win32
// so that they are tested natively: how lirobox.ini values are read, the
// "%commander_path%" placeholder, the 255-byte cap of every text, the
// extension filter and the progress percentage.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lirobox {

// Every single-byte text the plugin keeps (paths, playlist lines, settings
// values) holds at most this many bytes.
inline constexpr std::size_t kMaxText = 255;

struct TSettings {
  bool Valid = false;          // WinampFolder is not empty
  std::string WinampFolder;    // expected to end in a backslash
  std::string WinampExe;       // WinampFolder + "winamp.exe"
  std::string PlaylistFile;    // WinampFolder + "winamp.m3u", written by the player
  std::string EditorPath;      // the tag editor
  std::string TempPlaylist;    // the work playlist in the temporary folder
  std::string SettingsPath;    // only tested for emptiness
  uint8_t DisplayMode = 1;     // 0 names, 1 file data, 2 track lengths
  std::u16string ExtFilter;    // colon-separated extensions without dots
  bool BlockDead = true;       // add only files that exist
  bool DisableMulti = true;    // do not add a path the playlist already holds
};

// The first kMaxText bytes of text.
std::string CapText(std::string_view text);
// A to Z become a to z; every other byte stays.
std::string LowerAscii(std::string_view text);

// An integer value of lirobox.ini: decimal, or hexadecimal after "0x", "0X"
// or "$", with an optional sign before either form. It must fit in 32 bits
// (hexadecimal up to FFFFFFFF, taken as its bit pattern). Anything else,
// blanks inside or around included, is not a number: nullopt.
std::optional<int32_t> ParseIniInteger(std::string_view text);
// An integer key: the default when the value is not a number.
int32_t IniInteger(std::string_view text, int32_t fallback);
// A boolean key is read as an integer: 0 is false, any other number true.
bool IniBool(std::string_view text, bool fallback);

// Every "%commander_path%" (exactly this lower-case text) becomes
// commanderPath; the result is capped.
std::string ReplaceCommanderPath(std::string_view value, std::string_view commanderPath);

// The folder part of a file name, up to and including its last backslash;
// empty when there is none.
std::string FolderOf(std::string_view path);

// The work playlist in the temporary folder: the folder, a backslash unless
// it already ends with one, and "temp.m3u"; capped.
std::string TempPlaylistPath(std::string_view tempFolder);

// Reads one key of lirobox.ini as text; the caller's reader applies the
// default when the key is missing (as GetPrivateProfileStringA does).
using IniReader =
    std::function<std::string(const char* section, const char* key, const char* fallback)>;
// Fills the settings from the ini keys, the host's folder (already
// lower-cased) and the value of the "temp" variable (empty when unset).
TSettings MakeSettings(const IniReader& read, std::string_view commanderPath,
                       std::string_view tempFolder);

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
void CopyRootName(char* buffer, int maxlen);

}  // namespace lirobox
