#pragma once
// The few operating-system questions liroinfo asks that the file layer does
// not answer: what kind of thing a path names (so a folder, a pipe or a
// missing file gets a clear message instead of a load attempt), whether a
// stream is a terminal, and how to put the console into UTF-8.

#include <cstdint>
#include <cstdio>
#include <string>

namespace lirobox {

enum class PathKind {
  File,       // a regular file (it may still be unreadable)
  Missing,    // nothing there, or a folder on the way is missing
  Directory,
  Denied,     // the path cannot be looked at, or the file cannot be opened
  Other,      // a device, a pipe, a socket: never opened, a read could block
};

struct PathStatus {
  PathKind kind = PathKind::Missing;
  int64_t size = -1;   // bytes, for a File
  std::string reason;  // for anything but a File: what to tell the user
};

// Looks at the path without opening it.
PathStatus ExaminePath(const std::string& path);
// Opens the file for reading and closes it again; on failure `reason` says
// why (for a file that ExaminePath called a File but that did not load).
bool ProbeOpen(const std::string& path, std::string& reason);

bool IsTerminal(std::FILE* stream);
// Lets a Windows console show the UTF-8 that liroinfo writes.
void PrepareConsole();

}  // namespace lirobox
