// Three tag fields set on every MP3 file of a folder, for bench/set_run.sh:
//   set_bench columns FOLDER   as the file manager's "Change attributes" sets
//                              them through the column engine (ColumnEdits:
//                              three calls per file, one write, the end call)
//   set_bench library FOLDER   the peer: one library load and save per file
//                              (TID3v2 Load, three setters, Save)
// Title and Album get a value new in every run (the time), Year "2026", so
// every run writes every file. Exit status 0 when every file was written.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "columns/column_edits.h"
#include "metadata/id3v2.h"

namespace {

std::vector<std::string> Mp3Files(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() == ".mp3") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: set_bench columns|library FOLDER\n");
    return 1;
  }
  const std::string how = argv[1];
  const std::vector<std::string> files = Mp3Files(argv[2]);
  const std::string value =
      "Bench " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  int written = 0;
  if (how == "columns") {
    lirobox::ColumnEdits edits;
    for (const std::string& f : files) {
      bool ok = edits.Set(f, lirobox::kFieldTitle, value, lirobox::setflags_first_attribute) == 0;
      ok = edits.Set(f, lirobox::kFieldAlbum, value, 0) == 0 && ok;
      ok = edits.Set(f, lirobox::kFieldYear, "2026", lirobox::setflags_last_attribute) == 0 && ok;
      written += ok;
    }
    edits.Set(std::string(), -1, std::string(), 0);
    written = std::min(written, edits.Saves());
  } else if (how == "library") {
    for (const std::string& f : files) {
      lirobox::TID3v2 tag;
      tag.Load(f);
      tag.SetTitleUtf8(value);
      tag.SetAlbumUtf8(value);
      tag.SetYearUtf8("2026");
      written += tag.Save(f);
    }
  } else {
    std::fprintf(stderr, "set_bench: unknown way %s\n", how.c_str());
    return 1;
  }
  if (written != static_cast<int>(files.size())) {
    std::fprintf(stderr, "set_bench: %d of %zu files written\n", written, files.size());
    return 1;
  }
  return 0;
}
