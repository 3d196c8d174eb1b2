#pragma once
// The plugin's behaviour behind its exports: the listing, the add and delete
// operations and the commands. It is free of Win32: what touches Windows
// (the settings file, file data, message boxes, the folder browser, program
// starts, the panel refresh, the progress callback, the player link) is
// reached through PluginPlatform, so the whole of it is tested natively with
// fakes. plugin_exports.cpp binds the exports to one process-wide Plugin.
//
// Every text the core takes and gives (names, paths, settings, texts of
// boxes) is UTF-8. The exports convert at their edge: the Unicode entry
// points from and to UTF-16, the single-byte ones from and to the ANSI code
// page. The player's playlist is read where the player keeps it: in the
// folder PlayerLink::PlaylistFolder answers (WinampFolder for an older
// player), winamp.m3u8 or winamp.m3u as PlayerPlaylistFile picks.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "base/path_parts.h"
#include "ini/tsettings.h"
#include "metadata/mpeg_audio.h"
#include "player/player_link.h"
#include "player/playlist.h"
#include "plugin/columns.h"
#include "plugin/listing_ahead.h"
#include "plugin/panel_rules.h"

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

class Plugin {
 public:
  explicit Plugin(PluginPlatform& platform);
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  // Ends a listing still open (its workers are joined).
  ~Plugin();

  int32_t FsInit(int32_t pluginNr);
  // false: no entry (the host's INVALID_HANDLE_VALUE with ERROR_NO_MORE_FILES).
  bool FsFindFirst(const std::string& path, FindRecord& findData);
  bool FsFindNext(FindRecord& findData);
  int32_t FsFindClose();
  void FsStatusInfo(int32_t infoStartEnd, int32_t infoOperation);
  int32_t FsPutFile(const std::string& localName);
  int32_t FsGetFile();
  bool FsDeleteFile(const std::string& remoteName);
  int32_t FsExecuteFile(const std::string& remoteName, const std::string& verb);

  // The column functions. `remoteName` is the entry's remote name (leading
  // backslash); safe to call from another thread while a listing runs.
  int32_t FsContentGetValue(const std::string& remoteName, int32_t fieldIndex,
                            TextUnits units, void* fieldValue, int32_t maxlen, int32_t flags);
  // Ends a slow get running for the entry.
  void FsContentStopGetValue(const std::string& remoteName);

  // Drops every analysis kept: the cache's and the last play-time listing's
  // (not while a listing is open).
  void ForgetAnalyses();

  // Analyses kept for the columns and the play-time mode: enough for a
  // large playlist listed again.
  static constexpr std::size_t kKeptAnalyses = 20000;

  // The text of the "about" box.
  static std::string AboutText();

  // The suffix added to the work playlist's name when it is written in UTF-8.
  static constexpr char kUtf8Suffix = '8';

  // Process-wide state, public for the tests that look at it.
  TSettings Settings;
  int32_t PluginNumber = 0;
  std::string CurrentPath;
  PlaylistReader PlaylistIn;
  int32_t ListLength = 0;
  int32_t ListedCount = 0;
  // Threads that prepare entries of a listing in modes 1 and 2 ahead of
  // FsFindNext (the file data and, in mode 2, the play time); 0: none, the
  // foreground prepares each entry. Read at each FsFindFirst.
  int32_t ListingWorkers = DefaultListingWorkers();
  // How far the workers may run ahead of the entry handed out last.
  static constexpr std::size_t kListingWindow = 256;
  // One worker per core, at most 4.
  static int32_t DefaultListingWorkers();
  int32_t SavedPosition = -1;
  // One analysis per file version, shared by the listing and the columns.
  ColumnValues Columns{kKeptAnalyses};

 private:
  // How far an add is: none open, open, or its work playlist could not be
  // created (every file offered then gets FS_FILE_WRITEERROR).
  enum class AddState { None, Open, Broken };

  PlayerLink& Player();
  void LoadSettings();
  // The player's playlist file, by the one rule (see the top of this file).
  PlayerPlaylist PlaylistFile();
  // Binds PlaylistIn to the player's playlist file.
  void BindPlaylist();
  // A name as the bound playlist can hold it: a winamp.m3u line holds at
  // most 255 bytes of the code page.
  std::string AsInPlaylist(const std::string& name) const;
  // Writes the work playlist: the ANSI TempPlaylist when every line fits the
  // code page, else TempPlaylist + kUtf8Suffix in UTF-8. The path written,
  // or nullopt on failure.
  std::optional<std::string> WriteWorkPlaylist(const std::vector<std::string>& lines);
  void DeleteWorkPlaylists();
  void StartSettingsProgram();
  bool NextEntry(std::string& path);
  // The 1-based index of the entry in the last listing; 0 when not listed.
  int32_t PositionOf(const std::string& path);
  // An entry of the open listing and what was prepared for it.
  struct ListedEntry {
    std::string path;
    FindRecord facts;                     // the file data; all zero when not found
    FileStamp stamp;                      // the version of the file the data is of
    std::optional<uint32_t> playSeconds;  // mode 2: the play time, once known
    std::shared_ptr<const Analysis> analysis;  // mode 2: where the play time came from
  };
  // An entry of the last play-time listing and its analysis.
  struct TimedEntry {
    std::string path;
    std::shared_ptr<const Analysis> analysis;
  };
  // Reads the file data of entry `index` and, while analyseAhead_, its play
  // time; runs on the listing's workers or in the foreground.
  void PrepareEntry(std::size_t index);
  // The play time of entry `index`: from the last play-time listing's entry
  // at the same place when that is the same version of the same file (no
  // look-up at all), else from the analysis cache.
  uint32_t PlaySeconds(std::size_t index);
  // Hands out entry `index` of the open listing.
  void FillEntry(std::size_t index, FindRecord& findData, bool report);
  // Joins the listing's workers and drops its entries.
  void EndListing();

  // Whether the add filters take the file; nullopt when the playlist file
  // could not be read for the duplicate test.
  std::optional<bool> Accepts(const std::string& localName);
  void OpenAdd();
  void FinishAdd();
  void AbandonAdd();
  void OpenDelete();
  void FinishDelete();
  void DropDelete();

  PluginPlatform& platform_;
  AddState addState_ = AddState::None;
  PlaylistWriter AdditionsOut;     // the ANSI work playlist, line by line
  std::vector<std::string> addedLines_;  // the same lines in UTF-8
  bool addNeedsUtf8_ = false;            // a line does not fit the code page
  // The open delete: the index set and the playlist as read once at the
  // first look-up (with the n-th look-up of a path taking its n-th entry).
  std::optional<TDynamicArrayI> DeleteSet;
  PlaylistSnapshot deleteSnapshot_;
  bool snapshotRead_ = false;
  // The player wrote its playlist file for this delete (its last-write time
  // moved past the one before the request, or it is new).
  bool playlistWritten_ = false;
  // The entries of the last listing and their first positions, for the
  // Position column (asked from the file manager's background thread too).
  std::mutex positionsMutex_;
  std::unordered_map<std::string, int32_t> positions_;
  int32_t entriesRead_ = 0;
  // The open listing: its entries in playlist order, the next one to hand
  // out, and the workers preparing them.
  std::vector<ListedEntry> listed_;
  std::size_t nextListed_ = 0;
  std::atomic<bool> analyseAhead_{false};
  bool timedListing_ = false;  // the open listing is a play-time listing
  // The last play-time listing's entries, by place: read by the workers,
  // replaced only while none runs.
  std::vector<TimedEntry> lastTimed_;
  ListingAhead ahead_;  // last: joined before the members its workers use
};

}  // namespace lirobox
