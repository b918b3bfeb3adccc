/*
 * Ties the branch's stay in the writer's bin to the outputs that take the stream. Attach only
 * stores the bin, tees and rates; Subscribe joins the branch if needed and then adds the output to
 * the fan-out. Cancelling a Subscription comes back through Unsubscribe, which takes the branch
 * out once the fan-out is empty. A Subscription holds a plain pointer to the stream, so the stream
 * must outlive it.
 */
#include "platform/wm/WebmStream.h"

#include <algorithm>
#include <cmath>
#include <utility>


namespace vantora::wm {
namespace {

WebmBranch::Settings SettingsOf(const WMProfile& profile) {
  WebmBranch::Settings settings;
  for (const auto& s : profile.streams) {
    if (s.type == WMStreamType::Video) {
      settings.videoBitrate = static_cast<int>(std::max<std::uint32_t>(s.bitrate, 32000));
      // New viewers start at the last key frame: at most 2 s back.
      const double fps = FrameRateOf(s.mediaType);
      // At 25 pictures a second and a spacing of 8000 ms, the cap gives 25 * 2000 / 1000 = 50
      // pictures; a spacing of 0 gives 1.
      settings.keyFrameDistance =
          std::max(1, static_cast<int>(std::lround(fps * std::min<std::uint32_t>(s.keyFrameSpacingMs, 2000) / 1000.0)));
    } else if (s.type == WMStreamType::Audio) {
      settings.audioBitrate = std::clamp(static_cast<int>(s.mediaType.audioBitrate), 32000, 128000);
    }
  }
  return settings;
}

}  // namespace

// The source is left empty, so its destructor does not unsubscribe the id that has moved on.
WebmStream::Subscription::Subscription(Subscription&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), id_(other.id_) {}

WebmStream::Subscription& WebmStream::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Cancel();
    stream_ = std::exchange(other.stream_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

void WebmStream::Subscription::Cancel() {
  if (WebmStream* stream = std::exchange(stream_, nullptr)) stream->Unsubscribe(id_);
}

WebmStream::WebmStream() : out_(std::make_shared<WebmFanOut>()), branch_(out_) {}

WebmStream::~WebmStream() { Detach(); }

void WebmStream::Attach(GstBin* bin, GstElement* rawVideoTee, GstElement* rawAudioTee, const WMProfile& profile) {
  Detach();
  bin_ = bin;
  videoTee_ = rawVideoTee;
  audioTee_ = rawAudioTee;
  settings_ = SettingsOf(profile);
}

void WebmStream::Detach() {
  branch_.Leave();
  bin_ = nullptr;
  videoTee_ = audioTee_ = nullptr;
}

MediaResult WebmStream::Subscribe(WebmFanOut::Subscriber subscriber, Subscription& subscription) {
  subscription.Cancel();
  if (!branch_.Joined()) {
    if (!bin_) return hr::E_POINTER;
    const MediaResult joined = branch_.Join(bin_, videoTee_, audioTee_, settings_);
    if (Failed(joined)) return joined;
  }
  // Added only after the join has succeeded, so a failed join leaves no entry behind.
  subscription = Subscription(this, out_->Add(std::move(subscriber)));
  return hr::S_OK;
}

void WebmStream::Unsubscribe(WebmFanOut::Id id) {
  out_->Remove(id);
  if (out_->Empty()) branch_.Leave();
}

}  // namespace vantora::wm
