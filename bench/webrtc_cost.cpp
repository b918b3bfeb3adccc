// What WebRTC viewers see and cost, with Debian's headless Chromium watching
// the page of a writer in this process (320x240, 25 fps, the LAN preset):
//  - the picture's delay in Chromium, read from a time code the source draws
//    into every picture (the wall clock's milliseconds as 32 black or white
//    blocks), median and 90th percentile, and the time from the page's start
//    to its first picture, over three page loads;
//  - this process's processor time with no WebRTC viewer, one and five: the
//    shared encode is the step from none to one, a viewer's own cost the
//    rest of the step to five, divided by four.
// A busy machine starves the encoders and the browser: the load average
// is printed with the figures.
// Usage: bench_webrtc_cost [SECONDS_PER_FIGURE, default 20]

#include <gst/gst.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>

#include <cstdio>

#include "StampedWriter.h"
#include "platform/GstHandles.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/WriterBin.h"
#include "platform/wm/WebrtcWatcher.h"
#include "platform/wm/WriterHarness.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using namespace vantora;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Share of one core this process used over `seconds`, the event loop running.
double CpuPercent(int seconds) {
  const double before = CpuSeconds();
  test::WaitFor([] { return false; }, std::chrono::seconds(seconds));
  return (CpuSeconds() - before) * 100.0 / seconds;
}

// Share of a core over `seconds` with `viewers` pages watching over WebRTC.
double CpuWithViewers(const QString& page, int viewers, int seconds) {
  test::WebrtcWatcher browser({QStringLiteral("rounds"), QStringLiteral("--url"), page, QStringLiteral("--rounds"),
                               QStringLiteral("1"), QStringLiteral("--viewers"), QString::number(viewers)});
  browser.Quiet();
  browser.Next(60s);
  browser.GoOn();
  const QJsonObject joined = browser.Next(120s);
  if (joined.isEmpty()) std::fprintf(stderr, "the browser did not report its viewers\n");
  CpuPercent(3);  // past the encoders' start
  const double cpu = CpuPercent(seconds);
  browser.GoOn();
  browser.Next(60s);
  browser.GoOn();
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, into a file too
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int port = test::FreePort();
  const QString page = QStringLiteral("http://127.0.0.1:%1/").arg(port);
  bench::StampedWriter writer(port);
  test::WaitFor([] { return false; }, 3s);  // past the start

  QFile load(QStringLiteral("/proc/loadavg"));
  load.open(QIODevice::ReadOnly);
  std::printf("WebRTC viewers in headless Chromium on loopback, 320x240 at 25 fps (load average %s):\n",
              load.readAll().split(' ').value(0).constData());
  for (int i = 1; i <= 3; ++i) {
    test::WebrtcWatcher browser(
        {QStringLiteral("watch"), QStringLiteral("--url"), page, QStringLiteral("--timecode"), QStringLiteral("150")});
    browser.Quiet();
    const QJsonObject seen = browser.Next(120s);
    std::printf("  page %d: %s, first picture %.2f s after the page's start, %.1f pictures/s, "
                "picture delay median %.0f ms, 90th percentile %.0f ms (%d pictures)\n",
                i, qPrintable(seen["via"].toString()), seen["first_frame_s"].toDouble(-1), seen["fps"].toDouble(-1),
                seen["delay_ms_median"].toDouble(-1), seen["delay_ms_p90"].toDouble(-1),
                seen["delay_samples"].toInt());
    browser.GoOn();
    // The next page finds the shared encode stopped, as a first viewer does.
    test::WaitFor([] { return false; }, 5s);
  }

  std::printf("this process's processor time, %d s per figure, share of one core:\n", seconds);
  const double none = CpuPercent(seconds);
  std::printf("  no WebRTC viewer:  %5.1f %%\n", none);
  const double one = CpuWithViewers(page, 1, seconds);
  std::printf("  one viewer:        %5.1f %% (shared encode and one viewer: +%.1f)\n", one, one - none);
  test::WaitFor([] { return false; }, 5s);
  const double five = CpuWithViewers(page, 5, seconds);
  std::printf("  five viewers:      %5.1f %% (each viewer beyond the first: +%.2f)\n", five, (five - one) / 4);
  return 0;
}
