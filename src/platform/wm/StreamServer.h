#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/wm/AsfParse.h"
#include "platform/wm/StreamClientInfo.h"

namespace vantora::wm {

// The writer's HTTP network sink: serves the live ASF stream on one port to
// plain HTTP clients and to Windows Media players (MS-WMSP, non-pipelined),
// at most `maxClients` at a time. All socket work runs on its own thread; the
// writer's streaming thread only hands over shared packets.
class StreamServer {
 public:
  StreamServer();
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  // Binds the port on all interfaces and starts serving; the result says why
  // a port cannot be had.
  HRESULT Start(int port, int maxClients);
  // Ends the stream for every client ($E for players), closes the listener
  // and every connection; the port is free again when this returns.
  void Stop();
  bool Running() const;

  void PushHeader(std::string header, const AsfHeaderInfo& info);
  void PushPacket(std::string packet, bool keyFrame);

  // Clients receiving the stream right now.
  int ClientCount() const;
  // Those clients as the server thread last published them (at most half a
  // second old); empty when the server is not running.
  std::vector<StreamClientInfo> Clients() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantora::wm
