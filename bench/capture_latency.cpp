// Capture to player: how long a picture of the test camera takes from
// leaving the camera to arriving at a player's socket, for an ASF player on
// the broadcast port and for a reader of the browsers' WebM stream (the
// test camera, preset 9: 320x240 at 25 pictures a second).
// Each picture carries the wall clock as a time code, drawn where it leaves
// the camera (the camera's branch point, which the preview and the writer
// take it from). A reader notes when each piece of the stream arrives at its
// socket, decodes the stream in this process and gives each picture the
// arrival of the piece that completed it: the demuxer hands a picture on
// while it reads that piece. Delay = arrival - time code, for every picture
// whose code was stamped (a misread one is counted, not used). The pictures
// of the first second after the first one are left out: a player starts at
// the newest key frame, which is up to a second old when it joins.
// The readers run one after the other; the load average is printed with
// the figures.
// Usage: bench_capture_latency [SECONDS_PER_READER, default 20]

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TimeCode.h"
#include "app/ConsolePrompts.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "presets/StreamingPresets.h"
#include "settings/CaptureDeviceSettings.h"
#include "settings/SourceKind.h"
#include "source/SourceCore.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using namespace vantora;

constexpr int kTargetMs = 300;
// Pictures handed on this soon after the first one are the join's catch-up:
// the pictures since the newest key frame (at most a second old), and the
// ASF demuxer's wait before it hands on its first picture (it holds the
// stream until every stream has data past its preroll).
constexpr std::int64_t kCatchUpMs = 1000;

// The time codes drawn at the camera, so a reader tells a read code from a
// misread one.
class StampedCodes {
 public:
  // The camera's branch point: its sink pad sees every picture as it leaves.
  bool Attach(GstBin* graph) {
    gst::ElementRef tee = CameraTee(graph);
    if (!tee) return false;
    gst::PadRef in = gst::PadRef::Adopt(gst_element_get_static_pad(tee.get(), "sink"));
    probe_ = gst::PadProbe::Add(in.get(), GST_PAD_PROBE_TYPE_BUFFER, &StampedCodes::OnPicture, this);
    return static_cast<bool>(in);
  }
  void Detach() { probe_ = {}; }
  bool Has(std::uint32_t code) const {
    std::lock_guard lock(mutex_);
    return codes_.count(code) > 0;
  }

 private:
  // Follows the test picture's source downstream to the first tee.
  static gst::ElementRef CameraTee(GstBin* graph) {
    gst::ElementRef element;
    gst::IteratorPtr it(gst_bin_iterate_recurse(graph));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
      auto* e = GST_ELEMENT(g_value_get_object(&item));
      GstElementFactory* factory = gst_element_get_factory(e);
      if (factory && g_str_equal(GST_OBJECT_NAME(factory), "videotestsrc")) element = gst::ElementRef::Share(e);
      g_value_reset(&item);
    }
    g_value_unset(&item);
    while (element) {
      GstElementFactory* factory = gst_element_get_factory(element.get());
      if (factory && g_str_equal(GST_OBJECT_NAME(factory), "tee")) return element;
      gst::PadRef out = gst::PadRef::Adopt(gst_element_get_static_pad(element.get(), "src"));
      gst::PadRef peer = gst::PadRef::Adopt(out ? gst_pad_get_peer(out.get()) : nullptr);
      element = gst::ElementRef::Adopt(peer ? gst_pad_get_parent_element(peer.get()) : nullptr);
    }
    return {};
  }

  static GstPadProbeReturn OnPicture(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    const auto code = bench::StampPicture(pad, info);
    if (!code) return GST_PAD_PROBE_OK;
    auto* codes = static_cast<StampedCodes*>(self);
    std::lock_guard lock(codes->mutex_);
    codes->codes_.insert(*code);
    return GST_PAD_PROBE_OK;
  }

  mutable std::mutex mutex_;
  std::set<std::uint32_t> codes_;
  gst::PadProbe probe_;
};

// What a player is, for a reader: its request and how its stream decodes.
struct PlayerKind {
  const char* name;
  const char* request;
  const char* demuxer;
  const char* videoCaps;
};

const PlayerKind kAsfPlayer{"ASF player", "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: latency-bench\r\n\r\n",
                            "asfdemux", "video/x-wmv"};
const PlayerKind kWebmReader{"WebM reader",
                             "GET /live.webm HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: latency-bench\r\n\r\n",
                             "matroskademux", "video/x-vp8"};

