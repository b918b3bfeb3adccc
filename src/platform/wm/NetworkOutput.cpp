#include "platform/wm/NetworkOutput.h"

#include <gst/app/gstappsink.h>

#include <mutex>
#include <utility>

#include "platform/wm/AsfSplitter.h"
#include "platform/wm/HeaderTags.h"
#include "platform/wm/PipelineBuilder.h"

namespace vantora::wm {
namespace {

// Adds the muxer fed from the tees. Shared tees give each input a queue of
// its own, so this muxer waiting for a stream never holds another output's
// data; otherwise the tees link directly.
GstElement* AddMuxer(PipelineBuilder& b, const WriterTaps& taps) {
  GstElement* mux = b.Add("asfmux");
  if (!mux) return nullptr;
  g_object_set(mux, "streamable", TRUE, nullptr);
  // Audio first: the header then lists it as stream 1, like the built-in
  // profiles do.
  for (auto [tee, pad] : {std::pair{taps.audioTee, "audio_%u"}, std::pair{taps.videoTee, "video_%u"}}) {
    if (!tee) continue;
    if (!taps.sharedTees) {
      if (!b.Link(tee, mux, "src_%u", pad)) return nullptr;
      continue;
    }
    GstElement* q = b.AddQueue(3 * GST_SECOND);
    if (!b.Link(tee, q) || !b.Link(q, mux, "src", pad)) return nullptr;
  }
  return mux;
}

}  // namespace

// What the sink's streaming thread works with; the sink's callbacks own a
// reference, so it goes after the sink's last call.
struct NetworkOutput::HandOff {
  explicit HandOff(std::shared_ptr<StreamServer> s) : server(std::move(s)) {}

  // The header's texts come at the writer's start, before data flows.
  void SetTexts(const AsfContentDescription& texts) {
    std::lock_guard lock(mutex);
    StreamServer* net = server.get();
    splitter = std::make_unique<AsfSplitter>(
        texts, [net](std::string header, const AsfHeaderInfo& info) { net->PushHeader(std::move(header), info); },
        [net](std::string packet, bool key) { net->PushPacket(std::move(packet), key); });
  }

  void Take(GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    {
      std::lock_guard lock(mutex);
      if (splitter) splitter->Feed(map.data, map.size);
    }
    gst_buffer_unmap(buffer, &map);
  }

  const std::shared_ptr<StreamServer> server;
  std::mutex mutex;
  std::unique_ptr<AsfSplitter> splitter;
};

namespace {

using SharedHandOff = std::shared_ptr<NetworkOutput::HandOff>;

GstFlowReturn OnSample(GstAppSink* appsink, gpointer data) {
  gst::SamplePtr sample(gst_app_sink_pull_sample(appsink));
  if (GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr)
    (*static_cast<SharedHandOff*>(data))->Take(buffer);
  return GST_FLOW_OK;
}

void DropHandOff(gpointer data) { delete static_cast<SharedHandOff*>(data); }

}  // namespace

NetworkOutput::NetworkOutput(std::shared_ptr<StreamServer> server) : server_(std::move(server)) {}

NetworkOutput::~NetworkOutput() { Leave(); }

MediaResult NetworkOutput::Join(const WriterTaps& taps) {
  Leave();
  PipelineBuilder b(taps.bin);
  GstElement* mux = AddMuxer(b, taps);
  GstElement* sink = b.Add("appsink");
  b.Link(mux, sink);
  bin_ = taps.bin;
  elements_ = b.Added();
  if (!b.Ok()) {
    Leave();
    return b.Result();
  }
  // The feed's sinks in the source graph keep the pace; what reaches the
  // network sink goes out as soon as it is muxed.
  g_object_set(sink, "sync", FALSE, "async", FALSE, "enable-last-sample", FALSE, nullptr);
  mux_ = gst::ElementRef::Share(mux);
  probes_.push_back(CountMuxedOn(gst::PadRef::Adopt(gst_element_get_static_pad(mux, "src")).get(), taps.counters));
  handOff_ = std::make_shared<HandOff>(server_);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SharedHandOff(handOff_), DropHandOff);
  for (const gst::ElementRef& e : elements_) gst_element_sync_state_with_parent(e.get());
  return hr::S_OK;
}

void NetworkOutput::Start(const AsfContentDescription& texts) {
  if (!mux_) return;
  gst_tag_setter_merge_tags(GST_TAG_SETTER(mux_.get()), HeaderTags(texts).get(), GST_TAG_MERGE_REPLACE);
  server_->SetPageText({texts.title.toStdString(), texts.description.toStdString()});
  handOff_->SetTexts(texts);
}

void NetworkOutput::Leave() {
  probes_.clear();
  RemoveElements(bin_, elements_);
  mux_.reset();
  handOff_.reset();
  bin_ = nullptr;
}

}  // namespace vantora::wm
