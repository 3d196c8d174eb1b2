// Putting a new tag into the file: over the old one in place, or through a
// complete, flushed copy that replaces the file in one step.
#include "metadata/tag_file_write.h"

#include <algorithm>
#include <vector>

#include "base/file_io.h"

namespace lirobox {

TagInfo HeaderOf(const TagInfo& info) {
  TagInfo h;
  static_cast<TagHeader&>(h) = info;
  h.FileSize = info.FileSize;
  return h;
}

namespace {

constexpr int64_t kCopyChunk = int64_t{1} << 20;

bool SameHeader(const TagInfo& a, const TagInfo& b) {
  return static_cast<const TagHeader&>(a) == b && a.FileSize == b.FileSize;
}

// Writes `buffer` and the file from `start` to its end into `temp`, flushed
// and closed; `created` tells whether `temp` was made (or emptied) here.
// Every file is closed on the way out.
bool CopyIntoTemp(const std::string& path, const std::string& temp, const TagInfo& info,
                  int64_t start, const std::string* buffer, bool& created) {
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
  if (buffer != nullptr && !out.Write(buffer->data(), static_cast<int64_t>(buffer->size()))) {
    return false;
  }
  if (!in.Seek(start)) return false;
  int64_t left = size - start;
  std::vector<char> chunk(static_cast<size_t>(std::min(left, kCopyChunk)));
  while (left > 0) {
    const int64_t n = std::min(left, kCopyChunk);
    if (!in.ReadExact(chunk.data(), n) || !out.Write(chunk.data(), n)) return false;
    left -= n;
  }
  if (!out.Flush()) return false;
  if (!out.Close()) return false;
  in.Close();
  return true;
}

}  // namespace

bool OverwriteTag(const std::string& path, std::string_view buffer) {
  AttributesForWrite attributes;  // put back unless the tag is written
  if (!FileExists(path) || !attributes.Clear(path)) return false;
  File f;
  if (!f.Open(path, OpenMode::ReadWrite)) return false;
  // Only the old tag's room is written: the file never grows here.
  const int64_t size = f.Size();
  if (size < static_cast<int64_t>(buffer.size())) return false;
  if (!f.Write(buffer.data(), static_cast<int64_t>(buffer.size()))) return false;
  if (!f.Flush()) return false;
  if (!f.Close()) return false;
  attributes.Keep();
  return true;
}

bool RewriteFile(const std::string& path, const std::string* buffer, const TagInfo* expected) {
  AttributesForWrite attributes;  // put back unless the file is replaced
  if (!FileExists(path) || !attributes.Clear(path)) return false;
  TagInfo info;
  if (!ReadTagHeader(path, info)) return false;
  if (buffer == nullptr && !info.IsId3()) return false;
  if (expected != nullptr && !SameHeader(info, *expected)) return false;
  // A tag that reaches past the end of the file gives 0: the whole file is
  // copied.
  const int64_t start = info.IsId3() ? TotalTagSize(info) : 0;
  const std::string temp = path + "~";
  // The file itself is replaced only by a complete, flushed copy; until then
  // it stays as it was.
  bool created = false;
  if (CopyIntoTemp(path, temp, info, start, buffer, created) && AtomicReplace(temp, path)) {
    attributes.Keep();
    return true;
  }
  if (created) DeleteFileAt(temp);
  return false;
}

}  // namespace lirobox