// One player on the writer's port, reading on its own thread.
class TimedReader {
 public:
  TimedReader(const PlayerKind& kind, int port, const StampedCodes& stamps) : stamps_(stamps) {
    const std::string description = std::string("appsrc name=in is-live=true format=bytes ! ") + kind.demuxer +
                                    " name=demux demux. ! capsfilter name=video caps=" + kind.videoCaps +
                                    " ! decodebin ! videoconvert ! video/x-raw,format=GRAY8 ! appsink name=out "
                                    "sync=false enable-last-sample=false";
    GError* error = nullptr;
    pipeline_ = gst::ElementRef::Adopt(gst_parse_launch(description.c_str(), &error));
    const gst::ErrorPtr owned(error);
    if (!pipeline_ || owned) {
      std::fprintf(stderr, "the %s's decoder cannot be built: %s\n", kind.name, owned ? owned->message : "");
      pipeline_.reset();
      return;
    }
    source_ = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "in"));
    gst::ElementRef demux = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "demux"));
    gst::ElementRef video = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "video"));
    gst::ElementRef out = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "out"));
    gst::PadRef demuxIn = gst::PadRef::Adopt(gst_element_get_static_pad(demux.get(), "sink"));
    gst::PadRef pictureIn = gst::PadRef::Adopt(gst_element_get_static_pad(video.get(), "sink"));
    pieceProbe_ = gst::PadProbe::Add(demuxIn.get(), GST_PAD_PROBE_TYPE_BUFFER, &TimedReader::OnPiece, this);
    pictureProbe_ = gst::PadProbe::Add(pictureIn.get(), GST_PAD_PROBE_TYPE_BUFFER, &TimedReader::OnPicture, this);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &TimedReader::OnDecoded;
    gst_app_sink_set_callbacks(GST_APP_SINK(out.get()), &callbacks, this, nullptr);
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      std::fprintf(stderr, "the %s's decoder does not play\n", kind.name);
      return;
    }
    thread_ = std::thread([this, port, request = std::string(kind.request)] { Read(port, request); });
  }

  ~TimedReader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  }

  // Delays in ms of the pictures after the join's catch-up.
  std::vector<double> Delays() const {
    std::lock_guard lock(mutex_);
    return delays_;
  }
  int Misread() const { return misread_; }
  std::int64_t BytesRead() const { return bytes_; }
  // The decoder's first error, if it stopped.
  std::string Error() const {
    if (!pipeline_) return "no decoder";
    gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline_.get()));
    gst::MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    if (!message) return {};
    GError* error = nullptr;
    gst_message_parse_error(message.get(), &error, nullptr);
    const gst::ErrorPtr owned(error);
    return owned ? owned->message : "error";
  }

 private:
  void Read(int port, const std::string& request) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!socket.waitForConnected(5000)) return;
    socket.write(request.data(), static_cast<qint64>(request.size()));
    QByteArray head;
    bool inBody = false;
    while (!stop_ && socket.state() == QAbstractSocket::ConnectedState) {
      if (!socket.waitForReadyRead(200)) continue;
      const std::int64_t arrived = g_get_real_time();
      QByteArray bytes = socket.readAll();
      if (!inBody) {
        head += bytes;
        const auto end = head.indexOf("\r\n\r\n");
        if (end < 0) continue;
        bytes = head.mid(end + 4);
        inBody = true;
      }
      if (bytes.isEmpty()) continue;
      bytes_ += bytes.size();
      {
        std::lock_guard lock(mutex_);
        pieces_.push_back(arrived);
      }
      GstBuffer* buffer = gst_buffer_new_memdup(bytes.constData(), static_cast<gsize>(bytes.size()));
      if (gst_app_src_push_buffer(GST_APP_SRC(source_.get()), buffer) != GST_FLOW_OK) return;
    }
  }

  // The demuxer's input, piece by piece as pushed: its arrival becomes the
  // current one.
  static GstPadProbeReturn OnPiece(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* self = static_cast<TimedReader*>(data);
    std::lock_guard lock(self->mutex_);
    if (!self->pieces_.empty()) {
      self->current_ = self->pieces_.front();
      self->pieces_.pop_front();
    }
    return GST_PAD_PROBE_OK;
  }

  // A picture out of the demuxer, on the thread that reads the piece that
  // completed it.
  static GstPadProbeReturn OnPicture(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<TimedReader*>(data);
    const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
    std::lock_guard lock(self->mutex_);
    if (GST_CLOCK_TIME_IS_VALID(pts)) self->arrivals_[pts] = self->current_;
    return GST_PAD_PROBE_OK;
  }

  static GstFlowReturn OnDecoded(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<TimedReader*>(data);
    const gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (!sample) return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstVideoInfo video;
    if (!buffer || !gst_video_info_from_caps(&video, gst_sample_get_caps(sample.get()))) return GST_FLOW_OK;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &video, buffer, GST_MAP_READ)) return GST_FLOW_OK;
    const std::uint32_t code =
        bench::ReadTimeCode(static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_INFO_WIDTH(&video),
                            GST_VIDEO_INFO_HEIGHT(&video));
    gst_video_frame_unmap(&frame);
    std::lock_guard lock(self->mutex_);
    const auto arrival = self->arrivals_.find(GST_BUFFER_PTS(buffer));
    if (arrival == self->arrivals_.end()) return GST_FLOW_OK;
    const std::int64_t arrivedUs = arrival->second;
    self->arrivals_.erase(self->arrivals_.begin(), std::next(arrival));
    if (self->firstArrival_ == 0) self->firstArrival_ = arrivedUs;
    if (arrivedUs - self->firstArrival_ < kCatchUpMs * 1000) return GST_FLOW_OK;
    if (!self->stamps_.Has(code)) {
      ++self->misread_;
      return GST_FLOW_OK;
    }
    const auto arrivedMs = static_cast<std::uint32_t>(arrivedUs / 1000);
    self->delays_.push_back(static_cast<std::int32_t>(arrivedMs - code) + (arrivedUs % 1000) / 1000.0);
    return GST_FLOW_OK;
  }

  const StampedCodes& stamps_;
  gst::ElementRef pipeline_;
  gst::ElementRef source_;
  gst::PadProbe pieceProbe_;
  gst::PadProbe pictureProbe_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> bytes_{0};
  std::atomic<int> misread_{0};
  std::int64_t firstArrival_ = 0;  // of the first picture, µs
  mutable std::mutex mutex_;
  std::deque<std::int64_t> pieces_;  // arrival of each piece not yet demuxed, µs
  std::int64_t current_ = 0;
  std::map<GstClockTime, std::int64_t> arrivals_;  // picture time -> arrival, µs
  std::vector<double> delays_;
};

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

