#pragma once
// Starting another program, for the player link and the plugin (Windows only).
#include <windows.h>

#include <optional>
#include <string>

namespace lirobox {

// Starts `program` (UTF-8) with the whole command line `commandLine` (UTF-8;
// both reach Windows through CreateProcessW, so any name works) and the given
// creation flags; `show`, when given, is the show command of its first
// window. The program is named apart from the command line, so Windows never
// searches for another program in it (C:\Program.exe). Returns the process
// handle, which the caller closes, or nullptr when the start failed.
HANDLE StartProcess(const std::string& program, const std::string& commandLine, DWORD flags,
                    std::optional<WORD> show = std::nullopt);

}  // namespace lirobox
