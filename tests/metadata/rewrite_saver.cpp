// The saver that rewrite_kill_test kills: loads the ID3v2 tag of the file
// named on the command line, gives it a title too long for the old tag's room
// and saves, so the save copies the file into "<file>~" and replaces it.
// Exit status 0 when the save succeeded, 1 when it failed, 2 on bad usage.
#include <string>

#include "metadata/id3v2.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string path = argv[1];
  lirobox::TID3v2 tag;
  if (!tag.Load(path)) return 1;
  tag.SetTitle(std::string(200, 'N'));
  tag.SetArtist("Rewritten");
  return tag.Save(path) ? 0 : 1;
}
