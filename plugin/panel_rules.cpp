#include "plugin/panel_rules.h"

#include <algorithm>
#include <cmath>

#include "columns/host_buffer.h"

namespace lirobox {

void CopyRootName(char* buffer, int maxlen) {
  if (maxlen > 0) CopyCut(kRootName, buffer, static_cast<std::size_t>(maxlen));
}

int32_t ProgressPercent(int32_t listedCount, int32_t listLength) {
  if (listLength <= 0) return 0;
  double percent = static_cast<double>(listedCount) / listLength * 100.0;
  // nearbyint keeps the processor's rounding: halves go to the even neighbour.
  percent = std::nearbyint(percent);
  return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace lirobox
