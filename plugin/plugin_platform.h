#pragma once
// What the panel's operations ask of Windows and of the file manager, and the
// file data of a listed entry. The operations (listing.h, playlist_edits.h,
// commands.h) reach Windows only through PluginPlatform, so they are tested
// natively with fakes; plugin_win.h is the real one. Every text is UTF-8.

#include <cstdint>
#include <optional>
#include <string>

#include "player/player_link.h"
#include "ini/tsettings.h"

namespace lirobox {

// The fields of a listed entry, as the host's find data holds them.
struct FindRecord {
  uint32_t Attributes = 0;
  uint64_t CreationTime = 0;    // FILETIME as one 64-bit value
  uint64_t LastAccessTime = 0;
  uint64_t LastWriteTime = 0;
  uint32_t SizeHigh = 0;
  uint32_t SizeLow = 0;
  uint32_t Reserved0 = 0;
  uint32_t Reserved1 = 0;
  std::string AlternateName;  // 8.3 name; at most 13 characters
  std::string FileName;
  // Reserved0, Reserved1 and AlternateName hold the file's own data; in
  // mode 0 they are left as the host gave them.
  bool FromFile = false;
};

// Everything the plugin asks of Windows and of its host.
class PluginPlatform {
 public:
  virtual ~PluginPlatform() = default;

  // lirobox.ini beside the plugin, read afresh.
  virtual TSettings LoadSettings() = 0;
  // Full file name of the plugin, set when it was loaded.
  virtual std::string PluginPath() = 0;
  // What Windows reports for the file (FindFirstFileW); false when the path
  // is not found. Called from the listing's worker threads too, several at
  // once: it must be thread-safe.
  virtual bool FillFindData(const std::string& path, FindRecord& record) = 0;
  // The last-write time of the file (FILETIME units); nullopt when there is
  // no file at the path.
  virtual std::optional<uint64_t> FileWriteTime(const std::string& path) = 0;
  // Returns once a file written from now on gets a last-write time later
  // than `time` (file systems keep times in steps of up to some
  // milliseconds); bounded.
  virtual void WaitPast(uint64_t time) = 0;
  // An information box owned by the host's main window; returns when closed.
  virtual void ShowInformation(const std::string& text, const std::string& caption) = 0;
  // Starts a program without waiting for it; a failed start is not reported.
  virtual void StartProgram(const std::string& application, const std::string& commandLine) = 0;
  // The folder the user picked, or "?" when the user cancelled.
  virtual std::string BrowseForFolder(const std::string& title) = 0;
  // Copies a file, replacing the target; false on failure.
  virtual bool CopyFileOver(const std::string& from, const std::string& to) = 0;
  // Asks the host to re-read the panel that shows the plugin's folder.
  virtual void RefreshPanel() = 0;
  // The host's progress report; 1 means the user asked to cancel.
  virtual int32_t Progress(int32_t pluginNumber, const std::string& source,
                           const std::string& target, int32_t percent) = 0;
  // The player link for the program winampExe; it lives as long as the
  // platform, or until the next call with another program.
  virtual PlayerLink& Player(const std::string& winampExe) = 0;
};

}  // namespace lirobox
