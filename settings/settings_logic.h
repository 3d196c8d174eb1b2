#pragma once
// What settings.exe knows about lirobox.ini, apart from its window: the keys
// and what the plugin makes of them, the values proposed on a first run, the
// checks before saving, and the save itself. Everything here is portable; the
// Win32 side only moves values between the dialog's controls and these
// functions, and supplies the file and the system facts through small
// interfaces (IniStore, Surroundings) that the tests replace with fakes.
//
// lirobox.ini, its keys and defaults and how the plugin reads each value, is
// described in ini/lirobox_ini.h: LoadValues reads it through the plugin's
// own ReadIniValues, SaveValues writes it through the same key table, and the
// values travel in its one struct, IniValues.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini/lirobox_ini.h"

namespace lirobox {

// The plugin appends "winamp.exe" (and "winamp.m3u", as long) to the folder
// and keeps 255 bytes of the result, so a longer folder names a wrong file.
inline constexpr size_t kMaxWinampFolderBytes = kMaxText - 10;

// The dialog's fields, so that a problem can point at its control.
enum class SettingsField { WinampFolder, Editor, Settings, DisplayMode, ExtFilter };

// The bytes of lirobox.ini as they were before a save, to put back when the
// save fails half-way.
struct IniSnapshot {
  bool Exists = false;
  std::string Bytes;
};

// lirobox.ini. The Win32 side reads and writes it with the private-profile
// functions; the tests use an in-memory fake.
class IniStore {
 public:
  virtual ~IniStore() = default;
  virtual bool Exists() = 0;
  // The key's value, whole; nullopt when the key is not in the file.
  virtual std::optional<std::string> Read(std::string_view section, std::string_view key) = 0;
  virtual bool Write(std::string_view section, std::string_view key, std::string_view value) = 0;
  // False when the file exists but cannot be read.
  virtual bool TakeSnapshot(IniSnapshot& out) = 0;
  // Puts the file back as the snapshot holds it (removes it if it did not exist).
  virtual bool Restore(const IniSnapshot& snapshot) = 0;
};

// What the program finds around it when it starts.
struct Surroundings {
  std::string ProgramFolder;      // folder of settings.exe, ending in a backslash
  std::string CommanderPath;      // the "commander_path" variable as set; empty when unset
  std::string FoundWinampFolder;  // ending in a backslash; empty when none was found
  // The playlist file the panel reads from the running player (its playlist
  // folder as the player names it, PlayerPlaylistFile); UTF-8; empty when
  // no player runs.
  std::string RunningPlaylistFile;
  std::function<bool(const std::string&)> FileExists;  // a file, not a folder
};

// Writes a path that lies in or under the commander path (compared without
// regard to the case of A to Z) as "%commander_path%" and the rest, so the
// settings follow the file manager when its folder moves. Other paths, and
// any path when commanderPath is empty, come back unchanged.
std::string UnderCommanderPath(std::string_view path, std::string_view commanderPath);

// The text with a backslash at its end, unless it is empty or already ends
// in a backslash or a slash.
std::string WithTrailingBackslash(std::string_view folder);

// The usual install folders of the player, from the environment variables of
// the program files folders, each ending in a backslash, without repeats.
// getenv answers nullopt for an unset variable.
std::vector<std::string> InstallFolderCandidates(
    const std::function<std::optional<std::string>(const char*)>& getenv);

// The player's folder: the folder of the running player's program when it
// holds "winamp.exe" (another program may own a window of the player's class),
// else the first candidate that holds "winamp.exe", else empty.
std::string ChooseWinampFolder(const std::optional<std::string>& runningPlayerExe,
                               const std::vector<std::string>& candidates,
                               const std::function<bool(const std::string&)>& fileExists);

// What a first run proposes: the programs beside settings.exe, display mode
// 1, "mp3", both checks on, the player's folder that was found.
IniValues ProposeDefaults(const Surroundings& around);

// The values to show: the proposed defaults when lirobox.ini does not exist;
// else what the plugin reads (ReadIniValues), texts whole, with WinampFolder
// replaced by the folder found when the plugin takes the settings as missing
// (the folder it would use is empty: then it opens this program). A
// DisplayMode that the plugin cannot list (outside 0 to 2) shows as 1.
IniValues LoadValues(IniStore& ini, const Surroundings& around);

// Blanks at both ends of each text removed (the profile reader drops them
// anyway) and a backslash put at the end of WinampFolder.
IniValues Normalized(const IniValues& values);

struct SettingsProblem {
  SettingsField Field;
  std::string Message;
};

struct SettingsReview {
  std::vector<SettingsProblem> Errors;    // the values cannot be saved
  std::vector<SettingsProblem> Warnings;  // the user may save them anyway
};

// Checks normalized values. Errors: an empty WinampFolder, a text longer than
// the plugin keeps (counted as written and with "%commander_path%" replaced),
// a line break, a character no Windows path holds, a display mode other than
// 0 to 2. Warnings: no "winamp.exe" in WinampFolder, an Editor that does not
// exist, an empty Editor or Settings (the matching command does nothing).
SettingsReview ReviewValues(const IniValues& values, const Surroundings& around);

// The line under the WinampFolder field, for the text typed so far.
std::string WinampFolderNote(std::string_view typed, const Surroundings& around);

// The dialog's texts, typed in Unicode (UTF-8), in the ANSI code page that
// lirobox.ini is written in. Each text with a character the code page lacks
// (it would be written as "?") gets an error in `problems`.
IniValues InIniCodePage(const IniValues& typed, std::vector<SettingsProblem>& problems);

// The read-only line that shows which playlist file the panel reads from the
// running player (UTF-8).
std::string PlaylistFileLine(const Surroundings& around);

enum class SaveOutcome {
  Saved,
  NotSavedUnchanged,  // a write failed; the file is as it was
  NotSavedChanged,    // a write failed and the old file could not be put back
};

// Writes every key, in the order of kIniKeys. WinampFolder goes last: a file cut short by a failed
// write then still reads as "settings missing" to the plugin. On a failed
// write the file is put back as it was.
SaveOutcome SaveValues(IniStore& ini, const IniValues& values);

}  // namespace lirobox
