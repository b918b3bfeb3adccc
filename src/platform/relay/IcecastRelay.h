#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vantora::relay {

// Where a source's browser stream is pushed: one mount on an Icecast server.
struct IcecastTarget {
  std::string host;
  int port = 8000;
  std::string mount;
  std::string user = "source";
  std::string password;
  std::string name;
  std::string description;
  bool isPublic = false;
};

enum class RelayState {
  Connecting,    // first attempt under way
  Live,          // the server takes the stream
  Reconnecting,  // lost or unreachable; the next attempt waits for its delay
  Refused,       // the server refused the login: retrying cannot help
  Stopped,
};

struct RelayStatus {
  RelayState state = RelayState::Connecting;
  int attempt = 1;  // reconnection attempts since the stream last flowed
};

// Pushes a live WebM stream to an Icecast mount on a thread of its own, and
// reconnects by itself with a growing delay when the server goes away or
// cannot be reached. Every (re)connection starts with the stream header and
// then waits for a key frame, so the server's listeners can always decode.
// A slow server never holds the caller up: data that cannot be sent in time
// ends the connection, which is then made again.
class IcecastRelay {
 public:
  // Called on the relay's thread at every change of state.
  using StatusCallback = std::function<void(const RelayStatus&)>;

  IcecastRelay(IcecastTarget target, StatusCallback onStatus);
  ~IcecastRelay();
  IcecastRelay(const IcecastRelay&) = delete;
  IcecastRelay& operator=(const IcecastRelay&) = delete;

  // The WebM header (EBML, segment info, tracks); replaces the one before.
  void PushHeader(std::string bytes);
  // The stream's data after the header; `keyFrame` marks a cluster that
  // starts with a key frame. Called from any thread.
  void PushData(std::string bytes, bool keyFrame);

  RelayStatus Status() const;

  // The wait before reconnection attempt `attempt` (from 1): 2 s, doubling,
  // at most 30 s.
  static std::chrono::seconds RetryDelay(int attempt);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace vantora::relay
