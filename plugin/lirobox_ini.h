#pragma once
// lirobox.ini as the plugin reads it: the keys and their defaults, how a
// value is read, the "%commander_path%" placeholder and the 255-byte cap of
// every text. The plugin builds its TSettings from ReadIniValues, and
// settings.exe shows the file through the same function, so the dialog shows
// what the panel will do.
//
//   [Path]  WinampFolder  text, joined plainly with "winamp.exe"/"winamp.m3u"
//           Editor        text, the tag editor program
//           Settings      text, only tested for emptiness
//   [Mode]  DisplayMode   integer, its low 8 bits: 0 names only, 1 with file
//                         data, 2 with play times
//           ExtFilter     text, colon-separated extensions without dots
//           BlockDead     integer used as a boolean
//           DisableMulti  integer used as a boolean
//
// Texts are single-byte (ANSI). The plugin keeps at most kMaxText bytes of
// each, both as read and after replacing "%commander_path%".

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
inline constexpr std::string_view kCommanderPathToken = "%commander_path%";

// What the plugin uses for a missing key or a value that is not a number;
// a missing text key is empty.
inline constexpr uint8_t kDefaultDisplayMode = 1;
inline constexpr char kDefaultExtFilter[] = "mp3";
inline constexpr bool kDefaultBlockDead = true;
inline constexpr bool kDefaultDisableMulti = true;

// The first kMaxText bytes of text.
std::string CapText(std::string_view text);
// A to Z become a to z; every other byte stays.
std::string LowerAscii(std::string_view text);

// The folder part of a file name, up to and including its last backslash or
// slash; empty when there is none.
std::string FolderOf(std::string_view path);

// Every "%commander_path%" (exactly this lower-case text) becomes the
// commander path lower-cased (only A to Z change). Not capped.
std::string ExpandCommanderPath(std::string_view value, std::string_view commanderPath);
// The path the plugin uses for the value of a path key: its first kMaxText
// bytes, "%commander_path%" replaced, cut to kMaxText bytes again.
std::string PathAsUsed(std::string_view value, std::string_view commanderPath);

// An integer value: see kIniNumber in base/whole_number.h (decimal, or
// hexadecimal after "0x", "0X" or "$", as a 32-bit pattern; no blanks).
std::optional<int32_t> ParseIniInteger(std::string_view text);
// An integer key: the default when the value is not a number.
int32_t IniInteger(std::string_view text, int32_t fallback);
// A boolean key is read as an integer: 0 is false, any other number true.
bool IniBool(std::string_view text, bool fallback);

// Reads one key of lirobox.ini as text, whole; the reader gives the fallback
// when the key is missing (as GetPrivateProfileStringA does).
using IniReader =
    std::function<std::string(const char* section, const char* key, const char* fallback)>;

// The keys as the plugin reads them. Texts are kept whole, as the reader gave
// them (the plugin caps them when it takes them; settings.exe shows them
// whole, to refuse what the plugin would cut); numbers are read from the
// first kMaxText bytes of their text.
struct IniValues {
  std::string WinampFolder;
  std::string Editor;
  std::string Settings;
  uint8_t DisplayMode = kDefaultDisplayMode;  // the low 8 bits of the number
  std::string ExtFilter = kDefaultExtFilter;
  bool BlockDead = kDefaultBlockDead;
  bool DisableMulti = kDefaultDisableMulti;
};
IniValues ReadIniValues(const IniReader& read);

}  // namespace lirobox
