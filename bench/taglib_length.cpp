// The peer: TagLib reads each file's tag and play time (fast audio
// properties) and prints the play time in whole seconds, a tab, the path.
//   taglib_length LISTFILE
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>

#include "list_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: taglib_length LISTFILE\n");
    return 2;
  }
  size_t text_bytes = 0;
  for (const std::string& path : ReadList(argv[1])) {
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
    int seconds = 0;
    if (!file.isNull()) {
      if (file.audioProperties()) seconds = file.audioProperties()->lengthInSeconds();
      if (TagLib::Tag* tag = file.tag()) {
        text_bytes += tag->title().size() + tag->artist().size() + tag->album().size();
      }
    }
    std::printf("%d\t%s\n", seconds, path.c_str());
  }
  std::fprintf(stderr, "%zu tag characters\n", text_bytes);
  return 0;
}
