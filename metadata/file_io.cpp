/*
 * Holds the platform-neutral part of the file layer: a fault counter, the moves of File, and
 * whole-file helpers. The file operations on either platform call Hit or HitOpen before they touch
 * the system, so arming a number makes that call in the sequence report failure. The counters are
 * plain globals shared by all File objects, without locking.
 */
#include "metadata/file_io.h"

#include <utility>

namespace lirobox {

namespace fault {
namespace {
int g_fail_at = 0;
int g_count = 0;
int g_opens = 0;
bool g_fired = false;
}  // namespace

void Arm(int fail_at) {
  g_fail_at = fail_at;
  g_count = 0;
  g_opens = 0;
  g_fired = false;
}
void Disarm() { Arm(0); }
int Count() { return g_count; }
int Opens() { return g_opens; }
bool Fired() { return g_fired; }
bool Hit() {
  ++g_count;
  // Counting starts at 1 and fires once: after Arm(3) the third call fails and the fourth passes.
  // With 0 nothing fails but calls are still counted.
  if (g_fail_at > 0 && g_count == g_fail_at) {
    g_fired = true;
    return true;
  }
  return false;
}
bool HitOpen() {
  ++g_opens;
  return Hit();
}
}  // namespace fault

File::~File() { Close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      size_(std::exchange(other.size_, -1)),
      position_(std::exchange(other.position_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The handle held so far must be closed first, or overwriting handle_ would leak it.
    Close();
    handle_ = std::exchange(other.handle_, -1);
    size_ = std::exchange(other.size_, -1);
    position_ = std::exchange(other.position_, -1);
  }
  return *this;
}

bool File::IsOpen() const { return handle_ != -1; }

bool File::ReadExact(void* buffer, int64_t n) { return Read(buffer, n) == n; }

bool ReadWholeFile(const std::string& path, std::string& out) {
  File f;
  if (!f.Open(path, OpenMode::Read)) return false;
  int64_t size = f.Size();
  if (size < 0) return false;
  out.assign(static_cast<size_t>(size), '\0');
  int64_t got = size == 0 ? 0 : f.Read(out.data(), size);
  if (got < 0) return false;
  // The file may have shrunk since Size, so the string is cut to the bytes really read.
  out.resize(static_cast<size_t>(got));
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  File f;
  if (!f.Open(path, OpenMode::Create)) return false;
  if (!f.Write(data.data(), static_cast<int64_t>(data.size()))) return false;
  return f.Close();
}

}  // namespace lirobox
