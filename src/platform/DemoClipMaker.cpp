#include "platform/DemoClipMaker.h"

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"

namespace vantora {
namespace {

// The same recipe as the build's demo clip, so both runs broadcast alike.
constexpr char kRecipe[] =
    "videotestsrc num-buffers=1800 pattern=ball ! video/x-raw,width=320,height=240,framerate=15/1 "
    "! x264enc speed-preset=ultrafast key-int-max=30 ! h264parse ! matroskamux name=mux "
    "! filesink name=out "
    "audiotestsrc num-buffers=5625 samplesperbuffer=1024 wave=ticks ! audio/x-raw,rate=48000,channels=2 "
    "! audioconvert ! vorbisenc ! mux.";

// Far more than the encoding takes on a slow machine; a stuck graph ends here.
constexpr GstClockTime kTimeout = 300 * GST_SECOND;

}  // namespace

QString MakeDemoClip(const QString& path) {
  InitMediaPlatform();
  GError* rawError = nullptr;
  // Fatal errors: a missing encoder fails here instead of leaving a graph without it.
  gst::ElementRef pipeline =
      gst::ElementRef::Adopt(gst_parse_launch_full(kRecipe, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &rawError));
  const gst::ErrorPtr error(rawError);
  if (!pipeline || error)
    return error ? QString::fromUtf8(error->message) : QStringLiteral("no graph");
  gst::ElementRef sink = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
  if (!sink) return QStringLiteral("its file writer is missing");
  g_object_set(sink.get(), "location", path.toLocal8Bit().constData(), nullptr);

  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return QStringLiteral("%1 cannot be written").arg(path);
  }
  const gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline.get()));
  const gst::MessagePtr message(gst_bus_timed_pop_filtered(
      bus.get(), kTimeout, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  QString failure;
  if (!message) {
    failure = QStringLiteral("making it took too long");
  } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
    GError* rawFailure = nullptr;
    gst_message_parse_error(message.get(), &rawFailure, nullptr);
    const gst::ErrorPtr reason(rawFailure);
    failure = reason ? QString::fromUtf8(reason->message) : QStringLiteral("unknown error");
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  return failure;
}

}  // namespace vantora
