#pragma once

// The built-in virtual devices: real sources with the pins and controls of
// the device kinds they stand for, so a first test always works and the
// upper layers can be exercised without hardware.

#include <QString>

#include <vector>

#include "platform/graph/DeviceCategory.h"
#include "platform/graph/MediaType.h"

namespace vantora::detail {

struct VirtualDevice {
  DeviceCategory category;
  QString friendlyName;
  QString id;
  FilterPtr (*create)();
};

const std::vector<VirtualDevice>& VirtualDeviceTable();

FilterPtr MakeTestCamera();
FilterPtr MakeTestTone();
FilterPtr MakeVirtualTvAudio();
FilterPtr MakeVirtualTvCard();
FilterPtr MakeVirtualMpegCard();
FilterPtr MakeVirtual656Card();
FilterPtr MakeVirtualMpegEncoder();
FilterPtr MakeVirtualMpegMultiplexer();

}  // namespace vantora::detail
