#pragma once
// M3U playlist files as the plugin reads and writes them, and the index set
// of the entries to delete.
//
// Reading rules (the player writes single-byte text in the ANSI code page):
// - a line ends at a line feed (10); a carriage return (13) anywhere is
//   dropped from the line, so CR LF and LF both end a line;
// - a byte 26 (Ctrl-Z) ends the file for the reader;
// - a line holds at most 255 bytes: of a longer line the first 255 bytes are
//   kept and the rest of it is skipped (dropped carriage returns do not count);
// - the first line is the header ("#EXTM3U") and is dropped unread;
// - every following line starts an entry: a line whose first 8 bytes are
//   exactly "#EXTINF:" (case matters) is the entry's information line and the
//   line after it is the path; any other line is the path itself;
// - entries are numbered from 0 in file order, like the player's positions.
// Paths are compared byte for byte: no case folding, no trimming.
//
// A reader gives the lines as the file holds them (PlaylistText::AsWritten),
// or in UTF-8: from the ANSI code page (Ansi: winamp.m3u), or as they are
// from a UTF-8 file whose byte-order mark, when there is one, is dropped
// (Utf8: winamp.m3u8). A UTF-8 line holds at most 1023 UTF-16 units (the
// longest path the file manager passes) and is cut between characters.
//
// Written files start with "#EXTM3U" and end every line with CR LF.
//
// Nothing here throws; failures come back as false or std::nullopt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/file_io.h"

namespace lirobox {

inline constexpr size_t kMaxLineBytes = 255;
inline constexpr size_t kMaxUtf8LineUnits = 1023;
inline constexpr std::string_view kM3uHeader = "#EXTM3U";
inline constexpr std::string_view kInfoPrefix = "#EXTINF:";

// True when the first 8 bytes of the line are exactly "#EXTINF:".
bool IsInfoLine(std::string_view line);

// A growable list of int32 values: the index set of a delete. It may hold a
// value more than once; the order is the order of Add.
class TDynamicArrayI {
 public:
  void Add(int32_t value);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const std::vector<int32_t>& Items() const { return items_; }

 private:
  std::vector<int32_t> items_;
};

// How the lines of a playlist file are given (see the top of this file).
enum class PlaylistText { AsWritten, Ansi, Utf8 };

// The player's playlist file to read in `folder` (the player's playlist
// folder, ending in a separator): winamp.m3u8 when that file is there and
// not older than winamp.m3u by more than 2 seconds (the player writes both,
// in either order, and only the UTF-8 one holds every name), else
// winamp.m3u. A missing winamp.m3u is still the
// answer when there is no winamp.m3u8 either.
struct PlayerPlaylist {
  std::string path;
  bool utf8 = false;
  PlaylistText TextForm() const { return utf8 ? PlaylistText::Utf8 : PlaylistText::Ansi; }
};
PlayerPlaylist PlayerPlaylistFile(const std::string& folder);

// A playlist file opened for reading, line by line. The reader is bound to a
// path (Bind) and can be opened again from the start (Open) as often as
// needed. Other programs may still read the file while it is open.
class PlaylistReader {
 public:
  PlaylistReader() = default;
  PlaylistReader(const PlaylistReader&) = delete;
  PlaylistReader& operator=(const PlaylistReader&) = delete;

  // Binds the reader to a path; closes it when it was open.
  void Bind(const std::string& path, PlaylistText text = PlaylistText::AsWritten);
  void Bind(const PlayerPlaylist& playlist) { Bind(playlist.path, playlist.TextForm()); }
  const std::string& Path() const { return path_; }
  PlaylistText TextForm() const { return text_; }
  // Opens the bound file from its start (an open file is closed first).
  bool Open();
  // Bind(path, text), then Open().
  bool Open(const std::string& path, PlaylistText text = PlaylistText::AsWritten);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // True at the end of the data or at a Ctrl-Z; also when the reader is not
  // open or a read failed.
  bool AtEnd();
  // Reads one line (at most 255 bytes, carriage returns dropped; in the
  // form the reader gives, see PlaylistText). At the end
  // of the file the line is empty and the result is still true; false when
  // the reader is not open or a read fails.
  bool ReadLine(std::string& line);
  // Reads the next entry: one line, or, when that line is an information
  // line, the line after it. path gets the entry's path, info the
  // information line or empty. At the end of the file path is empty.
  bool ReadEntry(std::string& path);
  bool ReadEntry(std::string& path, std::string& info);
  // A read failed since the last Open.
  bool Failed() const { return failed_; }

