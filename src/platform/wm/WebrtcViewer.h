#pragma once

#include <gst/gst.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "platform/wm/WebrtcNetwork.h"
#include "platform/wm/WebrtcOffer.h"

namespace vantora::wm {

// One WebRTC viewer: a webrtcbin answering the viewer's offer, fed from
// the shared encodings through a payloader of its own per media section
// (with the offer's payload type), sendonly and bundled. The branch is
// built, answered and PLAYING before it is linked to the encodings' tees,
// so the shared encode never waits for it, and it leaves through idle
// probes on those tees. Lives on the WebRTC control thread; what
// webrtcbin's own threads report reaches it only through a health record
// that each of its signal handlers holds, and every handler is disconnected
// when it leaves.
class WebrtcViewer {
 public:
  using Clock = std::chrono::steady_clock;
  // The encoded tees by kind; null where there is none.
  struct Feeds {
    GstElement* video = nullptr;
    GstElement* audio = nullptr;
  };

  explicit WebrtcViewer(std::string session);
  ~WebrtcViewer();
  WebrtcViewer(const WebrtcViewer&) = delete;
  WebrtcViewer& operator=(const WebrtcViewer&) = delete;

  // Joins `bin`, answers `offerSdp` into `answerSdp` (with every local
  // candidate) and links to the feeds. `network`'s addresses are IP
  // addresses (as ResolveWebrtcAddresses gives them): the only ones
  // gathered on when there are any. A failure says why in `why`, is
  // returned and leaves the bin as it was.
  MediaResult Start(GstBin* bin, const WebrtcOffer& offer, std::string_view offerSdp, const Feeds& feeds,
                    const WebrtcNetwork& network, std::string& answerSdp, std::string& why);
  // Unlinks from the feeds, disconnects every handler and leaves the bin.
  void Leave();
  // Why the viewer should go ("" while it watches): it said goodbye, its
  // session timed out, its connection failed, or its receiver reports
  // stopped (ICE does not notice a browser that vanished).
  std::string Gone(Clock::time_point now) const;
  const std::string& Session() const { return session_; }

 private:
  struct Impl;
  std::string session_;
  std::unique_ptr<Impl> d_;
};

}  // namespace vantora::wm
