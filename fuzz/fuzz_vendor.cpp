// The end-of-file signature search: the first two input bytes are the limit,
// the rest is the window (copied, so a read outside it is caught).
#include <vector>

#include "fuzz/fuzz_file.h"
#include "metadata/mpeg_audio.h"

using namespace lirobox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  uint16_t limit = static_cast<uint16_t>(data[0] | data[1] << 8);
  std::vector<uint8_t> window(data + 2, data + size);
  const int length = static_cast<int>(window.size());
  std::string found = FindVendorID(window.data(), length, limit);
  FUZZ_CHECK(found.empty() || found == "GOGO" ||
             (found.size() == 8 && found.compare(0, 4, "LAME") == 0));
  // Without a limit only the last eight bytes are looked at.
  std::string last = FindVendorID(window.data(), length, 0);
  if (length >= 8 && !last.empty()) {
    FUZZ_CHECK(found == last);
  }
  return 0;
}
