/*
 * Copies the WebRTC settings into the platform's network type, with texts as UTF-8 and the
 * addresses in their order.
 */
#include "broadcast/WebrtcSettings.h"

namespace vantora {

wm::WebrtcNetwork WebrtcNetworkOf(const WebrtcSettings& s) {
  wm::WebrtcNetwork network;
  network.stunServer = s.stunServer.toStdString();
  for (const QString& a : s.addresses) network.addresses.push_back(a.toStdString());
  network.portMapping = s.portMapping;
  return network;
}

}  // namespace vantora
