#include "player/playlist.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/codepage.h"
#include "player/winamp_messages.h"

namespace lirobox {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr char kCtrlZ = 26;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// A UTF-8 line is read up to this many bytes before it is cut to
// kMaxUtf8LineUnits: four bytes a character, and a byte-order mark.
constexpr size_t kMaxUtf8LineBytes = 4 * kMaxUtf8LineUnits + kUtf8Bom.size();

// Cuts a UTF-8 text after the last whole character that fits in maxUnits
// UTF-16 units (a character above U+FFFF takes two).
void CapUtf8Units(std::string& text, size_t maxUnits) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t need = lead >= 0xF0 ? 2 : 1;
    if (units + need > maxUnits) {
      text.resize(i);
      return;
    }
    units += need;
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
}

void AppendLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kCrLf);
}

// One flag per entry of a playlist of `count` entries: in the set or not.
// Values outside 0..count-1 name no entry and are left out.
std::vector<char> IndexMask(const TDynamicArrayI& set, int32_t count) {
  std::vector<char> mask(static_cast<size_t>(std::max<int32_t>(count, 0)), 0);
  for (int32_t v : set.Items()) {
    if (v >= 0 && v < count) mask[static_cast<size_t>(v)] = 1;
  }
  return mask;
}

}  // namespace

PlayerPlaylist PlayerPlaylistFile(const std::string& folder) {
  const std::string ansi = folder + kWinampPlaylistName;
  const std::string utf8 = folder + kWinampPlaylistUtf8Name;
  FileStamp utf8Stamp, ansiStamp;
  if (!FileStampOf(utf8, utf8Stamp)) return {ansi, false};
  // The player writes both files of one request within moments, in either
  // order; a winamp.m3u8 older by more than that is another player's.
  if (FileStampOf(ansi, ansiStamp) &&
      utf8Stamp.write_time + 2 * kStampTicksPerSecond < ansiStamp.write_time) {
    return {ansi, false};
  }
  return {utf8, true};
}

bool IsInfoLine(std::string_view line) { return line.substr(0, kInfoPrefix.size()) == kInfoPrefix; }

// ---- TDynamicArrayI ----

void TDynamicArrayI::Add(int32_t value) { items_.push_back(value); }

// ---- PlaylistReader ----

void PlaylistReader::Bind(const std::string& path, PlaylistText text) {
  Close();
  path_ = path;
  text_ = text;
}

bool PlaylistReader::Open() {
  Close();
  failed_ = false;
  firstLine_ = true;
  if (!file_.Open(path_, OpenMode::Read)) return false;
  if (buffer_.size() != kReadChunk) buffer_.assign(kReadChunk, 0);
  return true;
}

bool PlaylistReader::Open(const std::string& path, PlaylistText text) {
  Bind(path, text);
  return Open();
}

void PlaylistReader::Close() {
  file_.Close();
  pos_ = end_ = 0;
  eof_ = false;
}

