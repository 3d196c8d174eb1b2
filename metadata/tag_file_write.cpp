// Putting a new tag into the file: over the old one in place through a
// rollback journal, or through a complete, flushed copy that replaces the
// file in one step (or, for a file with several names, is copied over it
// through a redo journal). Formats in tag_file_write.h.
#include "metadata/tag_file_write.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/file_io.h"

namespace lirobox {

TagInfo HeaderOf(const TagInfo& info) {
  TagInfo h;
  static_cast<TagHeader&>(h) = info;
  h.FileSize = info.FileSize;
  return h;
}

std::string JournalPathOf(const std::string& path) { return path + ".liroboxjournal"; }

namespace {

constexpr int64_t kCopyChunk = int64_t{1} << 20;
constexpr char kJournalMagic[8] = {'L', 'R', 'B', 'X', 'J', 'N', 'L', '1'};
constexpr char kRedoMagic[8] = {'L', 'R', 'B', 'X', 'R', 'E', 'D', 'O'};
constexpr int64_t kJournalHead = 8 + 8 + 8 + 8;
constexpr int64_t kRedoTrailer = 8 + 8 + 4;

// CRC-32 (IEEE 802.3, reflected), continued from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const char* data, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t GetLe(const char* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(p[i]);
  return value;
}

bool SameHeader(const TagInfo& a, const TagInfo& b) {
  return static_cast<const TagHeader&>(a) == b && a.FileSize == b.FileSize;
}

enum class Found { Nothing, Done, Failed };

// The rollback journal of `path`, applied and removed.
Found RollBack(const std::string& path) {
  const std::string journal = JournalPathOf(path);
  bool exists = false;
  if (!ProbeFile(journal, exists)) return Found::Failed;
  if (!exists) return Found::Nothing;
  std::string j;
  if (!ReadWholeFile(journal, j)) return Found::Failed;
  const int64_t size = static_cast<int64_t>(j.size());
  bool good = size >= kJournalHead + 4 && std::memcmp(j.data(), kJournalMagic, 8) == 0;
  int64_t old_size = 0, offset = 0, count = 0;
  if (good) {
    old_size = static_cast<int64_t>(GetLe(j.data() + 8, 8));
    offset = static_cast<int64_t>(GetLe(j.data() + 16, 8));
    count = static_cast<int64_t>(GetLe(j.data() + 24, 8));
    good = old_size >= 0 && offset >= 0 && count >= 0 && count <= size &&
           kJournalHead + count + 4 == size && offset + count <= old_size &&
           Crc32(0, j.data(), static_cast<size_t>(size - 4)) == GetLe(j.data() + size - 4, 4);
  }
  if (good) {
    bool file_there = false;
    if (!ProbeFile(path, file_there)) return Found::Failed;
    if (file_there) {
      // The journal is complete, so it was flushed before the file was
      // touched: the old bytes and the old size make the old file again.
      AttributesForWrite attributes;  // put back unless the file is mended
      attributes.Clear(path);         // outcome ignored: the open tells
      File f;
      if (!f.Open(path, OpenMode::ReadWrite)) return Found::Failed;
      if (count > 0 && (!f.Seek(offset) || !f.Write(j.data() + kJournalHead, count))) {
        return Found::Failed;
      }
      if (!f.Seek(old_size) || !f.Truncate() || !f.Flush() || !f.Close()) return Found::Failed;
      attributes.Keep();
    }
  }
  // A torn journal: the file was never written to. Either way it goes now.
  if (!DeleteFileAt(journal)) return Found::Failed;
  FlushFolderOf(journal);  // outcome ignored: applying it again would change nothing
  return good ? Found::Done : Found::Nothing;
}

// The redo "<path>~" of a file with several names, copied over the file
// when it is complete, then removed.
Found FinishCopy(const std::string& path) {
  const std::string temp = path + "~";
  bool exists = false;
  if (!ProbeFile(temp, exists)) return Found::Failed;
  if (!exists) return Found::Nothing;
  File in;
  if (!in.Open(temp, OpenMode::Read)) return Found::Failed;
  const int64_t size = in.Size();
  if (size < 0) return Found::Failed;
  if (size < kRedoTrailer) return Found::Nothing;  // not a redo journal: not ours
  char trailer[kRedoTrailer];
  if (in.ReadAt(size - kRedoTrailer, trailer, kRedoTrailer) != kRedoTrailer) return Found::Failed;
  const int64_t content = size - kRedoTrailer;
  if (std::memcmp(trailer, kRedoMagic, 8) != 0 ||
      static_cast<int64_t>(GetLe(trailer + 8, 8)) != content) {
    return Found::Nothing;
  }
  std::vector<char> chunk(static_cast<size_t>(std::min(std::max<int64_t>(content, 1), kCopyChunk)));
  uint32_t crc = 0;
  for (int64_t at = 0; at < content;) {
    const int64_t n = std::min(content - at, kCopyChunk);
    if (in.ReadAt(at, chunk.data(), n) != n) return Found::Failed;
    crc = Crc32(crc, chunk.data(), static_cast<size_t>(n));
    at += n;
  }
  if (crc != GetLe(trailer + 16, 4)) return Found::Nothing;  // torn: never copied
  AttributesForWrite attributes;  // put back unless the copy is finished
  attributes.Clear(path);         // outcome ignored: the open tells
  File out;
  if (!out.Open(path, OpenMode::ReadWrite)) return Found::Failed;
  for (int64_t at = 0; at < content;) {
    const int64_t n = std::min(content - at, kCopyChunk);
    if (in.ReadAt(at, chunk.data(), n) != n || !out.Seek(at) || !out.Write(chunk.data(), n)) {
      return Found::Failed;
    }
    at += n;
  }
  if (!out.Seek(content) || !out.Truncate() || !out.Flush() || !out.Close()) return Found::Failed;
  in.Close();
  if (!DeleteFileAt(temp)) return Found::Failed;
  FlushFolderOf(temp);  // outcome ignored: copying it again would change nothing
  attributes.Keep();
  return Found::Done;
}

// Both of the above, for a path whose links are resolved.
Found Recover(const std::string& target) {
  const Found back = RollBack(target);
  if (back == Found::Failed) return back;
  const Found copy = FinishCopy(target);
  if (copy == Found::Failed) return copy;
  return back == Found::Done || copy == Found::Done ? Found::Done : Found::Nothing;
}

// A writer's first step: a save that did not end is finished first. When it
// had to be, the caller's tag was built from a file that was not the old
// one, so nothing more is written now.
bool NothingPending(const std::string& target) { return Recover(target) == Found::Nothing; }

bool WriteInPlace(const std::string& path, int64_t offset, std::string_view data, int64_t new_size,
                  int64_t expected_size) {
  const int64_t length = static_cast<int64_t>(data.size());
  File f;
  if (!f.Open(path, OpenMode::ReadWrite)) return false;
  const int64_t size = f.Size();
  if (size < 0 || (expected_size >= 0 && size != expected_size)) return false;
  if (new_size == kSameSize) new_size = size;
  if (offset < 0 || offset > size || new_size < 0 || offset + length > new_size) return false;
  // What the write loses: the bytes it overwrites and those it cuts off.
  const int64_t lo = std::min(offset, new_size);
  const int64_t hi = std::max(lo, new_size < size ? size : std::min(size, offset + length));
  std::string journal;
  journal.reserve(static_cast<size_t>(kJournalHead + (hi - lo) + 4));
  journal.append(kJournalMagic, 8);
  PutLe(journal, static_cast<uint64_t>(size), 8);
  PutLe(journal, static_cast<uint64_t>(lo), 8);
  PutLe(journal, static_cast<uint64_t>(hi - lo), 8);
  journal.resize(static_cast<size_t>(kJournalHead + (hi - lo)));
  if (hi > lo && f.ReadAt(lo, journal.data() + kJournalHead, hi - lo) != hi - lo) return false;
  PutLe(journal, Crc32(0, journal.data(), journal.size()), 4);

  // The journal is on the disk, under its name, before the file is touched.
  // CreateNew: a journal already there is never overwritten.
  const std::string journal_path = JournalPathOf(path);
  {
    File j;
    if (!j.Open(journal_path, OpenMode::CreateNew)) return false;
    if (!j.Write(journal.data(), static_cast<int64_t>(journal.size())) || !j.Flush() ||
        !j.Close() || !FlushFolderOf(journal_path)) {
      j.Close();
      DeleteFileAt(journal_path);  // the file is untouched; a torn journal is harmless too
      return false;
    }
  }
  bool written = length == 0 || (f.Seek(offset) && f.Write(data.data(), length));
  // A write that ends past the old end grows the file to there; any other
  // new size is set by cutting (or extending) the file.
  if (written && new_size != size && !(new_size > size && offset + length == new_size)) {
    written = f.Seek(new_size) && f.Truncate();
  }
  written = written && f.Flush() && f.Close();
  if (written && DeleteFileAt(journal_path)) {
    // A journal that came back after a power cut would undo a save that
    // was reported done (outcome ignored: the file is new either way).
    FlushFolderOf(journal_path);
    return true;
  }
  // The old bytes go back now (the journal goes with them).
  f.Close();
  RollBack(path);
  return false;
}

// Writes `buffer` and the file from `start` to its end into `temp`, flushed
// and closed; `created` tells whether `temp` was made (or emptied) here.
// With `redo`, the trailer that marks a complete redo journal follows.
// Every file is closed on the way out.
bool CopyIntoTemp(const std::string& path, const std::string& temp, const TagInfo& info,
                  int64_t start, const std::string* buffer, bool redo, bool& created) {
  File in;
  if (!in.Open(path, OpenMode::Read)) return false;
  const int64_t size = in.Size();
  // The size must still be the one the header was judged by.
  if (size < 0 || size != info.FileSize || start < 0 || start > size) return false;
  // An old "~" file may be read-only; it is replaced anyway.
  if (FileExists(temp)) ClearAttributes(temp);
  File out;
  if (!out.Open(temp, OpenMode::Create)) return false;
  created = true;
  uint32_t crc = 0;
  int64_t content = 0;
  if (buffer != nullptr) {
    if (!out.Write(buffer->data(), static_cast<int64_t>(buffer->size()))) return false;
    if (redo) crc = Crc32(crc, buffer->data(), buffer->size());
    content += static_cast<int64_t>(buffer->size());
  }
  if (!in.Seek(start)) return false;
  int64_t left = size - start;
  std::vector<char> chunk(static_cast<size_t>(std::min(left, kCopyChunk)));
  while (left > 0) {
    const int64_t n = std::min(left, kCopyChunk);
    if (!in.ReadExact(chunk.data(), n) || !out.Write(chunk.data(), n)) return false;
    // Only a redo journal carries a checksum: a plain copy costs no more
    // than copying.
    if (redo) crc = Crc32(crc, chunk.data(), static_cast<size_t>(n));
    content += n;
    left -= n;
  }
  if (redo) {
    std::string trailer(kRedoMagic, 8);
    PutLe(trailer, static_cast<uint64_t>(content), 8);
    PutLe(trailer, crc, 4);
    if (!out.Write(trailer.data(), kRedoTrailer)) return false;
  }
  if (!out.Flush()) return false;
  if (!out.Close()) return false;
  in.Close();
  return true;
}

}  // namespace

