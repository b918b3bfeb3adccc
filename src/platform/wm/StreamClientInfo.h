#pragma once

#include <cstdint>
#include <string>

namespace vantora::wm {

// One viewer connected to a source's network sink, as the connections list
// shows it. A snapshot: taken on the server's thread, read anywhere.
struct StreamClientInfo {
  std::string address;    // the peer's address and port
  std::string protocol;   // "HTTP" (plain pull), "MMS" (player, MS-WMSP), "Web" (browser) or "WebRTC"
  std::string userAgent;  // as the client sent it; empty when it sent none
  std::int64_t connectedSinceMs = 0;  // wall clock, ms since the epoch
  std::uint64_t bytesSent = 0;
};

}  // namespace vantora::wm
