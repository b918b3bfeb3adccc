#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

#include "platform/GstHandles.h"
#include "platform/wm/BranchTap.h"
#include "platform/wm/H264Stream.h"
#include "platform/wm/HlsPlaylist.h"
#include "platform/wm/StreamServer.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

// HLS on the writer's HTTP server: the writer's H.264 + AAC stream cut into
// one-second MPEG-TS segments kept in memory. It takes the stream while a
// player fetched something in the last 30 s, and leaves it otherwise; each
// new take is a discontinuity in the playlist.
class HlsOutput : public WriterOutput {
 public:
  explicit HlsOutput(std::shared_ptr<StreamServer> server);
  ~HlsOutput() override;

  MediaResult Join(const WriterTaps& taps) override;
  void Leave() override;
  // The stream is taken only from a running writer.
  void Start(const AsfContentDescription& texts) override;
  bool Delivering() const override { return false; }

 private:
  void Check();
  MediaResult StartSegmenting();
  void StopSegmenting();

  std::shared_ptr<StreamServer> server_;
  std::shared_ptr<HlsPlaylist> playlist_;
  H264Stream* h264_ = nullptr;
  bool running_ = false;
  H264Stream::Subscription subscription_;
  GstBin* parent_ = nullptr;
  gst::ElementRef bin_;
  BranchTap videoTap_;
  BranchTap audioTap_;
  QTimer timer_;  // also the context demand is handed to
};

}  // namespace vantora::wm