bool WriteInPlaceJournaled(const std::string& path, int64_t offset, std::string_view data,
                           int64_t new_size, int64_t expected_size) {
  std::string target;
  if (!ResolveLinks(path, target)) return false;
  return WriteInPlace(target, offset, data, new_size, expected_size);
}

bool RecoverInterruptedSave(const std::string& path) {
  std::string target;
  if (!ResolveLinks(path, target)) return false;
  return Recover(target) != Found::Failed;
}

bool OverwriteTag(const std::string& path, std::string_view buffer) {
  std::string target;
  if (!ResolveLinks(path, target) || !NothingPending(target)) return false;
  AttributesForWrite attributes;  // put back unless the tag is written
  if (!FileExists(target) || !attributes.Clear(target)) return false;
  // Only the old tag's room is written: the file never grows here.
  if (!WriteInPlace(target, 0, buffer, kSameSize, -1)) return false;
  attributes.Keep();
  return true;
}

bool RewriteFile(const std::string& path, const std::string* buffer, const TagInfo* expected) {
  std::string target;
  if (!ResolveLinks(path, target) || !NothingPending(target)) return false;
  AttributesForWrite attributes;  // put back unless the file is replaced
  if (!FileExists(target) || !attributes.Clear(target)) return false;
  TagInfo info;
  if (!ReadTagHeader(target, info)) return false;
  if (buffer == nullptr && !info.IsId3()) return false;
  if (expected != nullptr && !SameHeader(info, *expected)) return false;
  // A file with more names than this one is copied over in place: a
  // replace would give this name a file of its own and leave the others
  // with the old content.
  const int64_t links = LinkCount(target);
  if (links < 1) return false;
  const bool in_place = links > 1;
  // A tag that reaches past the end of the file gives 0: the whole file is
  // copied.
  const int64_t start = info.IsId3() ? TotalTagSize(info) : 0;
  const std::string temp = target + "~";
  // The file itself is replaced only by a complete, flushed copy; until then
  // it stays as it was.
  bool created = false;
  if (!CopyIntoTemp(target, temp, info, start, buffer, in_place, created)) {
    if (created) DeleteFileAt(temp);
    return false;
  }
  if (in_place) {
    // From here the complete redo journal finishes the save, now or (when a
    // step fails twice) at the next RecoverInterruptedSave.
    if (FinishCopy(target) == Found::Done || FinishCopy(target) == Found::Done) {
      attributes.Keep();
      return true;
    }
    return false;
  }
  if (AtomicReplace(temp, target)) {
    attributes.Keep();
    return true;
  }
  DeleteFileAt(temp);
  return false;
}

}  // namespace lirobox
