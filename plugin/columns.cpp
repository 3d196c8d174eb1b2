// The column functions' answers (see columns.h).
#include "plugin/columns.h"

#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "metadata/exact_length.h"

namespace lirobox {

namespace {

// All or nothing: maxlen counts units of Char and includes the terminator. With maxlen 4, "abc"
// fits; "abcd" needs 5, so the buffer becomes an empty string and the result is false.
template <class Char>
bool CopyWhole(const std::basic_string<Char>& text, Char* buffer, int maxlen) {
  if (buffer == nullptr || maxlen < 1) return false;
  if (text.size() + 1 > static_cast<std::size_t>(maxlen)) {
    buffer[0] = Char{};
    return false;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = Char{};
  return true;
}

// Needs maxlen of at least 1, which DeclareField checks: with 0, maxlen - 1 would turn into a huge
// size_t and nothing would be cut.
void CopyCut(const char* text, char* buffer, int maxlen) {
  const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(maxlen - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

}  // namespace

int DeclareField(int index, int field_count, char* name, char* units, int maxlen) {
  const FieldInfo* field = index < field_count ? FieldAt(index) : nullptr;
  if (field == nullptr || name == nullptr || units == nullptr || maxlen < 1) {
    return ft_nomorefields;
  }
  CopyCut(field->name, name, maxlen);
  CopyCut(field->units, units, maxlen);
  return field->type;
}

bool CopyViewText(const std::string& text, char* buffer, int maxlen) {
  return CopyWhole(text, buffer, maxlen);
}

bool CopyViewText(const std::string& text, char16_t* buffer, int maxlen) {
  return CopyWhole(Utf8ToWide(text), buffer, maxlen);
}

ColumnValues::ColumnValues(std::size_t max_files, std::chrono::steady_clock::duration fresh_for)
    : cache_(max_files, fresh_for),
      fresh_for_(fresh_for),
      max_exact_(std::max<std::size_t>(max_files, 1)) {}

// Keeps the last analysis beside the cache, so further columns of the same file skip cache_.Get.
// recent_mutex_ is not held during that call, so a slow analysis does not block other threads
// here.
std::shared_ptr<const Analysis> ColumnValues::AnalysisOf(const std::string& path) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(recent_mutex_);
    if (recent_ && now < recent_until_ && recent_path_ == path) return recent_;
  }
  std::chrono::steady_clock::time_point checked;
  std::shared_ptr<const Analysis> analysis = cache_.Get(path, &checked);
  std::lock_guard lock(recent_mutex_);
  recent_path_ = path;
  recent_ = analysis;
  // Counted from checked, not from now, so this shortcut does not stretch the freshness period.
  recent_until_ = checked + fresh_for_;
  return analysis;
}

int ColumnValues::Get(const std::string& path, int index, int field_count, TextUnits units,
                      void* buffer, int maxlen, int flags, const PanelEntry& entry) {
  if (index < 0 || index >= field_count || FieldAt(index) == nullptr) return ft_nosuchfield;
  FieldSource source;
  static const TID3v1 no_id3v1;
  static const TID3v2 no_id3v2;
  static const TMPEGaudio no_mpeg;
  if (index == kFieldPosition || index == kFieldExists) {
    // The panel's own facts need no analysis, and are there for a file that
    // cannot be read.
    source.position = entry.position;
    source.exists = FileExists(path);
    return WriteFieldValue(ValueOf(index, no_id3v1, no_id3v2, no_mpeg, source), units, buffer,
                           maxlen);
  }
  const std::shared_ptr<const Analysis> analysis = AnalysisOf(path);
  if (!analysis->readable) return ft_fileerror;
  if (index != kFieldExactLength) {
    return analysis->fields.Write(index, units, buffer, maxlen);
  }
  // A file without frames has nothing to count: no walk, no delay.
  if (analysis->walk.first.Found) {
    const bool delay = (flags & CONTENT_DELAYIFSLOW) != 0;
    const std::optional<double> seconds = ExactSeconds(path, *analysis, delay);
    // With delay, no value means the walk is still to be done; without it, the walk was stopped.
    if (!seconds) return delay ? ft_delayed : ft_fieldempty;
    source.exact_seconds = *seconds;
  }
  return WriteFieldValue(ValueOf(index, no_id3v1, no_id3v2, no_mpeg, source), units, buffer,
                         maxlen);
}

// Answers from exact_ while the stamp matches; otherwise walks the file, unless delay is set.
// mutex_ is released during the walk so that Stop and StopAll can reach its flag.
std::optional<double> ColumnValues::ExactSeconds(const std::string& path,
                                                 const Analysis& analysis, bool delay) {
  std::atomic<bool> stop{false};
  {
    std::lock_guard lock(mutex_);
    auto it = exact_.find(path);
    if (it != exact_.end() && it->second.stamp == analysis.stamp) {
      exact_uses_.splice(exact_uses_.begin(), exact_uses_, it->second.use);
      return it->second.seconds;
    }
    if (delay) return std::nullopt;
    // walking_ points at a local variable, so the entry must be gone before this function returns.
    // Several threads may walk one path, each with its own flag.
    walking_.emplace(path, &stop);
  }
  const ExactLength counted = CountFrames(path, analysis.walk, &stop);

  std::lock_guard lock(mutex_);
  auto [first, last] = walking_.equal_range(path);
  for (auto it = first; it != last; ++it) {
    // Compared by address, to leave other walks of the same path registered.
    if (it->second == &stop) {
      walking_.erase(it);
      break;
    }
  }
  // A stopped walk stores nothing, so the next request starts afresh.
  if (counted.Stopped) return std::nullopt;
  ++walks_;
  // A failed count is stored as -1, which spares another walk until the stamp changes.
  const double seconds = counted.Counted ? counted.Seconds : -1;
  // Looked up again because another thread may have added or dropped the entry during the walk.
  auto it = exact_.find(path);
  if (it != exact_.end()) {
    exact_uses_.splice(exact_uses_.begin(), exact_uses_, it->second.use);
    it->second.stamp = analysis.stamp;
    it->second.seconds = seconds;
  } else {
    exact_uses_.push_front(path);
    exact_.emplace(path, Exact{analysis.stamp, seconds, exact_uses_.begin()});
    while (exact_.size() > max_exact_) {
      // The map entry goes first, while back() still names its path. With a limit of 2 and A the
      // older of A and B, adding C drops A.
      exact_.erase(exact_uses_.back());
      exact_uses_.pop_back();
    }
  }
  return seconds;
}

// Only raises the flags of walks now registered; it does not wait for them to end, and later walks
// are unaffected.
void ColumnValues::Stop(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto [first, last] = walking_.equal_range(path);
  for (auto it = first; it != last; ++it) it->second->store(true);
}

void ColumnValues::StopAll() {
  std::lock_guard lock(mutex_);
  for (auto& [path, stop] : walking_) stop->store(true);
}

}  // namespace lirobox
