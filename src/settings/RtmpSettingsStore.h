#pragma once

#include "broadcast/RtmpSettings.h"

namespace vantora {

class ConfigStore;

// The source's "\Rtmp" values; what is not stored takes the record's field
// default (RtmpSettings). The stream key comes from the source's secrets,
// kept per server URL.
RtmpSettings ReadRtmpSettings(const ConfigStore& store, int sourceNumber);
void WriteRtmpSettings(ConfigStore& store, int sourceNumber, const RtmpSettings& settings);

}  // namespace vantora
