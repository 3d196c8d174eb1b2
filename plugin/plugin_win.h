#pragma once
// The Windows side of the plugin: its settings file, file data, boxes, the
// folder browser, program starts, the panel refresh and the progress report.
// Paths and texts are UTF-8 (as the plugin core holds them) and reach
// Windows through the W functions.

#include <windows.h>

#include <string>

#include "plugin/plugin_core.h"
#include "plugin/wfx_win.h"

namespace lirobox {

// Set once when the DLL is loaded (from DllMain: no allocation, no other
// DLL's code). Read by PluginPath and LoadSettings.
void RecordLoad(HINSTANCE module);

// The plugin's icon for an entry (not Default or Delayed), small (the system's
// small icon size) or large; loaded once from the DLL's resources and kept
// for the life of the process. 0 when it cannot be loaded.
HICON EntryIconHandle(EntryIcon icon, bool small);

// lirobox.ini beside the plugin, read afresh; its values (ANSI) in UTF-8.
TSettings LoadSettings();
// The file manager's main window, or 0 when it is not found.
HWND FindTCWindow();
// What Windows reports for the file; false when it is not found.
bool FillFindData(const std::string& path, WIN32_FIND_DATAW& findData);
// Asks the file manager to re-read the panel (posted, not waited for).
void RefreshPanel();
// The folder the user picked, or "?" when the user cancelled.
std::string BrowseForFolder(const std::string& title);

// The one platform of the process. The progress callback is the one the
// last FsInit or FsInitW was given, in its form.
class WindowsPlatform final : public PluginPlatform {
 public:
  void SetProgressCallback(tProgressProc callback) {
    progress_ = callback;
    progressW_ = nullptr;
  }
  void SetProgressCallback(tProgressProcW callback) {
    progressW_ = callback;
    progress_ = nullptr;
  }

  TSettings LoadSettings() override;
  std::string PluginPath() override;
  bool FillFindData(const std::string& path, FindRecord& record) override;
  std::optional<uint64_t> FileWriteTime(const std::string& path) override;
  void WaitPast(uint64_t time) override;
  void ShowInformation(const std::string& text, const std::string& caption) override;
  void StartProgram(const std::string& application, const std::string& commandLine) override;
  std::string BrowseForFolder(const std::string& title) override;
  bool CopyFileOver(const std::string& from, const std::string& to) override;
  void RefreshPanel() override;
  int32_t Progress(int32_t pluginNumber, const std::string& source, const std::string& target,
                   int32_t percent) override;
  PlayerLink& Player(const std::string& winampExe) override;

 private:
  tProgressProc progress_ = nullptr;
  tProgressProcW progressW_ = nullptr;
  std::string playerExe_;
  std::unique_ptr<PlayerLink> player_;
};

}  // namespace lirobox
