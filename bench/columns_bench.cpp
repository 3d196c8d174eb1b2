// Every column of every file in a list, asked as the file manager asks: a
// foreground get (CONTENT_DELAYIFSLOW) of each field, then, with `all`, a
// background get of each field answered ft_delayed (Exact length). Prints
// the files, the analyses, the file opens and the frame walks it took, and
// a checksum of the answers so that nothing is optimised away. Timed from
// outside by bench/columns_run.sh.
//   columns_bench fast|all LIST_FILE
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/list_file.h"
#include "base/file_io.h"
#include "columns/column_values.h"

using namespace lirobox;

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "fast") != 0 && std::strcmp(argv[1], "all") != 0)) {
    std::fprintf(stderr, "usage: columns_bench fast|all LIST_FILE\n");
    return 2;
  }
  const bool all = std::strcmp(argv[1], "all") == 0;
  // The paths are read as they are asked for, as the file manager hands
  // them over one at a time.
  std::size_t files = 0;
  ForEachListed(argv[2], [&](const std::string&) { ++files; });
  ColumnValues columns(files + 1);
  fault::Arm(0);  // counts the opens, fails nothing
  unsigned long checksum = 0;
  unsigned char buffer[1024];
  ForEachListed(argv[2], [&](const std::string& path) {
    for (int field = 0; field < kContentFieldCount; ++field) {
      int type = columns.Get(path, field, TextUnits::Wide, buffer, sizeof buffer,
                             CONTENT_DELAYIFSLOW);
      if (type == ft_delayed && all) {
        type = columns.Get(path, field, TextUnits::Wide, buffer, sizeof buffer, 0);
      }
      checksum = checksum * 31 + static_cast<unsigned>(type) + buffer[0];
    }
  });
  std::printf("files %zu analyses %d opens %d walks %d checksum %lu\n", files,
              columns.Cache().Analyses(), fault::Opens(), columns.FrameWalks(), checksum);
  return 0;
}
