#include "plugin/settings_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "metadata/codepage.h"

namespace lirobox {
namespace {

constexpr std::string_view kPlaceholder = "%commander_path%";
constexpr std::string_view kRootName = "Lirobox";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string CapText(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kMaxText)));
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("$")) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Decimal values must fit in int32; hexadecimal ones in 32 bits, read as
  // their bit pattern (so $FFFFFFFF is -1).
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t value = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
    if (value > limit) return std::nullopt;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

int32_t IniInteger(std::string_view text, int32_t fallback) {
  return ParseIniInteger(text).value_or(fallback);
}

bool IniBool(std::string_view text, bool fallback) {
  std::optional<int32_t> v = ParseIniInteger(text);
  return v ? *v != 0 : fallback;
}

std::string ReplaceCommanderPath(std::string_view value, std::string_view commanderPath) {
  std::string out;
  for (;;) {
    std::size_t at = value.find(kPlaceholder);
    if (at == std::string_view::npos) break;
    out.append(value.substr(0, at));
    out.append(commanderPath);
    value.remove_prefix(at + kPlaceholder.size());
  }
  out.append(value);
  return CapText(out);
}

std::string FolderOf(std::string_view path) {
  std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string TempPlaylistPath(std::string_view tempFolder) {
  std::string out(tempFolder);
  if (!out.ends_with('\\')) out += '\\';
  out += "temp.m3u";
  return CapText(out);
}

TSettings MakeSettings(const IniReader& read, std::string_view commanderPath,
                       std::string_view tempFolder) {
  auto text = [&](const char* section, const char* key, const char* fallback) {
    return CapText(read(section, key, fallback));
  };
  TSettings s;
  s.WinampFolder = ReplaceCommanderPath(text("Path", "WinampFolder", ""), commanderPath);
  s.WinampExe = CapText(s.WinampFolder + "winamp.exe");
  s.PlaylistFile = CapText(s.WinampFolder + "winamp.m3u");
  s.EditorPath = ReplaceCommanderPath(text("Path", "Editor", ""), commanderPath);
  // Only the low 8 bits count: a stored 258 is mode 2.
  s.DisplayMode = static_cast<uint8_t>(IniInteger(text("Mode", "DisplayMode", ""), 1) & 0xFF);
  s.ExtFilter = AnsiToWide(text("Mode", "ExtFilter", "mp3"));
  s.SettingsPath = ReplaceCommanderPath(text("Path", "Settings", ""), commanderPath);
  s.BlockDead = IniBool(text("Mode", "BlockDead", ""), true);
  s.DisableMulti = IniBool(text("Mode", "DisableMulti", ""), true);
  s.TempPlaylist = TempPlaylistPath(tempFolder);
  s.Valid = !s.WinampFolder.empty();
  return s;
}

std::string ExtensionOf(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::string();
  std::size_t separator = path.find_last_of("\\:");
  if (separator != std::string_view::npos && separator > dot) return std::string();
  return CapText(path.substr(dot));
}

bool CheckExtension(std::u16string_view extFilter, std::string_view ext) {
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
  if (listLength <= 0) return 0;
  double percent = static_cast<double>(listedCount) / listLength * 100.0;
  // nearbyint keeps the processor's rounding: halves go to the even neighbour.
  percent = std::nearbyint(percent);
  return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

void CopyRootName(char* buffer, int maxlen) {
  if (buffer == nullptr || maxlen < 1) return;
  std::size_t n = std::min(kRootName.size(), static_cast<std::size_t>(maxlen - 1));
  std::memcpy(buffer, kRootName.data(), n);
  buffer[n] = '\0';
}

}  // namespace lirobox
