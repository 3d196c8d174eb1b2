// One ID3v2 save that rewrites the whole file, for bench/rewrite_run.sh:
// loads the tag of FILE, sets a 5,000-byte comment and saves. A tag longer
// than the 4,096 bytes that a rewrite pads to never takes a save in place, so
// every run copies the file into "FILE~", flushes it and replaces FILE, and
// the file's bytes stay the same from run to run.
//   rewrite_bench FILE
// Exit status 0 when the save succeeded and replaced the file (a new inode),
// 1 otherwise.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "metadata/id3v2.h"

namespace {
ino_t Inode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rewrite_bench FILE\n");
    return 1;
  }
  const std::string path = argv[1];
  const ino_t before = Inode(path);
  lirobox::TID3v2 tag;
  if (!tag.Load(path)) return 1;
  tag.SetComment(std::string(5000, 'c'));
  if (!tag.Save(path)) {
    std::fprintf(stderr, "rewrite_bench: the save failed\n");
    return 1;
  }
  if (Inode(path) == before) {
    std::fprintf(stderr, "rewrite_bench: the file was saved in place, not rewritten\n");
    return 1;
  }
  return 0;
}
