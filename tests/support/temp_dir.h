#pragma once
// A fresh folder per test, removed afterwards, and byte-level file helpers.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "base/file_io.h"

namespace lirobox::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("lirobox-test-" + std::to_string(rd()));
      std::error_code ec;
      if (std::filesystem::create_directory(path_, ec)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  // A path in the folder as the library takes it (UTF-8 text); `name` is
  // UTF-8 too.
  std::string File(const std::string& name) const {
    const std::u8string folder = path_.u8string();
    std::string out(folder.begin(), folder.end());
    out += static_cast<char>(std::filesystem::path::preferred_separator);
    return out + name;
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
  std::string out;
  if (!ReadWholeFile(path, out)) return "<unreadable>";
  return out;
}

inline void WriteAll(const std::string& path, const std::string& data) {
  if (!WriteWholeFile(path, data)) std::abort();
}

}  // namespace lirobox::testing