 private:
  bool Fill();  // more bytes into buffer_; false at the end or on error
  bool ReadRawLine(std::string& line, size_t maxBytes);

  std::string path_;
  PlaylistText text_ = PlaylistText::AsWritten;
  bool firstLine_ = true;  // the next line is the file's first
  File file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;     // no byte after buffer_[end_ - 1]
  bool failed_ = false;
};

// The index of the first entry whose path equals `path` byte for byte, or -1.
// Opens the reader's bound file again from its start and leaves it open.
// std::nullopt when the file cannot be opened or read.
std::optional<int32_t> FindEntry(PlaylistReader& file, const std::string& path);

// A name as a line of a playlist file of the given form holds it: a line of
// a single-byte file (winamp.m3u) holds at most 255 bytes of the code page,
// so a longer name is cut there; a name the code page cannot hold matches no
// line of such a file and stays as it is, as does every name for a UTF-8
// file.
std::string AsInPlaylist(const std::string& name, PlaylistText text);

// A work playlist being written: "#EXTM3U" first, then one line per call,
// each ending in CR LF and written at once. Other programs may read the file
// while it is open, but not write it.
class PlaylistWriter {
 public:
  // Creates the file (an existing one is emptied) and writes "#EXTM3U".
  bool Create(const std::string& path);
  // The same, but fails when a file of that name exists: nothing of
  // another program's is overwritten.
  bool CreateNew(const std::string& path);
  bool WriteLine(std::string_view line);
  bool Close();
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  bool Start(const std::string& path, OpenMode mode);

  File file_;
};

// One entry as read: path, and the information line when there was one.
struct PlaylistEntry {
  std::string path;
  std::string info;
  bool hasInfo = false;
};

// The whole playlist read once, for a delete: entries by index and, for each
// path, its occurrences in file order. Looking a path up costs O(1) on
// average, so k look-ups in a playlist of n entries cost O(n + k) with the
// one read of the file.
class PlaylistSnapshot {
 public:
  PlaylistSnapshot() = default;
  PlaylistSnapshot(const PlaylistSnapshot&) = delete;
  PlaylistSnapshot& operator=(const PlaylistSnapshot&) = delete;
  PlaylistSnapshot(PlaylistSnapshot&&) = default;
  PlaylistSnapshot& operator=(PlaylistSnapshot&&) = default;

  // Reads the file at path (header dropped, entries as ReadEntry gives
  // them). On failure the snapshot is empty and the result false.
  bool Load(const std::string& path, PlaylistText text = PlaylistText::AsWritten);
  void Clear();

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  const PlaylistEntry& Entry(int32_t index) const { return entries_[static_cast<size_t>(index)]; }
  const std::vector<PlaylistEntry>& Entries() const { return entries_; }

  // The n-th call for a path gives its n-th occurrence, so deleting two
  // selected entries that hold the same path removes both; -1 once every
  // occurrence has been taken (or the path is not there).
  int32_t TakeEntry(std::string_view path);

 private:
  struct Occurrences {
    int32_t first = -1;  // lowest index with the path
    int32_t next = -1;   // next index TakeEntry gives, or -1
  };
  void Index();

  std::vector<PlaylistEntry> entries_;
  std::vector<int32_t> nextSame_;  // next index with the same path, or -1
  // Keys view the paths in entries_, which do not move once loaded.
  std::unordered_map<std::string_view, Occurrences> byPath_;
};

// The indices of the set that name entries of a playlist of `count` entries,
// ascending, each once. O(count + set size).
std::vector<int32_t> SortedIndices(const TDynamicArrayI& set, int32_t count);

// The lines of the snapshot without the deleted entries (deletedSorted as
// SortedIndices gives it), in file order: each kept entry's information line
// when it has one, then its path, as read. O(n + k).
std::vector<std::string> KeptLines(const PlaylistSnapshot& snapshot,
                                   const std::vector<int32_t>& deletedSorted);

// The position to restore after a delete, so the same entry stays current:
// saved less the deleted entries before it. When the current entry itself
// was deleted, the entry that now stands in its place, kept within the new
// length (the last entry when none follows; 0 when the playlist is now
// empty). A saved position of -1 (or any negative value: the player gave
// none) is returned unchanged. deletedSorted must be ascending and unique
// (SortedIndices).
int32_t RestoredPosition(int32_t saved, const std::vector<int32_t>& deletedSorted,
                         int32_t newLength);

}  // namespace lirobox
