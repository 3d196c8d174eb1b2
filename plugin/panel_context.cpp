/*
 * Looks the player up again from the current settings on each call, so reloaded settings take
 * effect at the next request.
 */
#include "plugin/panel_context.h"

#include "base/path_parts.h"
#include "ini/lirobox_ini.h"

namespace lirobox {
namespace {

class NoPlayer final : public PlayerLink {
 public:
  bool PlayerWindowFound() override { return false; }
  int32_t SendStartingPlayer(uint32_t, int32_t, int32_t) override { return -1; }
  void AddToPlaylist(const std::string&) override {}
};

}  // namespace

bool NamesEntry(const std::string& remoteName) {
  // The size test also keeps an empty name from being indexed: "\" gives false, "\a" true.
  return remoteName.size() >= 2 && remoteName[0] == '\\';
}

std::string EntryPath(const std::string& remoteName) {
  // An empty name is returned as it is because substr(1) would throw on it.
  return remoteName.empty() ? remoteName : remoteName.substr(1);
}

PlayerLink& PanelContext::Player() {
  static NoPlayer none;
  if (!settings_.Valid) return none;
  return platform_.Player(settings_.WinampExe);
}

PlayerPlaylist PanelContext::PlaylistFile() {
  return PlayerPlaylistFile(Player().PlaylistFolder(settings_.WinampFolder));
}

void PanelContext::StartSettingsProgram() {
  platform_.StartProgram(FolderOf(platform_.PluginPath()) + "settings.exe", "");
}

}  // namespace lirobox
