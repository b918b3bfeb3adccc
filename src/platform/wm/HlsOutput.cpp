#include "platform/wm/HlsOutput.h"

#include <gst/app/gstappsink.h>

#include <QString>

#include <chrono>
#include <utility>
#include <vector>

#include "common/Log.h"

namespace vantora::wm {
namespace {

// How long the stream is kept encoding after the last fetch.
constexpr auto kIdle = std::chrono::seconds(30);
constexpr double kSegmentSeconds = 1.0;

// Leaky, so a muxer that waits for one stream never holds the other's tee.
constexpr const char* kDescription =
    "mpegtsmux name=mux alignment=7 ! appsink name=out sync=false async=false enable-last-sample=false "
    "queue name=video leaky=downstream max-size-buffers=0 max-size-bytes=0 max-size-time=2000000000 ! mux. "
    "queue name=audio leaky=downstream max-size-buffers=0 max-size-bytes=0 max-size-time=2000000000 ! mux. ";

// The sink's side, owned by its callbacks: it goes with the sink.
struct Cutting {
  std::shared_ptr<HlsPlaylist> playlist;
  TsSegmenter segmenter{kSegmentSeconds};
  std::vector<TsSegment> done;
};

GstFlowReturn OnSample(GstAppSink* appsink, gpointer data) {
  auto& cutting = *static_cast<Cutting*>(data);
  const gst::SamplePtr sample(gst_app_sink_pull_sample(appsink));
  GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
  GstMapInfo map;
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_OK;
  cutting.segmenter.Add(map.data, map.size, cutting.done);
  gst_buffer_unmap(buffer, &map);
  for (TsSegment& segment : cutting.done) cutting.playlist->Add(std::move(segment));
  cutting.done.clear();
  return GST_FLOW_OK;
}

void DropCutting(gpointer data) { delete static_cast<Cutting*>(data); }

}  // namespace

HlsOutput::HlsOutput(std::shared_ptr<StreamServer> server)
    : server_(std::move(server)), playlist_(server_->Hls()) {
  timer_.setInterval(1000);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
}

HlsOutput::~HlsOutput() { Leave(); }

MediaResult HlsOutput::Join(const WriterTaps& taps) {
  Leave();
  if (!taps.h264) return hr::E_POINTER;
  h264_ = taps.h264;
  // The server's thread asks; the stream is taken on ours.
  playlist_->SetDemandHandler(
      [this] { QMetaObject::invokeMethod(&timer_, [this] { Check(); }, Qt::QueuedConnection); });
  timer_.start();
  return hr::S_OK;
}

void HlsOutput::Start(const AsfContentDescription&) {
  running_ = true;
  Check();
}

void HlsOutput::Leave() {
  // No demand reaches this output once the handler is gone.
  playlist_->SetDemandHandler(nullptr);
  timer_.stop();
  StopSegmenting();
  h264_ = nullptr;
  running_ = false;
}

void HlsOutput::Check() {
  if (!h264_ || !running_) return;
  const bool wanted = playlist_->SinceFetch() < kIdle;
  if (wanted && !bin_) {
    if (Failed(StartSegmenting())) StopSegmenting();
  } else if (!wanted && bin_) {
    StopSegmenting();
  }
}

MediaResult HlsOutput::StartSegmenting() {
  H264Stream::Taps taps;
  const MediaResult subscribed = h264_->Subscribe(subscription_, taps);
  if (Failed(subscribed)) return subscribed;
  gst::ElementRef made = ParseBranchBin(kDescription, "HLS Segments", QStringLiteral("HLS stream"));
  if (!made) return hr::REGDB_E_CLASSNOTREG;
  const gst::ElementRef sink = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), "out"));
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, new Cutting{playlist_, TsSegmenter(kSegmentSeconds), {}},
                             DropCutting);
  std::vector<std::pair<GstElement*, GstPad*>> inputs;
  for (auto [tee, name] : {std::pair{taps.videoTee, "video"}, std::pair{taps.audioTee, "audio"}}) {
    if (tee) {
      inputs.emplace_back(tee, AddBranchInput(made.get(), name));
      continue;
    }
    // A stream the source does not have: its queue goes, so the muxer never waits for it.
    const gst::ElementRef queue = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), name));
    gst_bin_remove(GST_BIN(made.get()), queue.get());
  }
  if (!gst_bin_add(taps.bin, made.get())) return hr::E_FAIL;
  parent_ = taps.bin;
  bin_ = std::move(made);
  playlist_->Break();
  playlist_->SetFed(true);
  // Running before the first data arrives.
  gst_element_sync_state_with_parent(bin_.get());
  for (auto& [tee, input] : inputs) {
    BranchTap& tap = tee == taps.videoTee ? videoTap_ : audioTap_;
    if (Failed(tap.Link(tee, input))) {
      WriteLog(QStringLiteral("Err - HLS stream could not be linked to the H.264 stream."));
      return hr::VFW_E_CANNOT_CONNECT;
    }
  }
  WriteLog(QStringLiteral("Inf - HLS stream started."));
  return hr::S_OK;
}

void HlsOutput::StopSegmenting() {
  videoTap_.Unlink();
  audioTap_.Unlink();
  if (bin_) {
    // Players arriving now wait for the next encoding's segments.
    playlist_->Break();
    gst_element_set_state(bin_.get(), GST_STATE_NULL);
    gst_bin_remove(parent_, bin_.get());
    bin_.reset();
    parent_ = nullptr;
    WriteLog(QStringLiteral("Inf - HLS stream stopped."));
  }
  playlist_->SetFed(false);
  subscription_.Cancel();
}

}  // namespace vantora::wm
