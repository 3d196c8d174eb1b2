#pragma once
// What the panel's operations share: the platform, the settings as last read
// (at FsInit and at every listing), the player they name and the player's
// playlist file. Each operation keeps its own state and its own view of the
// playlist; this holds only what none of them owns.

#include <cstdint>
#include <string>

#include "player/player_link.h"
#include "player/playlist.h"
#include "plugin/plugin_platform.h"
#include "ini/tsettings.h"

namespace lirobox {

// The plugin's only folder: the player's playlist.
inline constexpr char kRootPath[] = "\\";
// The caption of the plugin's boxes.
inline constexpr char kBoxCaption[] = "Lirobox";
// An operation whose player did not answer before it changed anything.
inline constexpr char kPlayerNotAnswering[] = "The player does not answer. Nothing was changed.";
// A listing whose player did not answer.
inline constexpr char kListingNotAnswering[] =
    "The player does not answer. The panel shows its playlist as the player last wrote it.";

// The remote name without its leading backslash: the entry's path.
std::string EntryPath(const std::string& remoteName);
// Whether the remote name names an entry: a backslash and a path (the root
// "\" and names without the backslash name none).
bool NamesEntry(const std::string& remoteName);

class PanelContext {
 public:
  explicit PanelContext(PluginPlatform& platform) : platform_(platform) {}
  PanelContext(const PanelContext&) = delete;
  PanelContext& operator=(const PanelContext&) = delete;

  // FsInit: the number the host gave the plugin, and the settings read.
  void Init(int32_t pluginNumber) {
    pluginNumber_ = pluginNumber;
    LoadSettings();
  }
  int32_t PluginNumber() const { return pluginNumber_; }
  PluginPlatform& Platform() { return platform_; }
  const TSettings& Settings() const { return settings_; }
  // Reads lirobox.ini afresh.
  void LoadSettings() { settings_ = platform_.LoadSettings(); }
  // The player the settings name; while they are missing, one that is never
  // started and answers -1 (WinampExe is then a bare "winamp.exe", and
  // starting that would run whatever program of that name lies in the host's
  // current folder).
  PlayerLink& Player();
  // The player's playlist file: in the folder PlayerLink::PlaylistFolder
  // answers (WinampFolder for an older player), winamp.m3u8 or winamp.m3u as
  // PlayerPlaylistFile picks.
  PlayerPlaylist PlaylistFile();
  // Starts settings.exe beside the plugin.
  void StartSettingsProgram();

 private:
  PluginPlatform& platform_;
  int32_t pluginNumber_ = 0;
  TSettings settings_;
};

}  // namespace lirobox
