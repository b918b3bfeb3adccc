/*
 * Builds a GStreamer pipeline that encodes a test picture and a tone into WebM and hands the
 * result to two callbacks. Header buffers are gathered first and delivered as one string just
 * before the first data; after that each buffer is passed on with its key frame flag.
 */
#include "WebmTestFeed.h"

#include <gst/app/gstappsink.h>

namespace vantora::test {

WebmTestFeed::WebmTestFeed(int width, int height, HeaderSink onHeader, DataSink onData)
    : width_(width), height_(height), onHeader_(std::move(onHeader)), onData_(std::move(onData)) {}

WebmTestFeed::~WebmTestFeed() {
  // Stopping the pipeline ends the sample callbacks, which hold a bare pointer to this object.
  if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
}

bool WebmTestFeed::Start() {
  const std::string description =
      "videotestsrc is-live=true pattern=ball ! video/x-raw,width=" + std::to_string(width_) +
      ",height=" + std::to_string(height_) +
      ",framerate=25/1 ! vp8enc deadline=1 keyframe-max-dist=25 ! queue ! mux.video_0 "
      "audiotestsrc is-live=true ! opusenc ! queue ! mux.audio_0 "
      "webmmux name=mux streamable=true ! appsink name=out emit-signals=true sync=false";
  GError* error = nullptr;
  pipeline_ = gst::ElementRef::Adopt(gst_parse_launch(description.c_str(), &error));
  gst::ErrorPtr owned(error);
  // gst_parse_launch can return a pipeline and an error together, so both are checked.
  if (!pipeline_ || error) return false;
  const gst::ElementRef sink =
      gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "out"));
  g_signal_connect(sink.get(), "new-sample", G_CALLBACK(OnSample), this);
  return gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

GstFlowReturn WebmTestFeed::OnSample(GstElement* sink, gpointer self) {
  auto* feed = static_cast<WebmTestFeed*>(self);
  const gst::SamplePtr sample(gst_app_sink_pull_sample(GST_APP_SINK(sink)));
  GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
  if (!buffer) return GST_FLOW_OK;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_OK;
  std::string bytes(reinterpret_cast<const char*>(map.data), map.size);
  gst_buffer_unmap(buffer, &map);
  if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_HEADER)) {
    feed->header_ += bytes;
    return GST_FLOW_OK;
  }
  if (!feed->headerDone_) {
    feed->headerDone_ = true;
    feed->onHeader_(feed->header_);
  }
  // A buffer without the delta flag can be decoded on its own, so it counts as a key frame.
  feed->onData_(std::move(bytes), !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT));
  return GST_FLOW_OK;
}

}  // namespace vantora::test
