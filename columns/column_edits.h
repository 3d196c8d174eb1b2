#pragma once
// The column engine's sets: the tag texts (Title .. Comment) the file
// manager sets for a file, gathered and written into the file once.
//
// The file manager sets the fields of one file one after another, never
// mixing files, and ends the last file with a call without a file. Writing
// each field on its own would rewrite the tag once per field; the values of
// a file are kept until its last field (setflags_last_attribute), the end
// call, or a call for another file, and written then in one go:
//   ID3v1, only where the file has one: each text as the ID3v2 tag has it
//     (trimmed), through the code page (ID3v1Text, '?' for a character it
//     lacks); Track the number in front of "/" when it is 255 or less (0
//     for text without a number), else the ID3v1 track stays; Genre the
//     index of the name in GenreNames, 255 (no genre) for a name that is
//     not there (ID3v1 cannot hold it, and the old genre would contradict
//     the ID3v2 one).
//   ID3v2: the UTF-8 setters, Track as text; the writer keeps every frame
//     that was not set. A file without an ID3v2 tag gets an ID3v2.3 one.
// ID3v1 is written first (a copying ID3v2 write carries it), and put back
// when the ID3v2 write fails, so that a failed write leaves the file as it
// was. An empty value removes the field's text. A tag that already holds
// the values is not written.
//
// A file that is missing, not an ".mp3" file or marked read-only fails at
// its first call; one whose tags cannot be read, whose ID3v2.2 tag has a
// frame ID3v2.3 cannot hold (never dropped silently), or that cannot be
// written (locked by another program) fails at its write. Every call for a
// failed file answers ft_fileerror and nothing is written to it.

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "columns/fields.h"

namespace lirobox {

class ColumnEdits {
 public:
  // `written`, when given, is called with the path of each file written (to
  // forget what was read of it before), with the edits' lock held: it must
  // not call Set.
  explicit ColumnEdits(std::function<void(const std::string& path)> written = {});

  // One call of the file manager's set: field `field_index` of the file at
  // `path` (UTF-8) becomes `value_utf8`; `flags` are its setflags_... .
  // An empty path is the end call. Answers ft_setsuccess, ft_fileerror for
  // a file that failed (now or at an earlier call, or at the write this call
  // made), or ft_nosuchfield for a field that cannot be set (nothing kept).
  // A call for another file, or flagged setflags_first_attribute, writes the
  // pending file first; its result has no call left to answer it.
  int Set(const std::string& path, int field_index, std::string_view value_utf8, int flags);

  // Files written since construction (a file whose tags held the values
  // already is not written).
  int Saves() const;

 private:
  static constexpr int kEditableCount = kFieldComment + 1;
  // The values gathered for one file, by field index.
  struct Pending {
    std::string path;
    bool failed = false;
    std::array<std::optional<std::string>, kEditableCount> values;
  };

  // Writes the pending file, if any, and forgets it; false when it failed.
  bool Flush();
  // Both tags of the file with the values; false when the file could not
  // be read or written (and is as it was). `wrote`: something changed.
  bool Write(const Pending& pending, bool& wrote);

  std::function<void(const std::string&)> written_;
  mutable std::mutex mutex_;
  std::optional<Pending> pending_;
  int saves_ = 0;
};

}  // namespace lirobox
