#pragma once

#include "broadcast/BroadcastSettings.h"
#include "broadcast/RelaySettings.h"
#include "broadcast/RtmpSettings.h"
#include "broadcast/WebrtcSettings.h"
#include "settings/CaptureDeviceSettings.h"
#include "settings/FileNaming.h"

#include <QString>

namespace vantora {

class ConfigStore;

// Everything a media source keeps in the store, as the core loaded it.
struct SourceSettings {
  CaptureDeviceSettings device;
  broadcast_settings broadcast;
  RelaySettings relay;
  RtmpSettings rtmp;
  FileNaming fileNaming;
  QString mediaFile;  // a media-file source's file
  WebrtcSettings webrtc;
};

// Fills every part from source `sourceNumber`'s values; the broadcast part
// comes last and with the start's reading, so a value that does not convert
// raises ConfigStoreError with the other parts already read.
void ReadSourceSettings(const ConfigStore& store, int sourceNumber, SourceSettings& into);

}  // namespace vantora
