#pragma once
// The parts of a Windows path, as text of any single-byte form or UTF-8 (the
// separators are ASCII): its folder and its extension. No file is touched.

#include <string>
#include <string_view>

namespace lirobox {

// The folder part of a path, up to and including its last backslash or
// slash; empty when there is none.
std::string FolderOf(std::string_view path);

// The extension of a path: from the last dot that comes after the last
// backslash or colon, dot included; empty when there is no such dot.
std::string ExtensionOf(std::string_view path);

}  // namespace lirobox
