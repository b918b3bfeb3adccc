/*
 * Gathers one source's settings by calling each part's own reader and assigning the results into
 * the caller's record.
 */
#include "settings/SourceSettings.h"

#include "settings/BroadcastSettingsStore.h"
#include "settings/MediaFile.h"
#include "settings/RelaySettingsStore.h"
#include "settings/RtmpSettingsStore.h"
#include "settings/WebrtcSettingsStore.h"

namespace vantora {

// Parts are assigned one at a time, so when a reader throws, the parts after it keep whatever
// `into` held before.
void ReadSourceSettings(const ConfigStore& store, int sourceNumber, SourceSettings& into) {
  into.device = ReadCaptureDeviceSettings(store, sourceNumber);
  into.relay = ReadRelaySettings(store, sourceNumber);
  into.rtmp = ReadRtmpSettings(store, sourceNumber);
  into.fileNaming = ReadFileNaming(store, sourceNumber);
  into.mediaFile = ReadMediaFile(store, sourceNumber);
  into.webrtc = ReadWebrtcSettings(store, sourceNumber);
  into.broadcast = ReadBroadcastSettings(store, sourceNumber);
}

}  // namespace vantora
