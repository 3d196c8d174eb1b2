#include "base/path_parts.h"

namespace lirobox {

std::string FolderOf(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string ExtensionOf(std::string_view path) {
  const std::size_t at = path.find_last_of(".\\:");
  if (at == std::string_view::npos || path[at] != '.') return {};
  return std::string(path.substr(at));
}

}  // namespace lirobox
