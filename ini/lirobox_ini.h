#pragma once
// lirobox.ini, read by the plugin and read and written by settings.exe: its
// keys in one table (kIniKeys: section, key, default, kind, in the order
// settings.exe writes them), the one struct of its values (IniValues), how a
// value is read, the "%commander_path%" placeholder and the 255-byte cap of
// every text. Both programs read the file through ReadIniValues, so the
// dialog shows what the panel will do.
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
// Texts are single-byte, in the ANSI code page. The plugin keeps at most
// kMaxText bytes of each, both as read and after replacing
// "%commander_path%" (ini/tsettings.h).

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

// The first kMaxText bytes of text.
std::string CapText(std::string_view text);
// A to Z become a to z; every other byte stays.
std::string LowerAscii(std::string_view text);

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

// The values of lirobox.ini, one per key. Texts are whole, as the file holds
// them (the plugin caps them when it takes them; settings.exe shows them
// whole, to refuse what the plugin would cut). A default-made IniValues holds
// every key's default (kIniKeys).
struct IniValues {
  IniValues();

  std::string WinampFolder;
  std::string Editor;
  std::string Settings;
  int DisplayMode;  // as read: the low 8 bits of the number
  std::string ExtFilter;
  bool BlockDead;
  bool DisableMulti;

  bool operator==(const IniValues&) const = default;
};

// How a key's text is read into its value, and written from it.
enum class IniKind {
  Text,    // kept whole; written as it is
  Number,  // ParseIniInteger of its first kMaxText bytes, low 8 bits; written in decimal
  Flag,    // IniBool of its first kMaxText bytes; written 1 or 0
};

// One key of lirobox.ini and the member of IniValues that holds its value
// (the one that fits its kind; the others are null).
struct IniKey {
  const char* Section;
  const char* Key;
  const char* Default;  // a missing key, or a number or flag that is not a number, reads as this
  IniKind Kind;
  std::string IniValues::*Text = nullptr;
  int IniValues::*Number = nullptr;
  bool IniValues::*Flag = nullptr;
};

// Every key, in the order settings.exe writes them: [Path] first, so that a
// new file starts with it, and WinampFolder last, so that a file cut short by
// a failed write still reads as "settings missing" to the plugin.
inline constexpr IniKey kIniKeys[] = {
    {"Path", "Editor", "", IniKind::Text, &IniValues::Editor},
    {"Path", "Settings", "", IniKind::Text, &IniValues::Settings},
    {"Mode", "DisplayMode", "1", IniKind::Number, nullptr, &IniValues::DisplayMode},
    {"Mode", "ExtFilter", "mp3", IniKind::Text, &IniValues::ExtFilter},
    {"Mode", "BlockDead", "1", IniKind::Flag, nullptr, nullptr, &IniValues::BlockDead},
    {"Mode", "DisableMulti", "1", IniKind::Flag, nullptr, nullptr, &IniValues::DisableMulti},
    {"Path", "WinampFolder", "", IniKind::Text, &IniValues::WinampFolder},
};

// Reads one key of lirobox.ini as text, whole; the reader gives the fallback
// when the key is missing (as GetPrivateProfileStringA does).
using IniReader =
    std::function<std::string(const char* section, const char* key, const char* fallback)>;

// Every key through the reader, each by its kind.
IniValues ReadIniValues(const IniReader& read);

// The text a key's value is written as.
std::string IniText(const IniValues& values, const IniKey& key);

}  // namespace lirobox
