#pragma once

#include <vector>

#include "platform/graph/DeviceList.h"

namespace vantora::detail {

// The system's devices of the category: cameras and capture cards through
// the framework's device monitor, sound inputs likewise, the capture
// devices of sound hardware for the card audio category, and the filters
// that can be created by class id or by the decoders installed.
std::vector<DeviceList::Entry> RealDevices(DeviceCategory category);

}  // namespace vantora::detail
