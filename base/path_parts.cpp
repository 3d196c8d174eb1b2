/*
 * Cuts paths at their last separator or dot, and compares text byte by byte with only ASCII
 * letters folded.
 */
#include "base/path_parts.h"

namespace lirobox {

std::string FolderOf(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string ExtensionOf(std::string_view path) {
  // Backslash and colon are searched for along with the dot, so a dot in a folder name does not
  // count: "C:\a.b\song" stops at the backslash and has no extension.
  const std::size_t at = path.find_last_of(".\\:");
  if (at == std::string_view::npos || path[at] != '.') return {};
  return std::string(path.substr(at));
}

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool HasMp3Extension(std::string_view path) { return EqualNoCase(ExtensionOf(path), ".mp3"); }

}  // namespace lirobox
