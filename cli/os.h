#pragma once
// The few operating-system questions liroinfo asks that the file layer does
// not answer: the arguments, what kind of thing a path names (so a folder, a
// pipe or a missing file gets a clear message instead of a load attempt),
// whether a stream is a terminal, and how to put the console into UTF-8.
// Paths are UTF-8 on Windows (the file layer's form); natively they are
// the bytes the file system takes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lirobox {

// The arguments after the program name: natively argv as it is; on Windows
// the Unicode command line (GetCommandLineW) in UTF-8, so any path comes
// through.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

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
