#pragma once

#include <gst/gst.h>

#include <memory>

#include "platform/Result.h"
#include "platform/wm/WMProfile.h"

namespace vantora::wm {

// The writer's H.264 + AAC stream for HLS and RTMP, encoded once for every
// output that takes it. Its branch ("H264 Branch") joins the writer's bin
// while at least one subscription holds it, drawing from the raw tees, and
// leaves with the last; it logs "Inf - H.264 stream started." and
// "Inf - H.264 stream stopped.". A subscriber adds its own elements to the
// branch's bin and links them to the branch's tees (a BranchTap each), and
// unlinks and removes them before it cancels its subscription. Lives on the
// GUI thread.
class H264Stream {
 public:
  // What a subscriber links to, valid while its subscription lasts.
  struct Taps {
    GstBin* bin = nullptr;            // the branch's bin, running: a subscriber's elements go here
    // video/x-h264, byte-stream, au-aligned, SPS and PPS before every key
    // frame; a key frame every second. Null without video.
    GstElement* videoTee = nullptr;
    // audio/mpeg, mpegversion 4, raw AAC with its codec data. Null without sound.
    GstElement* audioTee = nullptr;
  };

  // Held by an output for as long as it takes the stream.
  class Subscription {
   public:
    Subscription() = default;
    explicit Subscription(H264Stream* stream) : stream_(stream) {}
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Cancel(); }
    explicit operator bool() const { return stream_ != nullptr; }
    void Cancel();

   private:
    H264Stream* stream_ = nullptr;
  };

  // The rates it encodes at, from the writer's profile.
  struct Settings {
    int videoBitrate = 400000;  // bit/s
    int keyFrameDistance = 25;  // pictures: one second
    int audioBitrate = 64000;   // bit/s
  };

  H264Stream();
  ~H264Stream();
  H264Stream(const H264Stream&) = delete;
  H264Stream& operator=(const H264Stream&) = delete;

  // The raw tees of the writer's bin the branch draws from, and the rates
  // it encodes at, taken from the writer's profile.
  void Attach(GstBin* bin, GstElement* rawVideoTee, GstElement* rawAudioTee, const WMProfile& profile);
  // The branch leaves; every subscription must be gone.
  void Detach();

  // The branch joins for the first subscriber; a branch that cannot join
  // (a missing encoder) fails the subscription, which stays empty.
  MediaResult Subscribe(Subscription& subscription, Taps& taps);
  bool Running() const;

 private:
  void Unsubscribe();
  MediaResult JoinBranch();
  void LeaveBranch();

  struct Branch;
  std::unique_ptr<Branch> branch_;
  int subscribers_ = 0;
  GstBin* bin_ = nullptr;
  GstElement* videoTee_ = nullptr;
  GstElement* audioTee_ = nullptr;
  Settings settings_;
};

}  // namespace vantora::wm
