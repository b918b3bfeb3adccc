// Figures of the Windows Media writer, measured live on this machine with the
// same input and settings (320x240, 25 fps, 404 kbit/s video, 96 kbit/s
// audio, a moving 640x480 test picture and noise as input):
//  - encode cost: CPU seconds per minute of stream, our writer against the
//    plain gst-launch pipeline avenc_wmv2/avenc_wmav2 -> asfmux -> fakesink;
//  - fan-out: the writer's CPU with 1, 10 and 50 connected clients;
//  - time from a request to the first ASF byte and to the first key frame.
// Usage: wm_bench [SECONDS per run, default 20]

#include <gst/gst.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QTcpSocket>

#include <cmath>
#include <cstdio>

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/WriterBin.h"
#include "platform/wm/AsfParse.h"
#include "platform/wm/CodecInfo.h"
#include "support/FreePort.h"

namespace {

using namespace vantora;

// Adds user and system time, whole seconds and microseconds apart: 1.7 s user and 0.6 s system
// give 1 + 1.3 = 2.3. With RUSAGE_SELF the sum covers all threads of this process; with
// RUSAGE_CHILDREN it covers only children that have ended and been waited for.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Passes the time in a nested event loop, so Qt events of this thread keep being delivered; a
// plain sleep would hold them up.
void RunEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Audio is pushed first, so it is stream 0 of the profile and video is stream 1. Each media type
// is filled from the codec tables, then the bit rates and the picture's size are set by hand.
WMProfile Preset9() {
  WMProfile p;
  WMCodecInfo info;
  WMStreamConfig a;
  a.type = WMStreamType::Audio;
  // The format is looked up by its description, and the index found is passed straight on to
  // GetCodecFormat.
  info.GetCodecFormat(WMStreamType::Audio, 0, info.FindAudioFormat(0, "96 kbps, 44 kHz, stereo CBR"), a.mediaType);
  a.bitrate = 96096;
  p.streams.push_back(a);
  WMStreamConfig v;
  v.type = WMStreamType::Video;
  info.GetCodecFormat(WMStreamType::Video, 0, 0, v.mediaType);
  v.bitrate = 404404;
  v.quality = 90;
  v.mediaType.width = 320;
  v.mediaType.height = 240;
  // In units of 100 ns: 400000 is 40 ms a picture, which makes 25 fps.
  v.mediaType.avgTimePerFrame = 400000;
  p.streams.push_back(v);
  return p;
}

// Our writer in a live graph with the bench input, network output only.
class LiveWriter {
 public:
  explicit LiveWriter(int port) {
    // The two chains end in capsfilters with open source pads; their names, v and a, are how the
    // loop below finds them.
    pipeline_ = gst::ElementRef::Adopt(gst_parse_launch(
        "videotestsrc is-live=true pattern=smpte horizontal-speed=1 ! capsfilter name=v "
        "caps=video/x-raw,width=640,height=480,framerate=25/1  audiotestsrc is-live=true wave=pink-noise "
        "! capsfilter name=a caps=audio/x-raw,rate=44100",
        nullptr));
    writer_.SetPort(port);
    writer_.SetMaxUsers(60);
    wm::WriterBin::Join(writer_, GST_BIN(pipeline_.get()));
    writer_.ConfigureFilterUsingProfile(Preset9());
    writer_.RemoveSink(0);
    gst::ElementRef w = wm::WriterBin::Element(writer_);
    // The writer's own input queues stand where the reference pipeline has its queues.
    for (const char* name : {"v", "a"}) {
      gst::ElementRef q = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline_.get()), name));
      gst_element_link_pads(q.get(), "src", w.get(), name[0] == 'v' ? "video" : "audio");
    }
    // Started only once both inputs are linked: a live source that pushes into an unlinked pad
    // stops with an error.
    gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  }
  // The writer leaves while the pipeline still exists, and the pipeline goes to NULL before its
  // last reference is dropped, as GStreamer requires. Members die in reverse order, so writer_
  // goes before pipeline_.
  ~LiveWriter() {
    writer_.LeaveGraph();
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  }
  int Clients() {
    int n = 0;
    writer_.GetClientCount(n);
    return n;
  }

 private:
  gst::ElementRef pipeline_;
  TASFWriter writer_;
};

// CPU seconds per minute of the reference pipeline, taken as the growth of the children's total.
// gst-launch is a grandchild; its time counts because timeout waits for it. 4 CPU seconds in a 20
// s run give 4 * 60 / 20 = 12.
double GstLaunchCpuPerMinute(int seconds) {
  const double before = CpuSeconds(RUSAGE_CHILDREN);
  QProcess p;
  // timeout sends SIGINT after the run, and -e turns that into an end of stream, so the pipeline
  // finishes in order.
  p.start("timeout", {"-s", "INT", QString::number(seconds), "gst-launch-1.0", "-q", "-e", "videotestsrc",
                      "is-live=true", "pattern=smpte", "horizontal-speed=1", "!",
                      "video/x-raw,width=640,height=480,framerate=25/1", "!", "queue", "!", "videoconvert", "!",
                      "videoscale", "!", "videorate", "!", "video/x-raw,format=I420,width=320,height=240,framerate=25/1",
                      "!", "avenc_wmv2", "bitrate=404404", "gop-size=50", "!", "asfmux", "name=m", "streamable=true",
                      "!", "fakesink", "audiotestsrc", "is-live=true", "wave=pink-noise", "!",
                      "audio/x-raw,rate=44100", "!", "queue", "!", "audioconvert", "!", "audioresample", "!",
                      "audio/x-raw,rate=44100,channels=2", "!", "avenc_wmav2", "bitrate=96000", "!", "m."});
  // Needed for the figure too: the child's time is added to RUSAGE_CHILDREN only when it has been
  // waited for. The 30 s are a margin for start and shutdown.
  p.waitForFinished(seconds * 1000 + 30000);
  return (CpuSeconds(RUSAGE_CHILDREN) - before) * 60.0 / seconds;
}

