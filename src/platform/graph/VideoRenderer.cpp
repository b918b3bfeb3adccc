#include "platform/graph/VideoRenderer.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QMetaObject>
#include <QPointer>

#include "platform/graph/BinFilter.h"

namespace vantora {
namespace {

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
  const gst::SamplePtr pulled(gst_app_sink_pull_sample(sink));
  if (!pulled) return GST_FLOW_OK;
  // The sink reuses the sample it hands out, so only the picture and its
  // format are kept, in a sample of our own.
  gst::SamplePtr sample(
      gst_sample_new(gst_sample_get_buffer(pulled.get()), gst_sample_get_caps(pulled.get()), nullptr, nullptr));
  static_cast<VideoRenderer*>(data)->Deliver(std::shared_ptr<void>(std::move(sample)));
  return GST_FLOW_OK;
}

QImage ToImage(GstSample* sample) {
  GstVideoInfo info;
  GstMapInfo map;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) || !buffer ||
      !gst_buffer_map(buffer, &map, GST_MAP_READ))
    return {};
  QImage frame = QImage(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                        static_cast<qsizetype>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0)), QImage::Format_RGB32)
                     .copy();
  gst_buffer_unmap(buffer, &map);
  return frame;
}

}  // namespace

// The renderer is a bin: format conversion to 32-bit RGB, then an app sink
// that syncs on the graph clock like a display would.
VideoRenderer::VideoRenderer()
    : Filter(QStringLiteral("Video Renderer"), [] {
        auto element = std::make_unique<detail::FilterElement>();
        element->element = gst::ElementRef::Adopt(gst_bin_new(nullptr));
        return element;
      }()),
      notifier_(std::make_unique<FrameNotifier>()) {}

VideoRenderer::~VideoRenderer() = default;

std::shared_ptr<VideoRenderer> VideoRenderer::Create() { return MakeFilter<VideoRenderer>(); }

void VideoRenderer::Build() {
  GstBin* bin = Element().Bin();
  auto convert = detail::MakeElement("videoconvert");
  auto sink = detail::MakeElement("appsink");
  gst::CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr));
  g_object_set(sink.get(), "caps", caps.get(), "sync", TRUE, "max-buffers", 2u, "drop", TRUE, "qos", TRUE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
  gst_bin_add_many(bin, convert.get(), sink.get(), nullptr);
  gst_element_link(convert.get(), sink.get());
  auto pad = std::make_unique<detail::PinPad>();
  const gst::PadRef target = gst::PadRef::Adopt(gst_element_get_static_pad(convert.get(), "sink"));
  pad->pad = detail::AddGhostPad(Element().element.get(), "Input", GST_PAD_SINK, target.get());
  pad->caps = detail::CapsFromMediaType(MediaType{MajorType::Video, MediaSubtype::RawVideo});
  AddPin(QStringLiteral("Input"), PinDirection::Input, {}, MediaType{MajorType::Video, MediaSubtype::RawVideo},
         std::move(pad));
}

void VideoRenderer::Deliver(std::shared_ptr<void> sample) {
  {
    QMutexLocker lock(&mutex_);
    latest_ = std::move(sample);
  }
  frames_.fetch_add(1);
  if (deliveryPending_.exchange(true)) return;
  QPointer<FrameNotifier> notifier(notifier_.get());
  QMetaObject::invokeMethod(
      notifier_.get(),
      [this, notifier] {
        if (!notifier) return;
        deliveryPending_.store(false);
        emit notifier->frameReady(LatestFrame());
      },
      Qt::QueuedConnection);
}

QImage VideoRenderer::LatestFrame() const {
  std::shared_ptr<void> sample;
  {
    QMutexLocker lock(&mutex_);
    sample = latest_;
  }
  return sample ? ToImage(static_cast<GstSample*>(sample.get())) : QImage();
}

}  // namespace vantora
