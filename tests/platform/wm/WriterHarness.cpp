/*
 * Builds a GStreamer pipeline around one writer, feeds it generated pictures and noise, runs it
 * and reads the outcome back. The writer has to join the graph first, because the sources are
 * linked to its pads by name; the run is then prepared and started, the bus tells how it ended,
 * and stopping takes writer and pipeline down. Whether the sources are live is remembered between
 * adding them and starting, and the video source is kept so that it can be moved on its own. The
 * free functions share no state with the harness: they make a profile before a run and inspect the
 * result after it.
 */
#include "WriterHarness.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>

#include <cmath>

#include "platform/MediaPlatform.h"
#include "platform/wm/CodecInfo.h"

namespace vantora::test {

WriterHarness::WriterHarness() {
  InitMediaPlatform();
  pipeline_ = gst::ElementRef::Adopt(gst_pipeline_new("test-graph"));
}

// A test that returns early on a failed assertion is still taken down here. After a normal run
// this is a second Stop, so leaving the graph twice has to stay harmless.
WriterHarness::~WriterHarness() { Stop(); }

void WriterHarness::AddSources(const SourceSpec& sources) {
  live_ = sources.live;
  GstBin* bin = Graph();
  gst::ElementRef writer = wm::WriterBin::Element(writer_);
  if (sources.video) {
    GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
    videoSource_ = gst::ElementRef::Share(src);
    gst_util_set_object_arg(G_OBJECT(src), "pattern", sources.pattern);
    // Scrolling by one pixel per frame makes successive pictures differ, so the encoder has motion
    // to code even with a still pattern.
    g_object_set(src, "is-live", sources.live, "horizontal-speed", 1, nullptr);
    // One buffer is one picture: 8 s at 25 fps give 200. With 0 seconds the property is left alone
    // and the source runs until stopped.
    if (sources.seconds > 0) g_object_set(src, "num-buffers", sources.seconds * sources.fps, nullptr);
    GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
    gst::CapsPtr c(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, sources.width, "height", G_TYPE_INT,
                                       sources.height, "framerate", GST_TYPE_FRACTION, sources.fps, 1, nullptr));
    g_object_set(caps, "caps", c.get(), nullptr);
    gst_bin_add_many(bin, src, caps, nullptr);
    gst_element_link(src, caps);
    gst_element_link_pads(caps, "src", writer.get(), "video");
  }
  if (sources.audio) {
    GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
    // 441 samples at the 44100 Hz set below last 10 ms, which is where the 100 buffers per second
    // in the num-buffers value come from. Change the rate, the buffer size and that factor
    // together.
    g_object_set(src, "is-live", sources.live, "samplesperbuffer", 441, nullptr);
    gst_util_set_object_arg(G_OBJECT(src), "wave", "pink-noise");
    if (sources.seconds > 0) g_object_set(src, "num-buffers", sources.seconds * 100, nullptr);
    GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
    gst::CapsPtr c(gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, 44100, nullptr));
    g_object_set(caps, "caps", c.get(), nullptr);
    gst_bin_add_many(bin, src, caps, nullptr);
    gst_element_link(src, caps);
    gst_element_link_pads(caps, "src", writer.get(), "audio");
  }
}

bool WriterHarness::Play() {
  // As a graph does before it runs: the writer's own pipeline starts here.
  if (writer_.InGraph()) wm::WriterBin::PrepareRun(writer_, live_);
  return gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool WriterHarness::Pause() {
  // The change to PAUSED may finish in the background, so this waits up to 10 s for it; a seek
  // needs sources that have already started.
  return gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE &&
         gst_element_get_state(pipeline_.get(), nullptr, nullptr, 10 * GST_SECOND) != GST_STATE_CHANGE_FAILURE;
}

bool WriterHarness::SeekVideoSourceAlone(int seconds) {
  // Sent to the source element and not to the pipeline, so the audio branch is untouched. The
  // flush drops pictures already queued from before the seek.
  return gst_element_seek_simple(videoSource_.get(), GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                                 static_cast<gint64>(seconds) * GST_SECOND);
}

bool WriterHarness::WaitForEos(int timeoutSeconds) {
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline_.get()));
  // Other messages that arrive meanwhile are discarded, and a timeout gives a null message, which
  // ends as false below.
  gst::MessagePtr msg(gst_bus_timed_pop_filtered(bus.get(), static_cast<GstClockTime>(timeoutSeconds) * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  if (msg && GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(msg.get(), &error, &debug);
    // Records the failure without leaving the function, so the error and the debug text are still
    // freed.
    ADD_FAILURE() << error->message << " / " << (debug ? debug : "");
    g_error_free(error);
    g_free(debug);
  }
  return msg && GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_EOS;
}

void WriterHarness::Stop() {
  writer_.LeaveGraph();
  if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
}

QString RunTool(const QString& program, const QStringList& args, int timeoutMs) {
  QProcess p;
  p.start(program, args);
  // Also false when the program could not be started. The kill and the second wait make sure that
  // no process is still running when p is destroyed.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

QJsonObject Probe(const QString& target, const QStringList& extra) {
  // The timeout is in microseconds, so 15 s for a stalled network read, well inside the 60 s given
  // to the whole run.
  QStringList args{"-v", "error", "-rw_timeout", "15000000", "-show_streams", "-show_format", "-of", "json"};
  // The extra options go before the target. Output that is not JSON, or none at all, ends as an
  // empty object.
  args << extra << target;
  return QJsonDocument::fromJson(RunTool("ffprobe", args, 60000).toUtf8()).object();
}

WMProfile TestProfile(int width, int height, double fps, int videoKbps, const QString& audioFormat, bool video,
                      bool audio) {
  WMProfile p;
  WMCodecInfo info;
  // Audio is added before video, so with both present stream 0 is the audio and stream 1 the
  // video.
  if (audio) {
    WMStreamConfig s;
    s.type = WMStreamType::Audio;
    info.GetCodecFormat(WMStreamType::Audio, 0, info.FindAudioFormat(0, audioFormat), s.mediaType);
    s.bitrate = s.mediaType.audioBitrate;
    p.streams.push_back(s);
  }
  if (video) {
    WMStreamConfig s;
    s.type = WMStreamType::Video;
    info.GetCodecFormat(WMStreamType::Video, 0, 0, s.mediaType);
    // The factor is 1001 and not 1000: 404 kbit/s become 404404 bit/s, and tests that measure the
    // rate have to allow for it.
    s.bitrate = static_cast<std::uint32_t>(videoKbps) * 1001;
    s.quality = 90;
    s.mediaType.width = width;
    s.mediaType.height = height;
    // The frame time is in units of 100 ns: 25 fps give 400000, and 15 fps give 666666.67, rounded
    // to 666667.
    s.mediaType.avgTimePerFrame = std::llround(1e7 / fps);
    s.mediaType.videoBitrate = s.bitrate;
    p.streams.push_back(s);
  }
  return p;
}

}  // namespace vantora::test
