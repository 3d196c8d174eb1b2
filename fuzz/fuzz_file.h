#pragma once
// The readers under test open files, so each fuzz input is written to one
// scratch file per process first: in /dev/shm when there is one (no disk
// writes at thousands of runs a second), else in the temporary folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/file_io.h"

namespace lirobox::fuzz {

inline const std::string& ScratchPath() {
  static const std::string path = [] {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
    if (dir.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      dir = tmp && *tmp ? tmp : "/tmp";
    }
    std::string p = dir + "/lirobox-fuzz-" + std::to_string(getpid()) + ".mp3";
    std::atexit([] { unlink(ScratchPath().c_str()); });
    return p;
  }();
  return path;
}

// The input as the whole content of the scratch file.
inline const std::string& WriteScratch(const uint8_t* data, size_t size) {
  const std::string& path = ScratchPath();
  if (!WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  return path;
}

// A broken promise of the code under test: crash so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)    \
  do {                           \
    if (!(condition)) __builtin_trap(); \
  } while (0)

}  // namespace lirobox::fuzz
