// One copy out of the panel (F5), for bench/copy_out_run.sh: the plugin's own
// copy of SOURCE to TARGET, over an existing TARGET, with its progress
// reports (counted, never stopping), as the file manager asks for it.
//   copy_out_bench SOURCE TARGET
// Exit status 0 when the copy answered FS_FILE_OK, 1 otherwise.
#include <cstdio>
#include <string>

#include "plugin/copy_out.h"
#include "plugin/wfx_constants.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copy_out_bench SOURCE TARGET\n");
    return 1;
  }
  int reports = 0;
  const int32_t result = lirobox::CopyFileOut(argv[1], argv[2], FS_COPYFLAGS_OVERWRITE, [&](int32_t) {
    ++reports;
    return false;
  });
  if (result != FS_FILE_OK) {
    std::fprintf(stderr, "copy_out_bench: the copy answered %d\n", static_cast<int>(result));
    return 1;
  }
  return reports > 0 ? 0 : 1;
}
