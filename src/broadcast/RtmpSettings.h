#pragma once

#include <QString>

#include "platform/wm/RtmpTarget.h"

namespace vantora {

// A source's push of its broadcast to an RTMP server (a platform's ingest or
// an nginx with the RTMP module); stored by settings/RtmpSettingsStore.
struct RtmpSettings {
  bool enabled = false;
  QString server;     // "rtmp://host[:port]/app"
  QString streamKey;  // a secret
};

wm::RtmpTarget RtmpTargetOf(const RtmpSettings& settings);

// Why an enabled push cannot work as set (a server URL that is no rtmp://
// address, a missing key); empty when it can, or when it is off.
QString RtmpSettingsProblem(const RtmpSettings& settings);

// "rtmp://host:port/app" as the log shows it, never with the key; the
// server URL as typed when it is no rtmp:// address.
QString RtmpServerAddress(const RtmpSettings& settings);

// The push's state as the frame and the connections list show it.
QString RtmpStatusText(const wm::RtmpStatus& status);

}  // namespace vantora
