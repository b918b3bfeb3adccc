// What browser viewers cost the real program: its processor time with no
// browser viewer, with one and with ten (plain HTTP readers of the WebM
// stream, so only the program's own work is counted), and again after the
// browser stream has left; the delay of the picture in headless Chromium;
// and optionally the idle figure of another build of the program.
// Usage: bench_browser_cost [SECONDS_PER_FIGURE] [OTHER_BUILD_OF_VANTORA]

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include "ProcessCpu.h"
#include "app/HeadlessCopy.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using vantora::bench::ProcessCpuSeconds;
using vantora::test::WaitFor;

// Share of one core the program used over `seconds` while the event loop
// ran; its output is read meanwhile, as a full pipe would stop it.
double CpuPercent(vantora::test::HeadlessCopy& program, int seconds) {
  const qint64 pid = program.Process().processId();
  const double before = ProcessCpuSeconds(pid);
  WaitFor([&] {
    program.Output();
    return false;
  }, std::chrono::seconds(seconds));
  return (ProcessCpuSeconds(pid) - before) * 100.0 / seconds;
}

struct Viewers {
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  qint64 bytes = 0;
  void Add(int port, int n) {
    for (int i = 0; i < n; ++i) {
      auto s = std::make_unique<QTcpSocket>();
      QTcpSocket* raw = s.get();
      QObject::connect(raw, &QTcpSocket::readyRead, [this, raw] { bytes += raw->readAll().size(); });
      raw->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
      raw->waitForConnected(5000);
      raw->write(QStringLiteral("GET /live.webm?bench%1 HTTP/1.1\r\n\r\n").arg(sockets.size()).toLatin1());
      sockets.push_back(std::move(s));
    }
  }
};

double IdleCpu(const QString& exe, int seconds) {
  QTemporaryDir dir;
  const int port = vantora::test::FreePort();
  vantora::test::HeadlessCopy program(dir, dir.filePath(QStringLiteral("store")),
                                      vantora::test::WriteSession(dir, QStringLiteral("s"), port, 50), exe);
  if (!program.WaitForOutput("is broadcasting: http://")) return -1;
  CpuPercent(program, 3);  // settles after its start
  return CpuPercent(program, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const QString other = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

  QTemporaryDir dir;
  const int port = vantora::test::FreePort();
  vantora::test::HeadlessCopy program(dir, dir.filePath(QStringLiteral("store")),
                                      vantora::test::WriteSession(dir, QStringLiteral("s"), port, 50));
  if (!program.WaitForOutput("is broadcasting: http://")) {
    std::fprintf(stderr, "the program did not start:\n%s\n", program.Output().constData());
    return 1;
  }
  std::printf("demo session (320x240 preset), %d s per figure, share of one core:\n", seconds);
  CpuPercent(program, 3);
  const double none = CpuPercent(program, seconds);
  std::printf("  no browser viewer:          %5.1f %%\n", none);

  Viewers viewers;
  viewers.Add(port, 1);
  WaitFor([&] { return viewers.bytes > 0; }, 10s);
  CpuPercent(program, 5);  // past the encoders' start
  const qint64 oneStart = viewers.bytes;
  const double one = CpuPercent(program, seconds);
  std::printf("  one browser viewer:         %5.1f %% (+%.1f), %.0f kbit/s each\n", one, one - none,
              (viewers.bytes - oneStart) * 8.0 / 1000 / seconds);
  viewers.Add(port, 9);
  CpuPercent(program, 5);
  const qint64 tenStart = viewers.bytes;
  const double ten = CpuPercent(program, seconds);
  std::printf("  ten browser viewers:        %5.1f %% (+%.1f), %.0f kbit/s each\n", ten, ten - none,
              (viewers.bytes - tenStart) * 8.0 / 1000 / seconds / 10);
  viewers.sockets.clear();
  // The branch leaves a few seconds after the last viewer.
  WaitFor([&] { return program.Output().contains("Inf - Browser stream stopped."); }, 20s);
  CpuPercent(program, 2);
  std::printf("  after the viewers left:     %5.1f %%\n", CpuPercent(program, seconds));

  // Delay of the picture in a real browser, three times.
  for (int i = 0; i < 3; ++i) {
    QProcess browser;
    browser.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(VANTORA_BROWSER_WATCH), QStringLiteral("--url"),
                   QStringLiteral("http://127.0.0.1:%1/?webm").arg(port), QStringLiteral("--screenshot"),
                   dir.filePath(QStringLiteral("shot.png"))});
    browser.closeWriteChannel();
    // The program's output is read meanwhile: a full pipe would stop it.
    WaitFor([&] {
      program.Output();
      return browser.state() == QProcess::NotRunning;
    }, 120s);
    const QJsonObject seen = QJsonDocument::fromJson(browser.readAllStandardOutput().trimmed()).object();
    std::printf("  browser %d: ready to play after %.2f s, played %.2f s in %.2f s, behind the source by at most %.2f s\n",
                i + 1, seen["ready_s"].toDouble(-1), seen["advance_s"].toDouble(), seen["over_s"].toDouble(),
                seen["delay_upper_bound_s"].toDouble(-1));
    // The next browser finds the stream gone, as a first viewer does.
    WaitFor([&] { return program.Output().count("Inf - Browser stream stopped.") >= i + 2; }, 20s);
  }
  // Last, so the other build runs alone beside this one's idle broadcast.
  if (!other.isEmpty()) std::printf("  no viewer, %s: %5.1f %%\n", qPrintable(other), IdleCpu(other, seconds));
  return 0;
}
