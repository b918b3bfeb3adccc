#pragma once

#include <QString>

namespace vantora {

// The device categories the system enumerates.
enum class DeviceCategory {
  VideoInput,     // video capture devices
  AudioInput,     // sound-card inputs
  KsAudio,        // audio devices of capture cards, rendered as sources
  KsEncoder,      // hardware encoders
  KsMultiplexer,  // hardware multiplexers
  Filters,        // filters that can be added to any graph (decoders, tees ...)
};

QString DeviceCategoryTitle(DeviceCategory category);

}  // namespace vantora