// Measures a fresh writer on a port of its own. The clients run in another process, so their
// reading is not counted in RUSAGE_SELF.
double WriterCpuPerMinute(int seconds, int clients) {
  const int port = test::FreePort();
  LiveWriter writer(port);
  RunEventLoopFor(2000);  // past start-up
  QProcess load;
  if (clients > 0) {
    // The clients stay 2 s longer than the measurement: about one second passes before it starts,
    // and one is left over so that they are still connected when it ends.
    load.start(QCoreApplication::applicationDirPath() + "/wm_bench_clients",
               {QString::number(port), QString::number(clients), QString::number(seconds + 2)});
    load.waitForStarted();
    RunEventLoopFor(1000);
  }
  const double before = CpuSeconds(RUSAGE_SELF);
  RunEventLoopFor(seconds * 1000);
  const double cpu = CpuSeconds(RUSAGE_SELF) - before;
  // Read before waiting for the load process, whose clients are gone once it ends.
  const int served = writer.Clients();
  if (clients > 0) {
    load.waitForFinished(30000);
    std::printf("    %d served; %s", served, load.readAllStandardOutput().constData());
  }
  return cpu * 60.0 / seconds;
}

void Latency(int rounds) {
  const int port = test::FreePort();
  LiveWriter writer(port);
  RunEventLoopFor(3000);
  double firstByte = 0, firstKey = 0, worstKey = 0;
  for (int i = 0; i < rounds; ++i) {
    QTcpSocket s;
    QElapsedTimer t;
    // Started before connecting, so both latencies include the TCP connection.
    t.start();
    s.connectToHost("127.0.0.1", port);
    s.waitForConnected(5000);
    s.write("GET / HTTP/1.0\r\n\r\n");
    QByteArray data;
    double byteAt = -1, keyAt = -1;
    while (keyAt < 0 && t.elapsed() < 10000 && s.waitForReadyRead(10000)) {
      data += s.readAll();
      const int head = data.indexOf("\r\n\r\n");
      // The reply comes in pieces of any size; until the blank line has arrived, there is no body
      // to look at.
      if (head < 0) continue;
      const QByteArray body = data.mid(head + 4);
      if (byteAt < 0 && !body.isEmpty()) byteAt = t.nsecsElapsed() / 1e6;
      const auto* b = reinterpret_cast<const std::uint8_t*>(body.constData());
      const auto info = wm::ParseAsfHeader(b, body.size());
      // Without a parsed ASF header the packet size and the video stream are not known, so more
      // data is read first.
      if (!info) continue;
      // Looks at complete packets only. With a header of 5000 bytes, packets of 1000 and a body of
      // 6500, the packet at 5000 is checked and the one at 6000 waits for more data. Every read
      // scans again from the first packet.
      for (std::size_t at = info->headerSize; at + info->packetSize <= static_cast<std::size_t>(body.size());
           at += info->packetSize)
        if (wm::AsfPacketStartsKeyFrame(b + at, info->packetSize, info->videoStream)) {
          keyAt = t.nsecsElapsed() / 1e6;
          break;
        }
    }
    firstByte += byteAt;
    firstKey += keyAt;
    worstKey = std::max(worstKey, keyAt);
    s.abort();
    // The pauses run 50, 187, 324 ms and so on up to 872, then repeat from the eighth request.
    RunEventLoopFor(137 * (i % 7) + 50);  // requests at varied points of the key-frame cycle
  }
  std::printf("latency over %d requests: first ASF byte %.2f ms, first key frame %.2f ms (worst %.2f ms)\n", rounds,
              firstByte / rounds, firstKey / rounds, worstKey);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InitMediaPlatform();
  // At least 5 s, which also catches a word instead of a number: atoi gives 0, and the figures are
  // divided by this value.
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
  std::printf("preset 9 (320x240, 25 fps, 404 + 96 kbit/s), %d s per run\n", seconds);
  // Alternating pairs, so a busy machine weighs on both sides alike.
  double reference = 0, ours = 0;
  constexpr int kPairs = 3;
  for (int i = 0; i < kPairs; ++i) {
    const double r = GstLaunchCpuPerMinute(seconds);
    const double o = WriterCpuPerMinute(seconds, 0);
    std::printf("    pair %d: writer %.2f, gst-launch %.2f CPU s/min\n", i + 1, o, r);
    reference += r / kPairs;
    ours += o / kPairs;
  }
  // CPU seconds per minute divided by 0.6 are percent of a core: 3 s/min is 3 / 60 = 5 %.
  std::printf("encode cost: writer %.2f CPU s/min (%.1f%% of a core), gst-launch %.2f CPU s/min (%.1f%%), ratio %.3f\n",
              ours, ours / 0.6, reference, reference / 0.6, ours / reference);
  double one = 0;
  // The run with 1 client must come first: its figure is the base the others are divided by.
  for (int clients : {1, 10, 50}) {
    const double cpu = WriterCpuPerMinute(seconds, clients);
    if (clients == 1) one = cpu;
    std::printf("fan-out: %2d clients %.2f CPU s/min (%.1f%% of a core), %+.1f%% against 1 client\n", clients, cpu,
                cpu / 0.6, (cpu / one - 1) * 100);
  }
  Latency(20);
  return 0;
}
