#include "plugin/panel_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lirobox {

void CopyRootName(char* buffer, int maxlen) {
  if (buffer == nullptr || maxlen < 1) return;
  std::size_t n = std::min(kRootName.size(), static_cast<std::size_t>(maxlen - 1));
  std::memcpy(buffer, kRootName.data(), n);
  buffer[n] = '\0';
}

int32_t ProgressPercent(int32_t listedCount, int32_t listLength) {
  if (listLength <= 0) return 0;
  double percent = static_cast<double>(listedCount) / listLength * 100.0;
  // nearbyint keeps the processor's rounding: halves go to the even neighbour.
  percent = std::nearbyint(percent);
  return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace lirobox
