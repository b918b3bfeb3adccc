#include "platform/graph/VideoRenderer.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

#include "platform/graph/BinFilter.h"

namespace vantora {
namespace {

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
  const gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
  if (sample) static_cast<VideoRenderer*>(data)->Deliver(sample.get());
  return GST_FLOW_OK;
}

// Sees the pictures before they are scaled: learns their size, and turns
// the ones nobody will see into gaps, which keep the sink on the clock.
GstPadProbeReturn OnInput(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* renderer = static_cast<VideoRenderer*>(data);
  if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    GstCaps* caps = nullptr;
    GstVideoInfo video;
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS && (gst_event_parse_caps(event, &caps), true) &&
        gst_video_info_from_caps(&video, caps)) {
      const int width = static_cast<int>(gst_util_uint64_scale_int(GST_VIDEO_INFO_WIDTH(&video),
                                                                   GST_VIDEO_INFO_PAR_N(&video),
                                                                   std::max(1, GST_VIDEO_INFO_PAR_D(&video))));
      renderer->SetInputSize(QSize(width, GST_VIDEO_INFO_HEIGHT(&video)));
    }
    return GST_PAD_PROBE_OK;
  }
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (renderer->Wanted(GST_BUFFER_PTS(buffer))) return GST_PAD_PROBE_OK;
  if (GST_BUFFER_PTS_IS_VALID(buffer))
    gst_pad_send_event(pad, gst_event_new_gap(GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer)));
  return GST_PAD_PROBE_DROP;
}

// A sink that syncs reports on every picture it shows, and each report
// travels through every element back to the decoder. The decoder acts only
// on lateness: it skips pictures while late, and a report of being on time
// again ends the skipping; further on-time reports change nothing there.
// Only those two kinds go on.
GstPadProbeReturn OnQualityReport(GstPad*, GstPadProbeInfo* info, gpointer data) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) != GST_EVENT_QOS) return GST_PAD_PROBE_OK;
  GstClockTimeDiff diff = 0;
  gst_event_parse_qos(event, nullptr, nullptr, &diff, nullptr);
  return static_cast<VideoRenderer*>(data)->PassQualityReport(diff > 0) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

// A converted picture shown without a copy: the image keeps the buffer and
// its mapping until the last copy of the image is gone.
struct MappedPicture {
  gst::BufferPtr buffer;
  GstMapInfo map;
};

void ReleasePicture(void* info) {
  auto* picture = static_cast<MappedPicture*>(info);
  gst_buffer_unmap(picture->buffer.get(), &picture->map);
  delete picture;
}

}  // namespace

// The pictures' layout is read from their format once per negotiation, not
// once per picture.
struct VideoRenderer::Layout {
  gst::CapsPtr caps;
  int width = 0;
  int height = 0;
  qsizetype stride = 0;
};

// The renderer is a bin: scaling to what the window shows, format conversion
// to 32-bit RGB, then an app sink that syncs on the graph clock like a
// display would.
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
  auto scale = detail::MakeElement("videoscale");
  auto scaleCaps = detail::MakeElement("capsfilter");
  auto convert = detail::MakeElement("videoconvert");
  auto sink = detail::MakeElement("appsink");
  // Without its elements the renderer offers no pin, so connecting it fails
  // where the graph reports it.
  if (!scale || !scaleCaps || !convert || !sink) return;
  // A small preview of a moving picture: the nearest pixel is sharp enough
  // and costs a fraction of filtering every pixel of the source.
  gst_util_set_object_arg(G_OBJECT(scale.get()), "method", "nearest-neighbour");
  gst::CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr));
  g_object_set(sink.get(), "caps", caps.get(), "sync", TRUE, "max-buffers", 2u, "drop", TRUE, "qos", TRUE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
  gst_bin_add_many(bin, scale.get(), scaleCaps.get(), convert.get(), sink.get(), nullptr);
  if (!gst_element_link_many(scale.get(), scaleCaps.get(), convert.get(), sink.get(), nullptr)) return;
  {
    QMutexLocker lock(&mutex_);
    scaleCaps_ = scaleCaps.get();
  }
  const gst::PadRef shown = gst::PadRef::Adopt(gst_element_get_static_pad(sink.get(), "sink"));
  qualityProbe_ = std::make_shared<gst::PadProbe>(
      gst::PadProbe::Add(shown.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &OnQualityReport, this));
  const gst::PadRef target = gst::PadRef::Adopt(gst_element_get_static_pad(scale.get(), "sink"));
  inputProbe_ = std::make_shared<gst::PadProbe>(gst::PadProbe::Add(
      target.get(), static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
      &OnInput, this));
  auto pad = std::make_unique<detail::PinPad>();
  pad->pad = detail::AddGhostPad(Element().element.get(), "Input", GST_PAD_SINK, target.get());
  pad->caps = detail::CapsFromMediaType(MediaType{MajorType::Video, MediaSubtype::RawVideo});
  AddPin(QStringLiteral("Input"), PinDirection::Input, {}, MediaType{MajorType::Video, MediaSubtype::RawVideo},
         std::move(pad));
}

