#pragma once

#include <cstdint>
#include <vector>

#include "platform/graph/DeviceList.h"

namespace vantora::detail {

// The system's devices of the category: the capture cards of the current
// device description (an MPEG encoder card also in the encoder category),
// sound inputs through the framework's device monitor, the capture devices
// of sound hardware for the card audio category (those of capture cards
// first), and the filters that can be created by class id or by the
// decoders installed.
std::vector<DeviceList::Entry> RealDevices(DeviceCategory category);

// True when the framework can read pictures in the V4L2 format: raw ones it
// knows, compressed ones it has a decoder for.
bool FrameworkDecodes(std::uint32_t fourcc);

}  // namespace vantora::detail
