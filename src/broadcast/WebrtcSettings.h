#pragma once

#include <QString>
#include <QStringList>

#include "platform/wm/WebrtcNetwork.h"

namespace vantora {

// How a source's WebRTC viewers reach this host; stored by
// settings/WebrtcSettingsStore.
struct WebrtcSettings {
  QString stunServer;     // "stun://host:port" for viewers outside the LAN; empty: none
  QStringList addresses;  // IP addresses and interface names offered; empty: every interface
  bool portMapping = false;  // may the LAN's router be asked (UPnP) to forward ports
};

wm::WebrtcNetwork WebrtcNetworkOf(const WebrtcSettings& settings);

}  // namespace vantora