void VideoRenderer::SetView(QSize area, bool seen, double maxRate) {
  // A little slack, so pictures that come exactly at the screen's rate are
  // all shown.
  minInterval_.store(maxRate > 0 ? static_cast<std::uint64_t>(GST_SECOND / (maxRate * 1.05)) : 0);
  seen_.store(seen);
  QMutexLocker lock(&mutex_);
  area_ = area;
  ApplyScale();
}

void VideoRenderer::SetInputSize(QSize size) {
  QMutexLocker lock(&mutex_);
  input_ = size;
  ApplyScale();
}

bool VideoRenderer::Wanted(std::uint64_t pts) {
  bool wanted = seen_.load();
  if (wanted && GST_CLOCK_TIME_IS_VALID(pts)) {
    // A picture earlier than the last one shown (a seek, the file starting
    // over) starts the count again.
    if (GST_CLOCK_TIME_IS_VALID(lastPts_) && pts >= lastPts_ && pts - lastPts_ < minInterval_.load())
      wanted = false;
    else
      lastPts_ = pts;
  }
  if (!wanted) skipped_.fetch_add(1);
  return wanted;
}

bool VideoRenderer::PassQualityReport(bool late) {
  const bool pass = late || lateBefore_;
  lateBefore_ = late;
  return pass;
}

// Called with mutex_ held. Only ever scales down, keeping the aspect ratio.
void VideoRenderer::ApplyScale() {
  QSize target;
  if (area_.isValid() && !area_.isEmpty() && input_.isValid() &&
      (input_.width() > area_.width() || input_.height() > area_.height())) {
    target = input_.scaled(area_, Qt::KeepAspectRatio);
    target = QSize(std::max(2, target.width() & ~1), std::max(2, target.height() & ~1));
  }
  if (target == scaledTo_ || !scaleCaps_) return;
  scaledTo_ = target;
  gst::CapsPtr caps(target.isValid()
                        ? gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, target.width(), "height", G_TYPE_INT,
                                              target.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr)
                        : gst_caps_new_any());
  g_object_set(scaleCaps_, "caps", caps.get(), nullptr);
}

QImage VideoRenderer::ToImage(GstSample* sample) {
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  if (!buffer || !caps) return {};
  if (!layout_ || layout_->caps.get() != caps) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps)) return {};
    layout_ = std::make_unique<Layout>(Layout{gst::CapsPtr(gst_caps_ref(caps)), GST_VIDEO_INFO_WIDTH(&info),
                                              GST_VIDEO_INFO_HEIGHT(&info),
                                              static_cast<qsizetype>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0))});
  }
  auto* picture = new MappedPicture{gst::BufferPtr(gst_buffer_ref(buffer)), {}};
  if (!gst_buffer_map(buffer, &picture->map, GST_MAP_READ)) {
    delete picture;
    return {};
  }
  return QImage(static_cast<const uchar*>(picture->map.data), layout_->width, layout_->height, layout_->stride,
                QImage::Format_RGB32, &ReleasePicture, picture);
}

void VideoRenderer::Deliver(GstSample* sample) {
  QImage picture = ToImage(sample);
  {
    QMutexLocker lock(&mutex_);
    latest_ = std::move(picture);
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
  QMutexLocker lock(&mutex_);
  return latest_;
}

}  // namespace vantora
