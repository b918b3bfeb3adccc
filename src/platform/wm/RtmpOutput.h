#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/wm/H264Stream.h"
#include "platform/wm/RtmpTarget.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

// The writer's H.264 + AAC stream pushed over RTMP (FLV) for as long as the
// writer runs, whoever watches. An unreachable server never stops the
// broadcast: a connection that fails is taken out and made again after a
// growing delay, while the stream and the other outputs run on. Logs
// "Inf - RTMP push live: <address>", "Inf - RTMP push reconnecting
// (attempt N)" and each new reason of a failure once; the address is the
// server's, never the key. Lives on the GUI thread.
class RtmpOutput : public WriterOutput {
 public:
  explicit RtmpOutput(RtmpTarget target);
  ~RtmpOutput() override;

  MediaResult Join(const WriterTaps& taps) override;
  void Leave() override;
  bool TakeError(GstMessage* message) override;
  bool Delivering() const override { return false; }

  RtmpStatus Status() const { return status_; }

  // The wait before reconnection attempt `attempt` (from 1): the relay's,
  // 2 s doubling to 30 s.
  static std::chrono::seconds RetryDelay(int attempt);

  // One connection's elements and what its streaming threads report.
  struct Push;
  struct Watch;

 private:
  void Connect();
  void Disconnect();
  void OnFailed(int generation, const std::string& reason);
  void OnLive(int generation);
  void Report(RtmpState state, int attempt);
  static GstPadProbeReturn CountSentBuffers(GstPad* pad, GstPadProbeInfo* info, gpointer data);

  const RtmpTarget target_;
  const std::optional<RtmpServer> server_;
  H264Stream::Subscription subscription_;
  H264Stream::Taps taps_;
  std::unique_ptr<Push> push_;
  // The connection the bus handler asks about; kept until its elements are out.
  mutable std::mutex watchMutex_;
  std::shared_ptr<Watch> watch_;
  int generation_ = 0;
  int failures_ = 0;
  bool live_ = false;
  std::string lastReason_;  // said once until the stream flows again
  bool invalidSaid_ = false;
  RtmpStatus status_{RtmpState::Stopped, 1};
  // Receives what the streaming threads report; queued calls die with it.
  QObject context_;
  QTimer retry_;
};

}  // namespace vantora::wm
