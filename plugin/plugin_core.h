#pragma once
// The plugin's behaviour behind its exports: one Plugin binds the panel's
// operations, each in its own file with its own state: the listing and its
// workers (listing.h), the playlist edits, add and delete
// (playlist_edits.h), the copy out (copy_out.h), the commands (commands.h), and the column values of
// the listed entries (columns/column_values.h). It is free of Win32: what touches
// Windows (the settings file, file data, message boxes, the folder browser,
// program starts, the panel refresh, the progress callback, the player link)
// is reached through PluginPlatform (plugin_platform.h), so the whole of it
// is tested natively with fakes. plugin_exports.cpp binds the exports to one
// process-wide Plugin.
//
// Every text the core takes and gives (names, paths, settings, texts of
// boxes) is UTF-8. The exports convert at their edge: the Unicode entry
// points from and to UTF-16, the single-byte ones from and to the ANSI code
// page. The player's playlist is read where the player keeps it: in the
// folder PlayerLink::PlaylistFolder answers (WinampFolder for an older
// player), winamp.m3u8 or winamp.m3u as PlayerPlaylistFile picks.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "columns/column_edits.h"
#include "plugin/commands.h"
#include "plugin/copy_out.h"
#include "plugin/listing.h"
#include "plugin/panel_context.h"
#include "plugin/panel_fields.h"
#include "plugin/playlist_edits.h"
#include "plugin/plugin_platform.h"

namespace lirobox {

// The icon an entry shows: the player's current entry playing or paused, an
// entry whose file is missing, or the file manager's own; Delayed: not known
// without a look at the disk, to be asked again from a background thread.
enum class EntryIcon { Default, Playing, Paused, Missing, Delayed };

class Plugin {
 public:
  // listingWorkers: threads that prepare a listing's entries ahead of
  // FsFindNext (Listing).
  explicit Plugin(PluginPlatform& platform, int32_t listingWorkers = Listing::DefaultWorkers());
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  int32_t FsInit(int32_t pluginNr);
  // false: no entry (the host's INVALID_HANDLE_VALUE with ERROR_NO_MORE_FILES).
  bool FsFindFirst(const std::string& path, FindRecord& findData);
  bool FsFindNext(FindRecord& findData);
  int32_t FsFindClose();
  void FsStatusInfo(int32_t infoStartEnd, int32_t infoOperation);
  int32_t FsPutFile(const std::string& localName);
  // Copies the entry's file to localName (flags: FS_COPYFLAGS_*); a move is
  // refused (copy_out.h).
  // Safe to call from a background thread while the panel lists.
  int32_t FsGetFile(const std::string& remoteName, const std::string& localName, int32_t copyFlags);
  // The real file behind an entry of the last listing: its path; nullopt for
  // the root and for any name not listed. Safe to call from another thread
  // while a listing runs.
  std::optional<std::string> FsGetLocalName(const std::string& remoteName);
  // The entry's icon from what the last listing learnt. Only an entry whose
  // file the listing did not look at (display mode 0) needs the disk: Delayed
  // in the foreground, looked at (once) when `background`. Safe to call from
  // another thread while a listing runs.
  EntryIcon FsExtractCustomIcon(const std::string& remoteName, bool background);
  // The cover picture's bytes of an entry of the last listing (its front
  // cover, else its first picture), for the file manager's thumbnails;
  // nullopt for the root, a name not listed, a file without pictures or
  // one that cannot be read. Reads the tag's picture heads and the one
  // picture. Safe to call from another thread while a listing runs.
  std::optional<std::string> EntryCover(const std::string& remoteName);
  bool FsDeleteFile(const std::string& remoteName);
  int32_t FsExecuteFile(const std::string& remoteName, const std::string& verb);

  // The column functions. `remoteName` is the entry's remote name (leading
  // backslash); safe to call from another thread while a listing runs.
  int32_t FsContentGetValue(const std::string& remoteName, int32_t fieldIndex,
                            TextUnits units, void* fieldValue, int32_t maxlen, int32_t flags);
  // Ends a slow get running for the entry.
  void FsContentStopGetValue(const std::string& remoteName);
  // A set of "Change attributes" on an entry's tag text (ColumnEdits: each
  // file written once); remoteName empty: the end call, after which the
  // player reads its titles again when a file was written.
  int32_t FsContentSetValue(const std::string& remoteName, int32_t fieldIndex,
                            const std::string& valueUtf8, int32_t flags);

  // Drops every analysis kept: the cache's and the last play-time listing's
  // (not while a listing is open).
  void ForgetAnalyses();

  // Analyses kept for the columns and the play-time mode: enough for a
  // large playlist listed again.
  static constexpr std::size_t kKeptAnalyses = 20000;

  // One analysis per file version, shared by the listing and the columns;
  // the panel's column engine.
  ColumnValues Columns{kKeptAnalyses};
  // The sets of the panel's tag texts; a written file's analysis is
  // forgotten at once.
  ColumnEdits Edits{[this](const std::string& path) { Columns.Forget(path); }};

 private:
  // The player link and the settings serve one operation at a time: the
  // file manager may run a copy out in the background while the panel lists.
  std::mutex operationMutex_;
  PanelContext panel_;
  PlaylistAdd add_{panel_};
  PlaylistDelete delete_{panel_};
  PlaylistGet get_{panel_};
  Commands commands_{panel_};
  int savesAtLastEnd_ = 0;  // Edits.Saves() at the last end call of a set
  Listing listing_;  // last: its workers are joined before the rest goes
};

}  // namespace lirobox
