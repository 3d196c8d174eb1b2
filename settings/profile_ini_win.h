/*
 * Implements IniStore on the one file named by path_, given in the ANSI code page. No values are
 * held here, so reads, snapshot, writes and restore all work on the file's current state.
 */
#pragma once
// lirobox.ini through the Windows private-profile functions.
#include <string>

#include "settings/settings_logic.h"

namespace lirobox {

class PrivateProfileIni : public IniStore {
 public:
  explicit PrivateProfileIni(std::string path) : path_(std::move(path)) {}

  bool Exists() override;
  std::optional<std::string> Read(std::string_view section, std::string_view key) override;
  bool Write(std::string_view section, std::string_view key, std::string_view value) override;
  bool TakeSnapshot(IniSnapshot& out) override;
  bool Restore(const IniSnapshot& snapshot) override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lirobox
