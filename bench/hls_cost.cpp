// What HLS costs and how far behind live it plays:
//  - the x264 preset, chosen by measurement: processor time to encode the
//    same 20 s of 640x480 pictures with x264 ultrafast and veryfast
//    (zerolatency) and with the browser stream's real-time VP8, side by side;
//  - this process's processor time while an HLS player fetches (the H.264 +
//    AAC branch and the segmenting) against while a WebM reader watches the
//    browser stream, each against nobody;
//  - the picture's delay in headless Chromium playing the playlist itself,
//    read from the time code drawn into every picture, median and 90th
//    percentile, against the target of three segments and a second.
// The load average is printed with the figures: a busy machine starves the
// encoders and the browser.
// Usage: bench_hls_cost [SECONDS_PER_FIGURE, default 20]

#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <set>
#include <vector>

#include "ProcessCpu.h"
#include "StampedWriter.h"
#include "support/HlsFetch.h"
#include "platform/wm/WebrtcWatcher.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using namespace vantora;

double ChildrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor seconds gst-launch takes to encode 500 pictures with `encoder`.
double EncodeSeconds(const QString& encoder) {
  const double before = ChildrenCpuSeconds();
  QProcess p;
  p.start("gst-launch-1.0",
          QProcess::splitCommand("-q videotestsrc num-buffers=500 pattern=ball ! "
                                 "video/x-raw,format=I420,width=640,height=480,framerate=25/1 ! " +
                                 encoder + " ! fakesink"));
  p.waitForFinished(300000);
  return ChildrenCpuSeconds() - before;
}

double CpuPercent(int seconds) {
  const double before = bench::OwnCpuSeconds();
  test::WaitFor([] { return false; }, std::chrono::seconds(seconds));
  return (bench::OwnCpuSeconds() - before) * 100.0 / seconds;
}

// An HLS player in this process: the playlist once a second, every new segment.
class HlsPlayer {
 public:
  explicit HlsPlayer(int port) : port_(port) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Fetch(); });
    timer_.start(1000);
    Fetch();
  }

 private:
  void Fetch() {
    const test::Playlist p = test::ParsePlaylist(test::HttpGet(port_, "/hls/live.m3u8").body);
    for (const QString& name : p.names)
      if (had_.insert(name).second) test::HttpGet(port_, "/hls/" + name.toUtf8());
  }
  int port_;
  QTimer timer_;
  std::set<QString> had_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  QFile load(QStringLiteral("/proc/loadavg"));
  load.open(QIODevice::ReadOnly);
  std::printf("HLS, 320x240 at 25 fps unless said (load average %s):\n", load.readAll().split(' ').value(0).constData());

  std::printf("encoding 500 pictures of 640x480, processor seconds (median of 3 interleaved rounds):\n");
  const QString encoders[] = {
      "vp8enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=800000 lag-in-frames=0 threads=2",
      "x264enc tune=zerolatency speed-preset=ultrafast bitrate=800",
      "x264enc tune=zerolatency speed-preset=veryfast bitrate=800"};
  std::vector<double> spent[3];
  for (int round = 0; round < 3; ++round)
    for (int e = 0; e < 3; ++e) spent[e].push_back(EncodeSeconds(encoders[e]));
  const double vp8 = bench::Median(spent[0]);
  const double ultrafast = bench::Median(spent[1]);
  const double veryfast = bench::Median(spent[2]);
  std::printf("  VP8 real time (the browser stream): %.2f s\n", vp8);
  std::printf("  x264 ultrafast (chosen):            %.2f s = %.2fx VP8\n", ultrafast, ultrafast / vp8);
  std::printf("  x264 veryfast:                      %.2f s = %.2fx VP8\n", veryfast, veryfast / vp8);

  const int port = test::FreePort();
  bench::StampedWriter writer(port);
  test::WaitFor([] { return false; }, 3s);  // past the start
  std::printf("this process's processor time, %d s per figure, share of one core:\n", seconds);
  const double none = CpuPercent(seconds);
  std::printf("  nobody watching:       %5.1f %%\n", none);
  double hls = 0;
  {
    HlsPlayer player(port);
    CpuPercent(5);  // past the encoder's start
    hls = CpuPercent(seconds);
  }
  std::printf("  an HLS player:         %5.1f %% (H.264 + AAC branch and segments: +%.1f)\n", hls, hls - none);
  test::WaitFor([] { return false; }, 35s);  // the branch leaves after 30 s without a fetch
  double webm = 0;
  {
    QTcpSocket reader;
    reader.connectToHost("127.0.0.1", static_cast<quint16>(port));
    reader.waitForConnected(5000);
    reader.write("GET /live.webm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QObject::connect(&reader, &QTcpSocket::readyRead, [&reader] { reader.readAll(); });
    CpuPercent(5);
    webm = CpuPercent(seconds);
  }
  std::printf("  a WebM reader:         %5.1f %% (the browser stream's VP8 + Opus branch: +%.1f)\n", webm, webm - none);
  if (webm > none) std::printf("  HLS branch / WebM branch: %.2fx\n", (hls - none) / (webm - none));

  const QString page = QStringLiteral("http://127.0.0.1:%1/?hls").arg(port);
  for (int i = 1; i <= 2; ++i) {
    test::WebrtcWatcher browser(
        {QStringLiteral("watch"), QStringLiteral("--url"), page, QStringLiteral("--timecode"), QStringLiteral("100")});
    browser.Quiet();
    const QJsonObject seen = browser.Next(120s);
    std::printf("  Chromium page %d: %s, first picture %.2f s after the page's start, picture delay median %.0f ms, "
                "90th percentile %.0f ms (%d pictures; target 3 segments + 1 s = 4000 ms)\n",
                i, qPrintable(seen["via"].toString()), seen["first_frame_s"].toDouble(-1),
                seen["delay_ms_median"].toDouble(-1), seen["delay_ms_p90"].toDouble(-1),
                seen["delay_samples"].toInt());
    browser.GoOn();
  }
  return 0;
}
