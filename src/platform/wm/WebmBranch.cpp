#include "platform/wm/WebmBranch.h"

#include <gst/app/gstappsink.h>

#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/wm/BranchTap.h"

namespace vantora::wm {
namespace {

// A branch that cannot keep up drops its oldest raw input instead of holding
// the tees, so the ASF stream never waits for a browser.
constexpr const char* kInputQueue = "queue leaky=downstream max-size-buffers=0 max-size-bytes=0 max-size-time=1000000000";

std::string Description(bool video, bool audio, const WebmBranch::Settings& s) {
  std::string d = "webmmux name=mux streamable=true offset-to-zero=true ! appsink name=out sync=false async=false "
                  "enable-last-sample=false ";
  // Every input gets one segment in running time, so the muxer's inputs agree.
  if (video)
    d += std::string(kInputQueue) + " name=video ! identity single-segment=true ! vp8enc deadline=1 cpu-used=8 " +
         "end-usage=cbr target-bitrate=" + std::to_string(s.videoBitrate) +
         " keyframe-max-dist=" + std::to_string(s.keyFrameDistance) +
         " lag-in-frames=0 threads=2 buffer-initial-size=500 buffer-optimal-size=600 buffer-size=1000 "
         "max-quantizer=56 ! mux. ";
  if (audio)
    d += std::string(kInputQueue) + " name=audio ! identity single-segment=true ! audioconvert ! audioresample ! " +
         "opusenc bitrate=" + std::to_string(s.audioBitrate) + " ! mux. ";
  return d;
}

// The sink's side of the branch, owned by its callbacks: it goes when the
// sink does, after the last buffer it takes.
struct SinkHandOff {
  std::shared_ptr<WebmFanOut> out;
  // The header buffers until the first data.
  std::string header;
  bool headerSent = false;

  void Take(GstBuffer* buffer);
};

void SinkHandOff::Take(GstBuffer* buffer) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
  std::string bytes(reinterpret_cast<const char*>(map.data), map.size);
  gst_buffer_unmap(buffer, &map);
  if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_HEADER)) {
    if (headerSent) header.clear();
    headerSent = false;
    header += bytes;
    return;
  }
  if (!headerSent) {
    out->Header(std::move(header));
    header.clear();
    headerSent = true;
  }
  out->Data(std::move(bytes), !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT));
}

GstFlowReturn OnSample(GstAppSink* appsink, gpointer data) {
  gst::SamplePtr sample(gst_app_sink_pull_sample(appsink));
  if (GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr)
    static_cast<SinkHandOff*>(data)->Take(buffer);
  return GST_FLOW_OK;
}

void DropHandOff(gpointer data) { delete static_cast<SinkHandOff*>(data); }

}  // namespace

struct WebmBranch::Impl {
  GstBin* parent = nullptr;
  gst::ElementRef bin;
  // The tee outputs the branch draws from, with their tees.
  std::vector<std::pair<gst::ElementRef, gst::PadRef>> taps;
  std::vector<gst::PadProbe> probes;
};

WebmBranch::WebmBranch(std::shared_ptr<WebmFanOut> out) : out_(std::move(out)) {}

WebmBranch::~WebmBranch() { Leave(); }

bool WebmBranch::Joined() const { return d_ != nullptr; }

MediaResult WebmBranch::Join(GstBin* bin, GstElement* videoTee, GstElement* audioTee, const Settings& settings) {
  if (Joined()) return hr::S_OK;
  if (!bin || (!videoTee && !audioTee)) return hr::E_POINTER;
  gst::ElementRef branch =
      ParseBranchBin(Description(videoTee, audioTee, settings), "WebM Branch", QStringLiteral("Browser stream"));
  if (!branch) return hr::REGDB_E_CLASSNOTREG;
  GstElement* made = branch.get();
  auto d = std::make_unique<Impl>();
  d->bin = std::move(branch);

  gst::ElementRef sink = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made), "out"));
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, new SinkHandOff{out_, {}, false}, DropHandOff);

  for (auto [tee, name] : {std::pair{videoTee, "video"}, std::pair{audioTee, "audio"}}) {
    if (!tee) continue;
    GstPad* ghost = AddBranchInput(made, name);
    d->probes.push_back(gst::PadProbe::Add(ghost, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, SkipSerializedQuery, nullptr));
  }
  if (!gst_bin_add(bin, made)) return hr::E_FAIL;
  d->parent = bin;
  // Running before the first data arrives: a branch that still flushes would
  // hand the tee an error it passes upstream.
  gst_element_sync_state_with_parent(made);
  for (auto [tee, name] : {std::pair{videoTee, "video"}, std::pair{audioTee, "audio"}}) {
    if (!tee) continue;
    gst::PadRef out = gst::PadRef::Adopt(gst_element_request_pad_simple(tee, "src_%u"));
    gst::PadRef in = gst::PadRef::Adopt(gst_element_get_static_pad(made, name));
    const bool linked = out && gst_pad_link(out.get(), in.get()) == GST_PAD_LINK_OK;
    if (linked) d->probes.push_back(gst::PadProbe::Add(out.get(), GST_PAD_PROBE_TYPE_BUFFER, HandToBranch, nullptr));
    if (out) d->taps.emplace_back(gst::ElementRef::Share(tee), std::move(out));
    if (!linked) {
      WriteLog(QStringLiteral("Err - Browser stream could not be linked to the writer's %1 tee.").arg(name));
      d_ = std::move(d);
      Leave();
      return hr::VFW_E_CANNOT_CONNECT;
    }
  }
  d_ = std::move(d);
  WriteLog(QStringLiteral("Inf - Browser stream started."));
  return hr::S_OK;
}

void WebmBranch::Leave() {
  if (!d_) return;
  d_->probes.clear();
  // The tee drops a released output between two buffers and goes on.
  for (auto& [tee, pad] : d_->taps) {
    if (gst::PadRef peer = gst::PadRef::Adopt(gst_pad_get_peer(pad.get()))) gst_pad_unlink(pad.get(), peer.get());
    gst_element_release_request_pad(tee.get(), pad.get());
  }
  d_->taps.clear();
  gst_element_set_state(d_->bin.get(), GST_STATE_NULL);
  if (d_->parent) gst_bin_remove(d_->parent, d_->bin.get());
  d_.reset();
  out_->Reset();
  WriteLog(QStringLiteral("Inf - Browser stream stopped."));
}

}  // namespace vantora::wm
