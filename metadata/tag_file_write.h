#pragma once
// Putting a built tag into the file. Two ways, both leaving the file old or
// new: over the old tag in place (same length, the file keeps its size), or
// a complete copy "<file>~" that replaces the file in one step.
//
// A power cut never leaves half a tag: every write in place first keeps the
// bytes it overwrites (and the old size) in a rollback journal beside the
// file, "<file>.liroboxjournal", flushed before the file is touched; a file
// with more than one name (hard links) is not replaced but copied over in
// place from a complete "<file>~" that carries a trailer marking it complete
// (a redo journal). RecoverInterruptedSave puts back the old bytes, or
// finishes the copy, after a save that did not end. The writers work on the
// file a symbolic link names, so the link stays a link.
//
// The rollback journal, little-endian: "LRBXJNL1", the file's old size (8
// bytes), the offset of the kept bytes (8), their count (8), the bytes, and
// the CRC-32 of everything before it (4).
// The redo trailer at the end of "<file>~": "LRBXREDO", the size of the new
// content before it (8), the CRC-32 of that content (4).

#include <cstdint>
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

// The rollback journal of a write in place into `path`.
std::string JournalPathOf(const std::string& path);
inline constexpr int64_t kSameSize = -1;

// Writes `data` at `offset` of the file and makes its size `new_size`
// (kSameSize: as it is; larger extends it after the data, smaller cuts it),
// through the rollback journal: the file ends as it was or as asked, also
// after a power cut at any moment followed by RecoverInterruptedSave. A
// failure puts the old bytes back at once. `expected_size`, when not -1, is
// the size the file must have now. The caller lifts read-only attributes.
bool WriteInPlaceJournaled(const std::string& path, int64_t offset, std::string_view data,
                           int64_t new_size, int64_t expected_size = -1);

// Ends what a save of `path` interrupted (a power cut, a crash): a good
// rollback journal puts the old bytes and size back, then goes; a torn one
// (the file was not touched yet) just goes; a complete redo "<path>~" is
// copied over the file, then goes. A "~" without the redo trailer is left
// alone. False when something found could not be finished or removed (it
// stays for the next time) or when the system could not tell what is there.
bool RecoverInterruptedSave(const std::string& path);

}  // namespace lirobox
