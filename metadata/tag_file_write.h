#pragma once
// Putting a built tag into the file. Two ways, both leaving the file old or
// new: over the old tag in place (same length, the file keeps its size), or
// a complete copy "<file>~" that replaces the file in one step.

#include <string>
#include <string_view>

#include "metadata/id3v2.h"

namespace lirobox {

// The header fields and the file size of a TagInfo, without the slot texts:
// what RewriteFile compares the file with.
TagInfo HeaderOf(const TagInfo& info);

// Writes `buffer` at offset 0 of the file without changing its size.
bool OverwriteTag(const std::string& path, std::string_view buffer);

// Copies the file into "<path>~": `buffer` (when given), then the file from
// the end of its old tag (from offset 0 when it has none), and puts the copy
// in the file's place in one step. Without a buffer the file must begin with
// "ID3" (that is Remove). `expected`, when given, is the header that the
// buffer was built from; a file whose header or size differ from it now is
// left alone. On failure the file is as it was and the "~" file is gone.
bool RewriteFile(const std::string& path, const std::string* buffer, const TagInfo* expected);

}  // namespace lirobox
