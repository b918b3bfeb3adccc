#pragma once

#include <memory>

#include "platform/GstHandles.h"
#include "platform/wm/StreamServer.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

// The live ASF stream for players: the encoded tees muxed as a streamable
// ASF into an appsink whose data, cut into header and packets, goes to the
// writer's HTTP server. The sink's callbacks hold the cutting and the
// server, so the server outlives every packet handed to it.
class NetworkOutput : public WriterOutput {
 public:
  explicit NetworkOutput(std::shared_ptr<StreamServer> server);
  ~NetworkOutput() override;

  MediaResult Join(const WriterTaps& taps) override;
  void Leave() override;
  void Start(const AsfContentDescription& texts) override;
  bool Delivering() const override { return true; }

  // What the sink's streaming thread works with.
  struct HandOff;

 private:
  std::shared_ptr<StreamServer> server_;
  GstBin* bin_ = nullptr;
  std::vector<gst::ElementRef> elements_;
  gst::ElementRef mux_;
  std::shared_ptr<HandOff> handOff_;
  std::vector<gst::PadProbe> probes_;
};

}  // namespace vantora::wm
