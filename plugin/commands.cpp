#include "plugin/commands.h"

#include <optional>
#include <string_view>

#include "lirobox_version.h"
#include "ini/lirobox_ini.h"
#include "plugin/wfx_constants.h"

namespace lirobox {
namespace {

constexpr char kSavedName[] = "Lirobox.m3u";
constexpr char kSavedUtf8Name[] = "Lirobox.m3u8";
constexpr char kSaveTitle[] = "Save playlist";
constexpr std::string_view kQuote = "quote ";

// The command of a verb: lower-cased, every "quote " removed.
std::string CommandOf(const std::string& verb) {
  std::string command = LowerAscii(verb);
  for (std::size_t at; (at = command.find(kQuote)) != std::string::npos;) {
    command.erase(at, kQuote.size());
  }
  return command;
}

}  // namespace

std::string Commands::AboutText() {
  return std::string("Lirobox ") + LIROBOX_VERSION +
         "\nShows Winamp's playlist as a folder: copy files in to add them, delete entries to "
         "remove them, open an entry to play it.";
}

int32_t Commands::Execute(const std::string& remoteName, const std::string& verb,
                          bool listedRoot) {
  int32_t result = FS_EXEC_OK;
  const TSettings& settings = panel_.Settings();
  PluginPlatform& platform = panel_.Platform();
  if (!settings.Valid) return FS_EXEC_ERROR;

  const std::string command = CommandOf(verb);
  if (command == "save") {
    panel_.Player().WritePlaylist();
    // The copy is still made: of the playlist as the player last wrote it.
    if (panel_.Player().NotAnswering()) platform.ShowInformation(kListingNotAnswering, kBoxCaption);
    std::string folder = platform.BrowseForFolder(kSaveTitle);
    if (folder != "?") {
      if (!folder.ends_with('\\')) folder += '\\';
      // The copy keeps the source's form: a UTF-8 playlist is saved as .m3u8.
      const PlayerPlaylist source = panel_.PlaylistFile();
      // A copy that fails (a read-only Lirobox.m3u, a full disk) is an error
      // the file manager shows; the file there stays as it was.
      const std::string target = folder + (source.utf8 ? kSavedUtf8Name : kSavedName);
      if (!platform.CopyFileOver(source.path, target)) result = FS_EXEC_ERROR;
    }
  } else if (command == "about") {
    platform.ShowInformation(AboutText(), kBoxCaption);
  }

  if (remoteName == kRootPath && verb == "properties") {
    if (settings.SettingsPath.empty()) return FS_EXEC_ERROR;
    // SettingsPath is only the switch: the program is the one beside the plugin.
    panel_.StartSettingsProgram();
    return FS_EXEC_OK;
  }
  if (!listedRoot) return result;

  if (verb == "open") {
    PlayerLink& player = panel_.Player();
    player.WritePlaylist();
    if (player.NotAnswering()) {
      platform.ShowInformation(kPlayerNotAnswering, kBoxCaption);
      return result;
    }
    const PlayerPlaylist file = panel_.PlaylistFile();
    PlaylistReader playlist;
    playlist.Bind(file);
    std::optional<int32_t> index =
        FindEntry(playlist, AsInPlaylist(EntryPath(remoteName), file.TextForm()));
    playlist.Close();  // before the player is asked to act
    if (!index) return result;  // unreadable playlist: nothing is sent
    player.SetPlaylistPos(*index);
    player.Stop();
    player.Play();
  } else if (verb == "properties") {
    // The editor takes the remote name itself, leading backslash included.
    if (!settings.EditorPath.empty()) {
      platform.StartProgram(settings.EditorPath, remoteName);
      givenToEditor_.push_back(EntryPath(remoteName));
      if (givenToEditor_.size() > kEditedKept) givenToEditor_.pop_front();
    }
  }
  return result;
}

}  // namespace lirobox
