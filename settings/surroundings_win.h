#pragma once
// What settings.exe learns from Windows when it starts.
#include <optional>
#include <string>

#include "settings/settings_logic.h"

namespace lirobox {

// This program's full file name, however long.
std::string ThisProgramPath();
// The program file of the process that owns the player's main window
// ("Winamp v1.x"); nullopt when no such window exists or the process cannot
// be asked.
std::optional<std::string> RunningPlayerExe();
// All of the above, and a player folder chosen from them.
Surroundings LookAround();

}  // namespace lirobox
