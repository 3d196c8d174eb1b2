#pragma once
// The platform the panel benchmarks run the plugin on: the settings as the
// benchmark sets them, no boxes (printed), no programs, no folder browser, no
// panel refresh, no progress cancel, and the benchmark's own player. A
// benchmark overrides what it times: the file data, the playlist's write time.
#include <cstdio>
#include <optional>
#include <string>

#include "plugin/plugin_platform.h"

namespace lirobox::bench {

class BenchPlatformBase : public PluginPlatform {
 public:
  explicit BenchPlatformBase(PlayerLink& player) : player_(player) {}

  TSettings settings;

  TSettings LoadSettings() override { return settings; }
  std::string PluginPath() override { return "lirobox.wfx"; }
  bool FillFindData(const std::string&, FindRecord&) override { return false; }
  std::optional<uint64_t> FileWriteTime(const std::string&) override { return std::nullopt; }
  void WaitPast(uint64_t) override {}
  void ShowInformation(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "box: %s\n", text.c_str());
  }
  void StartProgram(const std::string&, const std::string&) override {}
  std::string BrowseForFolder(const std::string&) override { return "?"; }
  bool CopyFileOver(const std::string&, const std::string&) override { return false; }
  void RefreshPanel() override {}
  int32_t Progress(int32_t, const std::string&, const std::string&, int32_t) override { return 0; }
  PlayerLink& Player(const std::string&) override { return player_; }

 private:
  PlayerLink& player_;
};

}  // namespace lirobox::bench
