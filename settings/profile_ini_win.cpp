// lirobox.ini through GetPrivateProfileStringA / WritePrivateProfileStringA,
// the functions the plugin reads it with, so both see the same values.
#include "settings/profile_ini_win.h"

#include <windows.h>

#include "base/codepage.h"
#include "base/file_io.h"

namespace lirobox {
namespace {

// One value, or with key == nullptr the section's key names, NUL-separated.
// The buffer grows until the text fits: the dialog shows long values whole,
// so that they can be refused instead of silently cut.
std::string Profile(const std::string& path, const char* section, const char* key) {
  for (DWORD size = 1024;; size *= 4) {
    std::string buffer(size, '\0');
    DWORD got = GetPrivateProfileStringA(section, key, "", buffer.data(), size, path.c_str());
    // A cut value comes back as size - 1 bytes, a cut list as size - 2.
    if (got + 2 < size || size >= (1u << 24)) {
      buffer.resize(got);
      return buffer;
    }
  }
}

// The profile functions keep a file cache; this writes it out.
void FlushProfileCache(const std::string& path) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

}  // namespace

// path_ is in the ANSI code page, as the profile functions take it; the file
// layer takes UTF-8.
bool PrivateProfileIni::Exists() { return FileExists(AnsiToUtf8(path_)); }

std::optional<std::string> PrivateProfileIni::Read(std::string_view section, std::string_view key) {
  const std::string s(section), k(key);
  // A missing key reads as the default text; the key list tells it apart
  // from a key that is present and empty.
  const std::string names = Profile(path_, s.c_str(), nullptr);
  bool present = false;
  for (size_t from = 0; from < names.size() && !present;) {
    size_t end = names.find('\0', from);
    if (end == std::string::npos) end = names.size();
    present = lstrcmpiA(names.substr(from, end - from).c_str(), k.c_str()) == 0;
    from = end + 1;
  }
  if (!present) return std::nullopt;
  return Profile(path_, s.c_str(), k.c_str());
}

bool PrivateProfileIni::Write(std::string_view section, std::string_view key, std::string_view value) {
  const std::string s(section), k(key), v(value);
  if (!WritePrivateProfileStringA(s.c_str(), k.c_str(), v.c_str(), path_.c_str())) return false;
  FlushProfileCache(path_);
  return true;
}

bool PrivateProfileIni::TakeSnapshot(IniSnapshot& out) {
  out = {};
  out.Exists = Exists();
  return !out.Exists || ReadWholeFile(AnsiToUtf8(path_), out.Bytes);
}

bool PrivateProfileIni::Restore(const IniSnapshot& snapshot) {
  FlushProfileCache(path_);
  const std::string file = AnsiToUtf8(path_);
  if (!snapshot.Exists) return !FileExists(file) || DeleteFileAt(file);
  // Unchanged (a write that failed before touching it): nothing to put back,
  // and a read-only file could not be replaced anyway.
  std::string now;
  if (ReadWholeFile(file, now) && now == snapshot.Bytes) return true;
  // Write beside the file and swap, so a failure here cannot cut it short.
  const std::string fresh = file + "~";
  if (WriteWholeFile(fresh, snapshot.Bytes) && AtomicReplace(fresh, file)) return true;
  DeleteFileAt(fresh);
  return false;
}

}  // namespace lirobox
