#pragma once
// liroinfo --extract-picture FILE OUT: the cover of FILE's ID3v2 tag written
// to OUT. No I/O on the standard streams here; main writes the message.

#include <string>

namespace lirobox {

struct ExtractResult {
  int exit_code = 0;    // 0 written; 1 no picture, FILE unreadable or OUT not written
  std::string message;  // for standard error, empty on success
};

// Lists the pictures of `from` (their heads only), reads the cover's bytes
// (CoverIndex: the first front cover, else the first picture) and writes
// them to `to` through a work file beside it that then replaces `to` in one
// step: `to` is either the old file (or absent) or the whole picture, never
// a part of it. Nothing is written when `from` has no picture or cannot be
// read.
ExtractResult ExtractPicture(const std::string& from, const std::string& to);

}  // namespace lirobox
