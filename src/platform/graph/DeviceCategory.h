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
};

QString DeviceCategoryTitle(DeviceCategory category);

}  // namespace vantora