QByteArray LoadAverage() {
  QFile load(QStringLiteral("/proc/loadavg"));
  if (!load.open(QIODevice::ReadOnly)) return "?";
  return load.readAll().split(' ').mid(0, 3).join(' ');
}

void Measure(const PlayerKind& kind, int port, const StampedCodes& stamps, int seconds) {
  TimedReader reader(kind, port, stamps);
  QElapsedTimer window;
  window.start();
  test::WaitFor([&] { return window.elapsed() >= seconds * 1000; }, std::chrono::seconds(seconds + 10));
  const std::vector<double> delays = reader.Delays();
  const std::string error = reader.Error();
  std::printf("capture to %s: median %.0f ms, p90 %.0f ms (target <= %d ms); %zu pictures, %d misread, "
              "%.0f kbit/s read, load average %s%s%s\n",
              kind.name, Percentile(delays, 0.5), Percentile(delays, 0.9), kTargetMs, delays.size(),
              reader.Misread(), reader.BytesRead() * 8.0 / seconds / 1000,
              LoadAverage().constData(), error.empty() ? "" : "; decoder: ", error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
  InitMediaPlatform();
  QTemporaryDir dir;
  qputenv("VANTORA_CONFIG_DIR", dir.path().toUtf8());
  RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  ConsolePrompts prompts;

  const int port = test::FreePort();
  WriteSourceKind(store, 1, SourceKind::CaptureDevice);
  CaptureDeviceSettings camera;
  camera.videoDeviceName = QStringLiteral("Vantora Test Camera");
  camera.videoDeviceId = QStringLiteral("vantora:virtual/test-camera");
  camera.audioPinRendering = true;
  camera.mpegDisabled = true;
  WriteCaptureDeviceValues(store, 1, camera,
                           {keys::VideoCaptureDeviceName, keys::VideoCaptureDeviceID, keys::AudioPinRendering,
                            keys::MpegDisabled});
  WritePresetValues(store, 1, 9);
  store.WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);

  SourceCore core(store, prompts, 1, SourceKind::CaptureDevice);
  core.Init();
  test::WaitFor([&] { return core.Renderer() && core.Renderer()->FrameCount() > 0; }, 10s);
  if (core.StartBroadcast()) {
    std::fputs("the test camera does not broadcast\n", stderr);
    return 1;
  }
  StampedCodes stamps;
  if (!core.CurrentGraph() || !stamps.Attach(GST_BIN(core.CurrentGraph()->PipelineHandle()))) {
    std::fputs("the test camera's pictures cannot be stamped\n", stderr);
    return 1;
  }
  // Past the encoders' start.
  test::WaitFor([] { return false; }, 3s);

  std::printf("test camera, preset 9 (320x240, 25 pictures/s), %d s per reader on loopback:\n", seconds);
  Measure(kAsfPlayer, port, stamps, seconds);
  Measure(kWebmReader, port, stamps, seconds);

  stamps.Detach();
  core.StopBroadcast();
  core.ClearTVCardGraph();
  return 0;
}
