#pragma once

#include <QString>

#include <cstdint>

#include <memory>
#include <optional>
#include <vector>

#include "platform/Result.h"
#include "platform/relay/IcecastRelay.h"
#include "platform/wm/BrowserPage.h"
#include "platform/wm/RtmpTarget.h"
#include "platform/wm/SplitRule.h"
#include "platform/wm/StreamClientInfo.h"
#include "platform/wm/WebrtcNetwork.h"
#include "platform/wm/WMProfile.h"

namespace vantora {

namespace wm {
struct WriterBin;
}

// What a writer really delivers, for the shown broadcast state.
struct WriterHealth {
  bool open = false;                 // running and serving
  bool hasOutput = false;            // a network sink or a saved file to deliver to
  std::uint64_t sourceBuffers = 0;   // buffers the source graph delivered
  std::uint64_t droppedPictures = 0; // pictures the writer fell too far behind to take
  std::int64_t msSinceSourceData = -1;  // since its last picture (sound without pictures); -1: none yet
  bool slate = false;                // the "No signal" slate stands in for the source
  std::uint64_t packets = 0;         // muxed output for the players and the file
  std::int64_t msSincePacket = -1;
  std::uint64_t bytesOut = 0;        // sent to the players connected now
  std::uint64_t encodedBuffers = 0;  // pictures and sound buffers out of the encoders
  std::uint64_t streamedBytes = 0;   // the ASF stream made for the players
  QString failure;                   // why the writer's pipeline stopped; empty while it runs
  QString savedFile;                 // the file being saved now; empty: nothing is saved
  QString savingStopped;             // why saving stopped while streaming went on
};

// The Windows Media writer of one source: a filter with two always sink pads,
// "video" and "audio", that take raw video and audio, encode them as the
// profile says and deliver the result through its outputs: sink 0 is the
// saved file, the network sink serves HTTP on Port to at most MaxUsers
// clients when both are non-zero, browsers on that port get the WebM stream
// while they watch (or WebRTC), HLS players get segments of an H.264 + AAC
// stream, a relay pushes the WebM stream to an Icecast mount, and an RTMP
// push sends the H.264 + AAC stream to an RTMP server.
//
// Inside, the writer is an encoding pipeline (feed, encoder chains, tees,
// health counters) plus outputs that join it, each one class implementing
// wm::WriterOutput; WriterOutput.h says where a new output goes.
//
// Use: set Port, MaxUsers, FileName, Split, Relay and Profile; join a graph
// (the platform's graph code does, through wm::WriterBin): the encoding
// pipeline is built and every output joins it, configured once. Then
// configure the profile (an unopened writer builds its encoding for it
// again and its outputs join that), add header attributes (read by the
// outputs when the writer starts), remove sink 0 if nothing is to be saved
// (the saved file leaves), link the pads and run the graph. PipelineResult
// says whether the last build stands. The writer runs from the graph's first
// run in a pipeline of its own. DetachFromGraph lets a graph go while the
// writer goes on serving (a slate stands in for the source) until it joins
// the next graph, with the profile, header and outputs it opened with.
// LeaveGraph ends the file cleanly (duration and index written) and closes
// the network sink; call it before the graph is stopped. Lives on the GUI
// thread.
class TASFWriter {
 public:
  TASFWriter();
  ~TASFWriter();
  TASFWriter(const TASFWriter&) = delete;
  TASFWriter& operator=(const TASFWriter&) = delete;

  void SetPort(int port);
  int Port() const;
  void SetMaxUsers(int maxUsers);
  int MaxUsers() const;
  void SetFileName(const QString& fileName);
  QString FileName() const;
  void SetProfile(WMSystemProfile profile);
  // The saved file goes on in parts by this rule; takes effect at the next join.
  void SetSplit(wm::SplitRule rule);

  void LeaveGraph();
  void DetachFromGraph();
  bool InGraph() const;
  // Running and serving, in a graph or between two.
  bool Serving() const;
  // A paused broadcast holds its input: nothing is sent, not even the slate.
  void HoldInput(bool held);
  WriterHealth Health() const;
  // What the broadcast does as its browser viewers are told.
  void SetCondition(wm::BroadcastCondition condition);
  // S_OK once the pipeline for the current profile, header and sinks is
  // built; the failure of the last build otherwise (a missing element, a
  // link that does not hold).
  MediaResult PipelineResult() const;

  MediaResult GetCurrentProfile(WMProfile& profile) const;
  MediaResult ConfigureFilterUsingProfile(const WMProfile& profile);

  // String attributes of the stream header: "Title", "Author", "Copyright",
  // "Description" (stream 0 only).
  MediaResult AddAttribute(int stream, const QString& name, const QString& value);

  // Sink 0 is the file; once removed nothing is written.
  MediaResult RemoveSink(int index);

  bool HasNetworkSink() const;
  // Why the last join could not open the network sink (a port reserved to
  // administrators, a port in use); S_OK when it opened or none was asked for.
  MediaResult NetworkSinkResult() const;
  MediaResult GetClientCount(int& count) const;
  // The clients receiving the stream now; empty without a network sink.
  std::vector<wm::StreamClientInfo> Clients() const;
  // Ends the connection of the client at `address` as Clients names it;
  // false when none is listed there.
  bool DisconnectClient(const std::string& address);

  // Relays the browser stream to an Icecast mount while the writer is in a
  // graph (nothing: no relay). Takes effect at the next join.
  void SetRelay(std::optional<relay::IcecastTarget> target);
  // The relay's state while one runs.
  std::optional<relay::RelayStatus> GetRelayStatus() const;
  // Pushes the H.264 + AAC stream over RTMP while the writer is in a graph
  // (nothing: no push). Takes effect at the next join.
  void SetRtmpPush(std::optional<wm::RtmpTarget> target);
  // The push's state while one is set.
  std::optional<wm::RtmpStatus> GetRtmpStatus() const;
  // How WebRTC viewers reach this host: the addresses they are offered,
  // whether the router may be asked for ports, the STUN server viewers
  // outside the LAN need. Takes effect at the next join.
  void SetWebrtcNetwork(wm::WebrtcNetwork network);

 private:
  friend struct wm::WriterBin;
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace vantora
