#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/wm/StreamServer.h"
#include "platform/wm/WebrtcControl.h"
#include "platform/wm/WebrtcEncoding.h"
#include "platform/wm/WebrtcNetwork.h"
#include "platform/wm/WebrtcViewer.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

// The broadcast to WebRTC viewers, signalled by WHEP on the writer's HTTP
// server: one shared encoding per codec while any viewer watches (and a
// few seconds longer, for a page reloaded), one webrtcbin branch per
// viewer. Every change to the pipeline is made on its control thread; a
// viewer goes on DELETE, when its session times out or says goodbye, and
// when its receiver reports stop.
class WebrtcOutput : public WriterOutput {
 public:
  // `network` says which addresses viewers are offered, whether the
  // router may be asked for ports, and the STUN server that lets viewers
  // outside the LAN find the address they reach this host at.
  WebrtcOutput(std::shared_ptr<StreamServer> server, WebrtcNetwork network);
  ~WebrtcOutput() override;

  MediaResult Join(const WriterTaps& taps) override;
  void Leave() override;
  bool Delivering() const override { return false; }

 private:
  // On the control thread.
  void Offer(std::uint64_t ticket, const std::string& sdp, const std::string& peer);
  void End(const std::string& session, const std::string& why);
  void Tick();
  void Clear();
  WebrtcEncoding* Encoding(WebrtcCodec codec, std::string& why);
  // The network a new viewer is offered, its addresses resolved now.
  WebrtcNetwork ForViewer(std::string& why);

  struct Watching {
    std::unique_ptr<WebrtcViewer> viewer;
    std::string peer;
  };

  std::shared_ptr<StreamServer> server_;
  WebrtcNetwork network_;
  std::set<std::string> reportedUnknown_;  // entries of network_.addresses logged as not on this host
  GstBin* bin_ = nullptr;
  GstElement* rawVideoTee_ = nullptr;
  GstElement* rawAudioTee_ = nullptr;
  std::map<WebrtcCodec, std::unique_ptr<WebrtcEncoding>> encodings_;
  std::map<std::string, Watching> viewers_;
  WebrtcViewer::Clock::time_point idleSince_;
  std::uint64_t nextSession_ = 0;
  // Last: it stops before what its jobs use goes.
  WebrtcControl control_;
};

}  // namespace vantora::wm
