#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/wm/AsfParse.h"
#include "platform/wm/BrowserPage.h"
#include "platform/wm/HlsPlaylist.h"
#include "platform/wm/StreamClientInfo.h"
#include "platform/wm/WhepEndpoint.h"

namespace vantora::wm {

// The writer's HTTP network sink: serves the live ASF stream on one port to
// plain HTTP clients and to Windows Media players (MS-WMSP, non-pipelined),
// at most `maxClients` at a time. Browsers asking for "/" get a page of
// their own that plays the live WebM stream of "/live.webm"; its viewers
// count toward the same limit, and so do WebRTC viewers, whose WHEP
// requests on "/whep" the server hands to a handler, and HLS players of
// "/hls/live.m3u8". All socket work runs
// on its own thread; the writer's streaming thread only hands over shared
// packets.
class StreamServer {
 public:
  StreamServer();
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  // Binds the port on all interfaces and starts serving; the result says why
  // a port cannot be had.
  MediaResult Start(int port, int maxClients);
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
  // Ends the connection of the client at `address` ("host:port", as Clients
  // names it) on the server's thread; false when no such client is listed.
  bool Disconnect(const std::string& address);

  // Told, on the server's thread, when the first browser viewer asks for the
  // WebM stream (true) and when the last one has gone (false); a handler set
  // while viewers watch is told so at once. Once a new handler (or none) is
  // set, the one before is never called again.
  void SetWebDemandHandler(std::function<void(bool wanted)> handler);
  void SetPageText(BrowserPageText text);
  // What the broadcast does, for /viewers.json and the page.
  void SetCondition(BroadcastCondition condition);
  // The WebM stream: its header starts a new stream, `keyCluster` marks data
  // that begins a cluster with a key frame; a reset ends the stream for its
  // viewers.
  void PushWebHeader(std::string header);
  void PushWebData(std::string data, bool keyCluster);
  void ResetWeb();

  // WebRTC viewers signalled by WHEP: `offer` gets each offer on the
  // server's thread with a ticket and must not block; AnswerWhep answers
  // the ticket from any thread. `end` hears of a session its viewer
  // deleted, or one answered after its request gave up. Once a new handler
  // (or none) is set, the one before is never called again.
  struct WhepHandler {
    std::function<void(std::uint64_t ticket, std::string offer, std::string peer)> offer;
    std::function<void(std::string session)> end;
  };
  void SetWhepHandler(WhepHandler handler);
  void AnswerWhep(std::uint64_t ticket, WhepAnswer answer);
  // A WebRTC viewer its output ended (the browser went away).
  void EndWebrtcViewer(std::string session);

  // The HLS stream served under "/hls/", for as long as this server lives.
  std::shared_ptr<HlsPlaylist> Hls() const { return hls_; }

 private:
  struct Impl;
  // Shared with the server thread, which tells it under its lock.
  struct WebDemand {
    std::mutex mutex;
    std::function<void(bool)> handler;
    bool told = false;
    void Tell(bool wanted);
  };
  struct Whep {
    std::mutex mutex;
    WhepHandler handler;
  };
  void Wake();
  std::shared_ptr<WebDemand> webDemand_;
  std::shared_ptr<Whep> whep_;
  const std::shared_ptr<HlsPlaylist> hls_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantora::wm
