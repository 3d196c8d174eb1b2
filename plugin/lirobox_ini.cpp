/*
 * Turns the texts of the settings file into the values the plugin works with. ReadIniValues asks
 * the given reader for each key, keeps texts whole, and sends numbers through CapText and the
 * integer parser, falling back to the key's default. Replacing the placeholder in a path is a
 * separate step, done by PathAsUsed.
 */
#include "plugin/lirobox_ini.h"

#include <algorithm>

#include "base/whole_number.h"

namespace lirobox {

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

std::string FolderOf(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string ExpandCommanderPath(std::string_view value, std::string_view commanderPath) {
  const std::string replacement = LowerAscii(commanderPath);
  std::string out;
  // The search goes on behind each token in the value, never in the text put in, so a commander
  // path that itself holds the token cannot loop.
  for (;;) {
    const std::size_t at = value.find(kCommanderPathToken);
    if (at == std::string_view::npos) break;
    out.append(value.substr(0, at));
    out.append(replacement);
    value.remove_prefix(at + kCommanderPathToken.size());
  }
  out.append(value);
  return out;
}

// The first cut can split a token: one starting at offset 250 keeps only "%comm" and stays as
// plain text. The second cut bounds what the replacement made longer.
std::string PathAsUsed(std::string_view value, std::string_view commanderPath) {
  return CapText(ExpandCommanderPath(CapText(value), commanderPath));
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  return ParseWholeNumber(text, kIniNumber);
}

int32_t IniInteger(std::string_view text, int32_t fallback) {
  return ParseIniInteger(text).value_or(fallback);
}

bool IniBool(std::string_view text, bool fallback) {
  const std::optional<int32_t> v = ParseIniInteger(text);
  return v ? *v != 0 : fallback;
}

IniValues ReadIniValues(const IniReader& read) {
  // The plugin reads a value into a buffer of kMaxText bytes and a zero.
  auto number = [&read](const char* key) { return CapText(read("Mode", key, "")); };
  IniValues v;
  v.WinampFolder = read("Path", "WinampFolder", "");
  v.Editor = read("Path", "Editor", "");
  // Only the low 8 bits count: a stored 258 is mode 2.
  v.DisplayMode = static_cast<uint8_t>(IniInteger(number("DisplayMode"), kDefaultDisplayMode) & 0xFF);
  v.ExtFilter = read("Mode", "ExtFilter", kDefaultExtFilter);
  v.Settings = read("Path", "Settings", "");
  // The empty fallback in number() lets a missing key take the same default as a text that is no
  // number.
  v.BlockDead = IniBool(number("BlockDead"), kDefaultBlockDead);
  v.DisableMulti = IniBool(number("DisableMulti"), kDefaultDisableMulti);
  return v;
}

}  // namespace lirobox
