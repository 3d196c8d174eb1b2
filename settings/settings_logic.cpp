/*
 * Decides what the settings dialog offers, accepts and writes to lirobox.ini. LoadValues supplies
 * the starting values, from the file or from ProposeDefaults; Normalized tidies what was typed,
 * InIniCodePage converts it, ReviewValues sorts its findings into errors and warnings, and
 * SaveValues writes the result or puts the old file back. Lengths are counted in bytes, so they
 * match what the plugin reads only for text already in the ini's code page. Disk, environment and
 * ini file are reached through callbacks, Surroundings and IniStore, which keeps the rules
 * themselves free of Windows calls.
 */
#include "settings/settings_logic.h"

#include "base/codepage.h"
#include "base/path_parts.h"

namespace lirobox {
namespace {

constexpr std::string_view kWinampExe = "winamp.exe";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

const char* FieldLabel(SettingsField field) {
  switch (field) {
    case SettingsField::WinampFolder: return "The Winamp folder";
    case SettingsField::Editor: return "The tag editor";
    case SettingsField::Settings: return "The settings program";
    case SettingsField::DisplayMode: return "The display mode";
    case SettingsField::ExtFilter: return "The extension list";
  }
  // Reached for a field that has no case above, so the messages still read as sentences.
  return "A value";
}

// The error for a text the plugin would cut, or an empty string.
std::string LengthProblem(SettingsField field, std::string_view value,
                          std::string_view commanderPath) {
  // The folder gets the smaller limit because the plugin appends the 10 bytes of "winamp.exe"
  // before it caps the path: 245 + 10 = 255.
  const size_t limit =
      field == SettingsField::WinampFolder ? kMaxWinampFolderBytes : kMaxText;
  const std::string why =
      field == SettingsField::WinampFolder
          ? " (255 once \"winamp.exe\" is added to it)"
          : "";
  const std::string advice =
      field == SettingsField::ExtFilter ? " Shorten the list." : " Choose a shorter path.";
  // As read: the plugin keeps 255 bytes of what the file holds.
  const size_t readLimit = field == SettingsField::WinampFolder &&
                                   value.find(kCommanderPathToken) == std::string_view::npos
                               ? limit
                               : kMaxText;
  // A folder written with the token may be longer in the file than the folder limit, since
  // replacing the token can shorten it: 250 bytes with the 16-byte %commander_path% replaced by
  // the 5 bytes of "c:\tc" come to 239, within 245.
  if (value.size() > readLimit) {
    return std::string(FieldLabel(field)) + " is " + std::to_string(value.size()) +
           " bytes long. The plugin uses at most " + std::to_string(readLimit) +
           " bytes of it" + (readLimit == limit ? why : std::string()) + " and would cut the rest." +
           advice;
  }
  // Replacing the token can also lengthen a value that passed the first test, so the expanded text
  // is measured on its own.
  const std::string expanded = ExpandCommanderPath(value, commanderPath);
  if (expanded.size() > limit) {
    return std::string(FieldLabel(field)) + " is " + std::to_string(expanded.size()) +
           " bytes long once %commander_path% is replaced by \"" + LowerAscii(commanderPath) +
           "\". The plugin uses at most " + std::to_string(limit) + " bytes of it" + why +
           " and would cut the rest." + advice;
  }
  return {};
}

bool HoldsControlCharacter(std::string_view text) {
  for (char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would count as control characters.
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// Characters that no Windows file name holds. A character that the ANSI code
// page lacks reaches us as '?', so this also catches text the plugin could
// not pass to Windows.
bool HoldsPathForbiddenCharacter(std::string_view text) {
  return text.find_first_of("\"*<>?|") != std::string_view::npos;
}

}  // namespace

// Rewrites a path below the file manager's folder to start with the token, and returns other paths
// unchanged. With "C:\tc\" as the folder, "c:\TC\plug\a.exe" becomes "%commander_path%plug\a.exe";
// with "C:\tc" it becomes "%commander_path%\plug\a.exe". Either way, expanding it gives one
// separator at the joint.
std::string UnderCommanderPath(std::string_view path, std::string_view commanderPath) {
  std::string_view base = commanderPath;
  // Noted before the loop below strips the separators, because the joint depends on it.
  const bool baseEndsInSeparator = !base.empty() && IsSeparator(base.back());
  while (!base.empty() && IsSeparator(base.back())) base.remove_suffix(1);
  // An empty base would match the start of every path and put the token before all of them.
  if (base.empty() || path.size() < base.size()) return std::string(path);
  if (LowerAscii(path.substr(0, base.size())) != LowerAscii(base)) return std::string(path);
  std::string_view rest = path.substr(base.size());
  if (!rest.empty() && !IsSeparator(rest.front())) return std::string(path);  // C:\tc2 is not under C:\tc
  // The plugin puts the variable's value in place of the token as it is; keep
  // the separator it already ends with from being doubled.
  if (baseEndsInSeparator && !rest.empty()) rest.remove_prefix(1);
  return std::string(kCommanderPathToken) + std::string(rest);
}

// Empty stays empty: a lone backslash would name the root of the drive and get past the check for
// a missing folder in ReviewValues.
std::string WithTrailingBackslash(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && !IsSeparator(out.back())) out.push_back('\\');
  return out;
}

// The order of the result matters, as ChooseWinampFolder takes the first candidate that holds the
// player.
std::vector<std::string> InstallFolderCandidates(
    const std::function<std::optional<std::string>(const char*)>& getenv) {
  // A 32-bit program on 64-bit Windows sees the x86 folder as ProgramFiles;
  // ProgramW6432 names the other one. The player is a 32-bit program.
  static constexpr const char* kVariables[] = {"ProgramFiles(x86)", "ProgramFiles", "ProgramW6432"};
  std::vector<std::string> out;
  for (const char* name : kVariables) {
    std::optional<std::string> value = getenv(name);
    // A blank value would otherwise yield "Winamp\", a path relative to the current folder.
    if (!value || TrimBlanks(*value).empty()) continue;
    std::string folder = WithTrailingBackslash(TrimBlanks(*value)) + "Winamp\\";
    bool seen = false;
    // Two variables often name the same folder; the comparison ignores ASCII case, and the first
    // spelling is kept.
    for (const std::string& f : out) seen = seen || LowerAscii(f) == LowerAscii(folder);
    if (!seen) out.push_back(folder);
  }
  return out;
}

// The running player's own folder wins over the candidates, but only if it holds a file named
// winamp.exe, the name the plugin will start. An empty result means that no folder was found.
std::string ChooseWinampFolder(const std::optional<std::string>& runningPlayerExe,
                               const std::vector<std::string>& candidates,
                               const std::function<bool(const std::string&)>& fileExists) {
  if (runningPlayerExe) {
    std::string folder = FolderOf(*runningPlayerExe);
    // Joined without adding a separator, so this relies on FolderOf leaving the closing one in
    // place.
    if (!folder.empty() && fileExists(folder + std::string(kWinampExe))) return folder;
  }
  for (const std::string& folder : candidates) {
    if (fileExists(WithTrailingBackslash(folder) + std::string(kWinampExe))) {
      return WithTrailingBackslash(folder);
    }
  }
  return {};
}

// ProgramFolder must end in a separator, since the file names are appended directly. The two
// programs are stored with the token where possible, so they still resolve after the file
// manager's folder is moved; the Winamp folder is taken as found.
IniValues ProposeDefaults(const Surroundings& around) {
  IniValues v;
  v.WinampFolder = around.FoundWinampFolder;
  v.Editor = UnderCommanderPath(around.ProgramFolder + "lirotag.exe", around.CommanderPath);
  v.Settings = UnderCommanderPath(around.ProgramFolder + "settings.exe", around.CommanderPath);
  return v;  // DisplayMode, ExtFilter, BlockDead, DisableMulti: the struct's defaults
}

IniValues LoadValues(IniStore& ini, const Surroundings& around) {
  if (!ini.Exists()) return ProposeDefaults(around);
  // The fallback stands in only for a key that is absent. A key that is present but empty stays
  // empty, so a tag editor the user cleared is not filled in again.
  IniValues v = ReadIniValues([&ini](const char* section, const char* key, const char* fallback) {
    return ini.Read(section, key).value_or(fallback);
  });
  // Tested in the form the plugin would use, so a value that comes out empty there is replaced as
  // well.
  if (PathAsUsed(v.WinampFolder, around.CommanderPath).empty()) v.WinampFolder = around.FoundWinampFolder;
  // The dialog offers modes 0 to 2; a higher number from the file would match none of them.
  if (v.DisplayMode > 2) v.DisplayMode = IniValues().DisplayMode;
  return v;
}

IniValues Normalized(const IniValues& values) {
  IniValues v = values;
  // Trimming comes first: "C:\Winamp " becomes "C:\Winamp\", while the other order would leave the
  // blank inside, as "C:\Winamp \".
  v.WinampFolder = WithTrailingBackslash(TrimBlanks(v.WinampFolder));
  v.Editor = std::string(TrimBlanks(v.Editor));
  v.Settings = std::string(TrimBlanks(v.Settings));
  v.ExtFilter = std::string(TrimBlanks(v.ExtFilter));
  return v;
}

SettingsReview ReviewValues(const IniValues& values, const Surroundings& around) {
  SettingsReview review;
  auto error = [&review](SettingsField f, std::string m) {
    review.Errors.push_back({f, std::move(m)});
  };
  auto warning = [&review](SettingsField f, std::string m) {
    review.Warnings.push_back({f, std::move(m)});
  };

  // Holds a reference into values, so the table copies no text.
  struct Text {
    SettingsField field;
    const std::string& value;
    bool isPath;
  };
  const Text texts[] = {
      {SettingsField::WinampFolder, values.WinampFolder, true},
      {SettingsField::Editor, values.Editor, true},
      {SettingsField::Settings, values.Settings, true},
      {SettingsField::ExtFilter, values.ExtFilter, false},
  };

  if (values.WinampFolder.empty()) {
    error(SettingsField::WinampFolder,
          "Choose the Winamp folder: without it the plugin cannot show the playlist.");
  }
  for (const Text& t : texts) {
    // A field gets at most one error about its characters, but the length test further down is
    // separate and can add a second.
    if (HoldsControlCharacter(t.value)) {
      error(t.field, std::string(FieldLabel(t.field)) +
                         " holds a line break or another control character.");
    } else if (t.isPath && HoldsPathForbiddenCharacter(t.value)) {
      error(t.field, std::string(FieldLabel(t.field)) +
                         " holds a character that no Windows path holds (\" * < > ? |). "
                         "A character that the system code page lacks turns into \"?\".");
    }
    std::string tooLong = LengthProblem(t.field, t.value, around.CommanderPath);
    if (!tooLong.empty()) error(t.field, std::move(tooLong));
  }
  if (values.DisplayMode < 0 || values.DisplayMode > 2) {
    error(SettingsField::DisplayMode, "Choose one of the three display modes.");
  }
  // Paths with errors are not probed, so warnings appear only once the errors are gone.
  if (!review.Errors.empty()) return review;

  // Calling an empty std::function throws, so without a probe the existence warnings are left out.
  const bool canProbe = static_cast<bool>(around.FileExists);
  const std::string folder = ExpandCommanderPath(values.WinampFolder, around.CommanderPath);
  if (canProbe && !around.FileExists(folder + std::string(kWinampExe))) {
    warning(SettingsField::WinampFolder,
            "The folder \"" + folder + "\" holds no winamp.exe. The plugin starts the player "
            "and reads its playlist there.");
  }
  if (values.Editor.empty()) {
    warning(SettingsField::Editor,
            "No tag editor is set: \"properties\" on a playlist entry will do nothing.");
  } else {
    const std::string editor = ExpandCommanderPath(values.Editor, around.CommanderPath);
    if (canProbe && !around.FileExists(editor)) {
      warning(SettingsField::Editor, "The tag editor \"" + editor + "\" does not exist.");
    }
  }
  // Existence is not probed here: the plugin tests this value only for emptiness.
  if (values.Settings.empty()) {
    warning(SettingsField::Settings,
            "The settings program is empty: \"properties\" on the plugin's folder will not "
            "open this window.");
  }
  return review;
}

// Normalizes the text first, so the note describes the folder as it would be saved, not as it
// stands half typed. Without a way to probe the disk the note is empty.
std::string WinampFolderNote(std::string_view typed, const Surroundings& around) {
  IniValues v;
  v.WinampFolder = std::string(typed);
  v = Normalized(v);
  if (v.WinampFolder.empty()) return "Choose the folder that holds winamp.exe.";
  std::string tooLong = LengthProblem(SettingsField::WinampFolder, v.WinampFolder,
                                      around.CommanderPath);
  // The limit is written out in this text and has to change together with kMaxWinampFolderBytes.
  if (!tooLong.empty()) return "Too long for the plugin (at most 245 bytes).";
  if (!around.FileExists) return {};
  const std::string folder = ExpandCommanderPath(v.WinampFolder, around.CommanderPath);
  return around.FileExists(folder + std::string(kWinampExe))
             ? "winamp.exe is in this folder."
             : "This folder holds no winamp.exe.";
}

// Returns a converted copy and appends to problems without clearing it. The text is converted even
// where a problem was found, with the lost characters replaced, so the caller must look at
// problems before saving the result.
IniValues InIniCodePage(const IniValues& typed, std::vector<SettingsProblem>& problems) {
  IniValues v = typed;
  struct Text {
    SettingsField field;
    // A reference into v: assigning through the table changes the copy that is returned, although
    // the table itself is const.
    std::string& value;
  };
  const Text texts[] = {
      {SettingsField::WinampFolder, v.WinampFolder},
      {SettingsField::Editor, v.Editor},
      {SettingsField::Settings, v.Settings},
      {SettingsField::ExtFilter, v.ExtFilter},
  };
  for (const Text& t : texts) {
    // Has to come before the conversion, after which a lost character can no longer be told from a
    // typed "?".
    if (!FitsCodePage(t.value)) {
      problems.push_back(
          {t.field, std::string(FieldLabel(t.field)) + " holds a character that the system code page (" +
                        std::to_string(CodePageNumber()) +
                        ") lacks. lirobox.ini is written in that code page, so the plugin would read "
                        "\"?\" in its place. Choose a name without it."});
    }
    t.value = Utf8ToAnsi(t.value);
  }
  return v;
}

std::string PlaylistFileLine(const Surroundings& around) {
  return around.RunningPlaylistFile.empty() ? "(no player is running)" : around.RunningPlaylistFile;
}

// Writes the keys one at a time, so a failure midway would leave old and new values mixed; the
// snapshot is there to undo that. If the third write fails, the first two are taken back by
// Restore, and the caller learns whether that worked.
SaveOutcome SaveValues(IniStore& ini, const IniValues& values) {
  IniSnapshot before;
  // Without a snapshot there would be no way back, so nothing is written.
  if (!ini.TakeSnapshot(before)) return SaveOutcome::NotSavedUnchanged;
  bool wrote = false;
  for (const IniKey& key : kIniKeys) {
    if (!ini.Write(key.Section, key.Key, IniText(values, key))) {
      // Nothing to put back when not even the first write went through.
      if (!wrote || ini.Restore(before)) return SaveOutcome::NotSavedUnchanged;
      // Reached only when at least one key was written and Restore failed: the file may now differ
      // from both the old and the new settings.
      return SaveOutcome::NotSavedChanged;
    }
    wrote = true;
  }
  return SaveOutcome::Saved;
}

}  // namespace lirobox
