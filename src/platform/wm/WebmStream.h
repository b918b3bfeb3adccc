#pragma once

#include <gst/gst.h>

#include <memory>

#include "platform/Result.h"
#include "platform/wm/WMProfile.h"
#include "platform/wm/WebmBranch.h"
#include "platform/wm/WebmFanOut.h"

namespace vantora::wm {

// The writer's browser stream, encoded once for every output that takes it:
// the WebM branch is in the writer's bin while at least one subscription
// holds it, and leaves with the last. Lives on the GUI thread.
class WebmStream {
 public:
  // Held by an output for as long as it takes the stream.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(WebmStream* stream, WebmFanOut::Id id) : stream_(stream), id_(id) {}
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Cancel(); }
    explicit operator bool() const { return stream_ != nullptr; }
    void Cancel();

   private:
    WebmStream* stream_ = nullptr;
    WebmFanOut::Id id_ = 0;
  };

  WebmStream();
  ~WebmStream();
  WebmStream(const WebmStream&) = delete;
  WebmStream& operator=(const WebmStream&) = delete;

  // The raw tees of the writer's bin the branch draws from, and the rates
  // it encodes at, taken from the writer's profile.
  void Attach(GstBin* bin, GstElement* rawVideoTee, GstElement* rawAudioTee, const WMProfile& profile);
  // The branch leaves; every subscription must be gone.
  void Detach();

  // The branch joins for the first subscriber; a branch that cannot join
  // fails the subscription (an empty one).
  MediaResult Subscribe(WebmFanOut::Subscriber subscriber, Subscription& subscription);

 private:
  void Unsubscribe(WebmFanOut::Id id);

  std::shared_ptr<WebmFanOut> out_;
  WebmBranch branch_;
  GstBin* bin_ = nullptr;
  GstElement* videoTee_ = nullptr;
  GstElement* audioTee_ = nullptr;
  WebmBranch::Settings settings_;
};

}  // namespace vantora::wm
