#include "source/VolumeLevel.h"

#include <cmath>

namespace vantora {

int VolumeLevelForPosition(int position) {
  const int percent = (150 - position) * 100 / 150;
  if (percent <= 0) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(2000.0 * std::log10(percent / 100.0))) + 10000;
}

}  // namespace vantora
