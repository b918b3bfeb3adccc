#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantora::wm {

// Where a source's broadcast is pushed over RTMP: a platform's ingest or an
// nginx with the RTMP module. The key is a secret: it is never logged.
struct RtmpTarget {
  std::string serverUrl;  // "rtmp://host[:port]/app" (or rtmps://)
  std::string streamKey;
};

// A server URL taken apart the way rtmp2sink takes it.
struct RtmpServer {
  bool secure = false;  // rtmps: TLS
  std::string host;
  int port = 1935;
  std::string application;  // the path without its outer slashes: "live", "live2/x"

  // "rtmp://host:port/app": what the log and the status may show.
  std::string Address() const;
};

// The server URL's parts, or nothing for anything that is not an rtmp:// or
// rtmps:// URL with a host and an application. A user name or password in
// the URL is refused: it would be logged with the address.
std::optional<RtmpServer> ParseRtmpServer(std::string_view url);
// A key rtmp2sink can send: not empty, no spaces or control characters.
bool IsUsableStreamKey(std::string_view key);

enum class RtmpState {
  Connecting,    // first attempt under way
  Live,          // the server takes the stream
  Reconnecting,  // lost or unreachable; the next attempt waits for its delay
  Invalid,       // the server URL or the key cannot be used: retrying cannot help
  Stopped,
};

struct RtmpStatus {
  RtmpState state = RtmpState::Connecting;
  int attempt = 1;  // reconnection attempts since the stream last flowed
};

}  // namespace vantora::wm
