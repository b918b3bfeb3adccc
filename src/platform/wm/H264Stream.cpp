#include "platform/wm/H264Stream.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/wm/BranchTap.h"

namespace vantora::wm {
namespace {

// A branch that cannot keep up drops its oldest raw input instead of holding
// the tees, so the ASF stream never waits for it.
constexpr const char* kInputQueue = "queue leaky=downstream max-size-buffers=0 max-size-bytes=0 max-size-time=1000000000";

// ultrafast: bench_hls_cost measured it at 0.73x the processor time of the
// browser stream's real-time VP8 on the same pictures, veryfast at 0.92x;
// the picture is a little softer at the same rate. zerolatency: no
// look-ahead, no B-frames, so a picture leaves the encoder as soon as it is
// coded.
std::string Description(bool video, bool audio, const H264Stream::Settings& s) {
  std::string d;
  // Every input gets one segment in running time, so the muxers downstream agree.
  if (video)
    d += std::string(kInputQueue) + " name=video ! identity single-segment=true ! videoconvert ! " +
         "x264enc tune=zerolatency speed-preset=ultrafast bitrate=" + std::to_string(s.videoBitrate / 1000) +
         " key-int-max=" + std::to_string(s.keyFrameDistance) +
         " ! video/x-h264,profile=constrained-baseline ! h264parse config-interval=-1 ! "
         "video/x-h264,stream-format=byte-stream,alignment=au ! tee name=videotee allow-not-linked=true ";
  if (audio)
    d += std::string(kInputQueue) + " name=audio ! identity single-segment=true ! audioconvert ! audioresample ! " +
         "avenc_aac bitrate=" + std::to_string(s.audioBitrate) +
         " ! aacparse ! audio/mpeg,stream-format=raw ! tee name=audiotee allow-not-linked=true ";
  return d;
}

H264Stream::Settings SettingsOf(const WMProfile& profile) {
  H264Stream::Settings settings;
  for (const auto& s : profile.streams) {
    if (s.type == WMStreamType::Video) {
      settings.videoBitrate = static_cast<int>(std::max<std::uint32_t>(s.bitrate, 64000));
      // One-second key frames: HLS segments and an RTMP viewer's start.
      settings.keyFrameDistance = std::max(1, static_cast<int>(std::lround(FrameRateOf(s.mediaType))));
    } else if (s.type == WMStreamType::Audio) {
      settings.audioBitrate = std::clamp(static_cast<int>(s.mediaType.audioBitrate), 32000, 160000);
    }
  }
  return settings;
}

}  // namespace

struct H264Stream::Branch {
  GstBin* parent = nullptr;
  gst::ElementRef bin;
  gst::ElementRef videoTee;
  gst::ElementRef audioTee;
  std::vector<std::unique_ptr<BranchTap>> taps;
};

H264Stream::Subscription::Subscription(Subscription&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)) {}

H264Stream::Subscription& H264Stream::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Cancel();
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

void H264Stream::Subscription::Cancel() {
  if (H264Stream* stream = std::exchange(stream_, nullptr)) stream->Unsubscribe();
}

H264Stream::H264Stream() = default;

H264Stream::~H264Stream() { Detach(); }

void H264Stream::Attach(GstBin* bin, GstElement* rawVideoTee, GstElement* rawAudioTee, const WMProfile& profile) {
  Detach();
  bin_ = bin;
  videoTee_ = rawVideoTee;
  audioTee_ = rawAudioTee;
  settings_ = SettingsOf(profile);
}

void H264Stream::Detach() {
  LeaveBranch();
  subscribers_ = 0;
  bin_ = nullptr;
  videoTee_ = audioTee_ = nullptr;
}

bool H264Stream::Running() const { return branch_ != nullptr; }

MediaResult H264Stream::Subscribe(Subscription& subscription, Taps& taps) {
  subscription.Cancel();
  if (!branch_) {
    const MediaResult joined = JoinBranch();
    if (Failed(joined)) return joined;
  }
  ++subscribers_;
  subscription = Subscription(this);
  taps.bin = GST_BIN(branch_->bin.get());
  taps.videoTee = branch_->videoTee.get();
  taps.audioTee = branch_->audioTee.get();
  return hr::S_OK;
}

void H264Stream::Unsubscribe() {
  if (subscribers_ > 0 && --subscribers_ == 0) LeaveBranch();
}

MediaResult H264Stream::JoinBranch() {
  if (!bin_ || (!videoTee_ && !audioTee_)) return hr::E_POINTER;
  gst::ElementRef made = ParseBranchBin(Description(videoTee_, audioTee_, settings_), "H264 Branch",
                                        QStringLiteral("H.264 stream"));
  if (!made) return hr::REGDB_E_CLASSNOTREG;
  auto b = std::make_unique<Branch>();
  b->videoTee = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), "videotee"));
  b->audioTee = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), "audiotee"));
  std::vector<std::pair<GstElement*, GstPad*>> inputs;
  for (auto [tee, name] : {std::pair{videoTee_, "video"}, std::pair{audioTee_, "audio"}})
    if (tee) inputs.emplace_back(tee, AddBranchInput(made.get(), name));
  if (!gst_bin_add(bin_, made.get())) return hr::E_FAIL;
  b->parent = bin_;
  b->bin = std::move(made);
  branch_ = std::move(b);
  // Running before the first data arrives: a branch that still flushes
  // would hand the tee an error.
  gst_element_sync_state_with_parent(branch_->bin.get());
  for (auto& [tee, input] : inputs) {
    auto tap = std::make_unique<BranchTap>();
    if (Failed(tap->Link(tee, input))) {
      WriteLog(QStringLiteral("Err - H.264 stream could not be linked to the writer's tees."));
      LeaveBranch();
      return hr::VFW_E_CANNOT_CONNECT;
    }
    branch_->taps.push_back(std::move(tap));
  }
  WriteLog(QStringLiteral("Inf - H.264 stream started."));
  return hr::S_OK;
}

void H264Stream::LeaveBranch() {
  if (!branch_) return;
  // The tees drop a released output between two buffers and go on.
  branch_->taps.clear();
  gst_element_set_state(branch_->bin.get(), GST_STATE_NULL);
  gst_bin_remove(branch_->parent, branch_->bin.get());
  branch_.reset();
  WriteLog(QStringLiteral("Inf - H.264 stream stopped."));
}

}  // namespace vantora::wm
