/*
 * Scans port numbers upward for the first that neither the taken list nor the probe rules out.
 */
#include "presets/PortProposal.h"

#include <algorithm>

namespace vantora {

int ProposeBroadcastPort(int from, int maximum, std::span<const int> taken,
                         const std::function<MediaResult(int port)>& probe) {
  for (int port = std::max(from, 10); port <= maximum; ++port) {
    if (std::ranges::find(taken, port) != taken.end()) continue;
    const MediaResult result = probe ? probe(port) : hr::S_OK;
    if (result == hr::NS_E_NO_PERMISSION_PORT) {
      // One below, because the loop's ++port still runs: refused at 80, the search goes on at
      // 8080; refused at 8080 or above, it tries the next port.
      if (port < kUnprivilegedBroadcastPort) port = kUnprivilegedBroadcastPort - 1;
      continue;
    }
    if (result == hr::NS_E_PORT_IN_USE_HTTP) continue;
    return port;
  }
  return from;
}

}  // namespace vantora
