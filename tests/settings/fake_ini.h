#pragma once
// An in-memory lirobox.ini for the settings logic, with a write that can be
// made to fail, and a text rendering to compare whole files.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_logic.h"

namespace lirobox::testing {

class FakeIni : public IniStore {
 public:
  using Key = std::pair<std::string, std::string>;  // section, key

  bool exists = false;
  std::map<Key, std::string> values;
  int failWriteAt = 0;       // the n-th Write (1-based) fails; 0: none
  bool failSnapshot = false;
  bool failRestore = false;
  int writes = 0;
  std::vector<std::string> writeOrder;  // "section/key" of each successful write

  void Set(const std::string& section, const std::string& key, const std::string& value) {
    exists = true;
    values[{section, key}] = value;
  }

  bool Exists() override { return exists; }

  std::optional<std::string> Read(std::string_view section, std::string_view key) override {
    auto it = values.find({std::string(section), std::string(key)});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }

  bool Write(std::string_view section, std::string_view key, std::string_view value) override {
    ++writes;
    if (writes == failWriteAt) return false;
    exists = true;
    values[{std::string(section), std::string(key)}] = std::string(value);
    writeOrder.push_back(std::string(section) + "/" + std::string(key));
    return true;
  }

  bool TakeSnapshot(IniSnapshot& out) override {
    if (failSnapshot) return false;
    out.Exists = exists;
    out.Bytes = Render();
    saved_ = values;
    return true;
  }

  bool Restore(const IniSnapshot& snapshot) override {
    if (failRestore) return false;
    exists = snapshot.Exists;
    values = saved_;
    return true;
  }

  // "section/key=value" lines in key order; "<none>" for a missing file.
  std::string Render() const {
    if (!exists) return "<none>";
    std::string out;
    for (const auto& [k, v] : values) out += k.first + "/" + k.second + "=" + v + "\n";
    return out;
  }

 private:
  std::map<Key, std::string> saved_;
};

}  // namespace lirobox::testing
