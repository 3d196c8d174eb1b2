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

// True when the two texts are equal with ASCII letters compared without case
// (every other byte as it is), as Windows compares extensions.
bool EqualNoCase(std::string_view a, std::string_view b);

// The extension is ".mp3" in any letter case: a file the tag writers take.
bool HasMp3Extension(std::string_view path);

}  // namespace lirobox