bool PlaylistReader::Fill() {
  pos_ = end_ = 0;
  if (eof_ || failed_ || !file_.IsOpen()) return false;
  int64_t got = file_.Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
  if (got < 0) {
    failed_ = true;
    eof_ = true;
    return false;
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ = static_cast<size_t>(got);
  // A Ctrl-Z ends the file for the reader: nothing after it is read.
  if (const void* z = std::memchr(buffer_.data(), kCtrlZ, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(z) - buffer_.data());
    eof_ = true;
  }
  return end_ > 0;
}

bool PlaylistReader::AtEnd() {
  if (!file_.IsOpen() || failed_) return true;
  if (pos_ < end_) return false;
  return !Fill();
}

bool PlaylistReader::ReadLine(std::string& line) {
  const bool first = firstLine_;
  firstLine_ = false;
  if (text_ != PlaylistText::Utf8) {
    if (!ReadRawLine(line, kMaxLineBytes)) return false;
    if (text_ == PlaylistText::Ansi) line = AnsiToUtf8(line);
    return true;
  }
  if (!ReadRawLine(line, kMaxUtf8LineBytes)) return false;
  if (first && line.starts_with(kUtf8Bom)) line.erase(0, kUtf8Bom.size());
  CapUtf8Units(line, kMaxUtf8LineUnits);
  return true;
}

bool PlaylistReader::ReadRawLine(std::string& line, size_t maxBytes) {
  line.clear();
  if (!file_.IsOpen() || failed_) return false;
  for (;;) {
    if (pos_ == end_ && !Fill()) return !failed_;  // end of file: the line so far
    const char* start = buffer_.data() + pos_;
    size_t avail = end_ - pos_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    size_t take = nl ? static_cast<size_t>(nl - start) : avail;
    for (size_t i = 0; i < take && line.size() < maxBytes; ++i) {
      if (start[i] != '\r') line.push_back(start[i]);
    }
    // Bytes past the cap are skipped up to the line feed.
    pos_ += take;
    if (nl) {
      ++pos_;
      return true;
    }
  }
}

bool PlaylistReader::ReadEntry(std::string& path) {
  std::string info;
  return ReadEntry(path, info);
}

bool PlaylistReader::ReadEntry(std::string& path, std::string& info) {
  info.clear();
  if (!ReadLine(path)) return false;
  if (IsInfoLine(path)) {
    info.swap(path);
    if (!ReadLine(path)) return false;
  }
  return true;
}

std::optional<int32_t> FindEntry(PlaylistReader& file, const std::string& path) {
  if (!file.Open()) return std::nullopt;
  std::string line;
  if (!file.ReadLine(line)) return std::nullopt;  // the header
  int32_t index = -1;
  while (!file.AtEnd()) {
    ++index;
    if (!file.ReadEntry(line)) return std::nullopt;
    if (line == path) return index;
  }
  if (file.Failed()) return std::nullopt;
  return -1;
}

std::string AsInPlaylist(const std::string& name, PlaylistText text) {
  if (text == PlaylistText::Utf8) return name;
  // A name the code page cannot hold matches no line of an ANSI file.
  const std::string ansi = Utf8ToAnsi(name);
  if (ansi.size() <= kMaxLineBytes || AnsiToUtf8(ansi) != name) return name;
  return AnsiToUtf8(ansi.substr(0, kMaxLineBytes));
}

// ---- PlaylistWriter ----

bool PlaylistWriter::Create(const std::string& path) { return Start(path, OpenMode::Create); }

bool PlaylistWriter::CreateNew(const std::string& path) { return Start(path, OpenMode::CreateNew); }

bool PlaylistWriter::Start(const std::string& path, OpenMode mode) {
  if (!file_.Open(path, mode)) return false;
  if (!WriteLine(kM3uHeader)) {
    file_.Close();
    return false;
  }
  return true;
}

bool PlaylistWriter::WriteLine(std::string_view line) {
  if (!file_.IsOpen()) return false;
  std::string data;
  data.reserve(line.size() + kCrLf.size());
  AppendLine(data, line);
  return file_.Write(data.data(), static_cast<int64_t>(data.size()));
}

bool PlaylistWriter::Close() { return file_.Close(); }

// ---- PlaylistSnapshot ----

void PlaylistSnapshot::Clear() {
  byPath_.clear();
  nextSame_.clear();
  entries_.clear();
}

bool PlaylistSnapshot::Load(const std::string& path, PlaylistText text) {
  Clear();
  PlaylistReader file;
  file.Bind(path, text);
  std::string line;
  if (!file.Open() || !file.ReadLine(line)) return false;  // the header
  while (!file.AtEnd()) {
    if (entries_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) break;
    PlaylistEntry e;
    if (!file.ReadEntry(e.path, e.info)) {
      Clear();
      return false;
    }
    e.hasInfo = !e.info.empty();
    entries_.push_back(std::move(e));
  }
  if (file.Failed()) {
    Clear();
    return false;
  }
  Index();
  return true;
}

void PlaylistSnapshot::Index() {
  nextSame_.assign(entries_.size(), -1);
  byPath_.reserve(entries_.size());
  // From the last entry to the first, so each path's chain runs in file order.
  for (size_t i = entries_.size(); i-- > 0;) {
    auto [it, inserted] = byPath_.try_emplace(std::string_view(entries_[i].path));
    if (!inserted) nextSame_[i] = it->second.first;
    it->second.first = static_cast<int32_t>(i);
    it->second.next = static_cast<int32_t>(i);
  }
}

int32_t PlaylistSnapshot::TakeEntry(std::string_view path) {
  auto it = byPath_.find(path);
  if (it == byPath_.end()) return -1;
  int32_t index = it->second.next;
  if (index != -1) it->second.next = nextSame_[static_cast<size_t>(index)];
  return index;
}

std::vector<int32_t> SortedIndices(const TDynamicArrayI& set, int32_t count) {
  std::vector<char> mask = IndexMask(set, count);
  std::vector<int32_t> out;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i]) out.push_back(static_cast<int32_t>(i));
  }
  return out;
}

std::vector<std::string> KeptLines(const PlaylistSnapshot& snapshot,
                                   const std::vector<int32_t>& deletedSorted) {
  std::vector<std::string> lines;
  auto next = deletedSorted.begin();
  for (int32_t i = 0; i < snapshot.Count(); ++i) {
    if (next != deletedSorted.end() && *next == i) {
      ++next;
      continue;
    }
    const PlaylistEntry& e = snapshot.Entry(i);
    if (e.hasInfo) lines.push_back(e.info);
    lines.push_back(e.path);
  }
  return lines;
}

int32_t RestoredPosition(int32_t saved, const std::vector<int32_t>& deletedSorted,
                         int32_t newLength) {
  if (saved < 0) return saved;
  auto before = std::lower_bound(deletedSorted.begin(), deletedSorted.end(), saved) -
                deletedSorted.begin();
  // When the entry at `saved` was deleted, the first kept entry after it now
  // has this index.
  int64_t pos = static_cast<int64_t>(saved) - before;
  if (newLength <= 0) return 0;
  if (pos >= newLength) return newLength - 1;
  return static_cast<int32_t>(pos);
}

}  // namespace lirobox
