// Preview cost of a source frame: CPU of a frame playing a 640x480 I420
// file, against the same file played in time by gst-launch-1.0 twice: once
// decoded into a fakesink, and once also scaled to the size the frame shows
// and converted, as a bare playback that displays would. All three play at
// once. Three rounds, each with the frame and both peers started afresh,
// measured in windows after a settling time that leaves start-up (plugin
// loading, the file's examination) out; prints each window, the share of the
// frame's GUI thread (painting and the event loop) and the median ratios
// over all windows, the last one with the GUI thread left out.
//
// Two runs: first with Qt's offscreen platform, where the displaying peer
// converts into a fakesink that sends quality reports upstream as a video
// sink does, and so displays nothing at all; then, when Xvfb and ximagesink
// are installed, on a virtual X display, where the frame paints through Qt's
// X11 platform and the peer really displays, into an ximagesink window of
// the same size. The X server does both drawings; its share is printed
// apart. Processor time is the scheduler's, to the nanosecond: the frame's
// GUI thread runs a few milliseconds a second.

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>
#include <unistd.h>

#include "ProcessCpu.h"
#include "app/ConsolePrompts.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/VideoRenderer.h"
#include "source/TVantora_video.h"

namespace {

using vantora::bench::LiveThreadsSeconds;
using vantora::bench::Median;
using vantora::bench::OwnCpuSeconds;
using vantora::bench::ScheduledSeconds;

constexpr int kSettleMs = 4000;
constexpr int kRounds = 3;
constexpr int kWindowsPerRound = 2;
constexpr int kWindowSeconds = 8;
const QString kDisplayOption = QStringLiteral("--x-display=");
const QString kServerOption = QStringLiteral("--x-server-pid=");

// Where the frame shows its pictures, and how the displaying peer ends.
struct Surface {
  QString name;
  QString peerSink;
  qint64 serverPid = 0;  // the X server, 0 offscreen
};

// Runs the event loop for `ms`, as the program's own loop would run.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool StartPlayback(QProcess& p, const QString& pipeline) {
  // Its output goes straight to this process's own: pipes to read would add
  // to what the frame's event loop watches.
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral("gst-launch-1.0"), (QStringLiteral("-q ") + pipeline).split(QLatin1Char(' ')));
  if (p.waitForStarted()) return true;
  std::fputs("could not start gst-launch-1.0\n", stderr);
  return false;
}

bool MakeClip(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("gst-launch-1.0"),
          QStringLiteral("-q videotestsrc num-buffers=1500 pattern=ball ! video/x-raw,format=I420,width=640,height=480,framerate=25/1 ! "
                         "x264enc speed-preset=ultrafast ! h264parse ! matroskamux name=m ! filesink location=%1 "
                         "audiotestsrc num-buffers=2813 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! "
                         "audioconvert ! vorbisenc ! m.")
              .arg(path)
              .split(QLatin1Char(' ')));
  return p.waitForFinished(120000) && p.exitCode() == 0;
}

// The ratios of every window, over all rounds.
struct Ratios {
  std::vector<double> toDecode;
  std::vector<double> toDisplaying;
  std::vector<double> pipelineToDisplaying;
};

// One round: a frame and both peers started afresh, so that where their
// threads happen to land on the processors is drawn again each round.
bool MeasureRound(const Surface& display, const QString& clip, const QString& dir, int round, Ratios& ratios) {
  // Both play side by side, so a busy machine hurts them alike; the clip
  // is longer than a round.
  QProcess reference;
  if (!StartPlayback(reference, QStringLiteral("filesrc location=%1 ! decodebin name=d d. ! queue ! fakesink sync=true "
                                               "d. ! queue ! audioconvert ! fakesink sync=true")
                                    .arg(clip)))
    return false;
  vantora::RegistryConfigStore store(dir + QStringLiteral("/registry%1.sqlite").arg(round));
  store.WriteString(vantora::keys::SourceKey(1) + vantora::keys::MediaSourceFile, clip);
  vantora::ConsolePrompts prompts;
  vantora::FrameServices services;
  services.prompts = &prompts;
  vantora::SourceCore core(store, prompts, 1, vantora::SourceKind::MediaFile);
  QWidget parent;
  auto* frame = new vantora::TVantora_video(store, services, core, &parent);
  parent.show();
  core.Init();
  frame->SourceStarted();
  RunFor(kSettleMs);
  // The displaying peer scales to what the frame shows, known once it shows.
  const QSize shown = core.Renderer() ? core.Renderer()->LatestFrame().size() : QSize();
  if (shown.isEmpty()) {
    std::fputs("the frame shows no picture\n", stderr);
    return false;
  }
  QProcess displaying;
  if (!StartPlayback(displaying, QStringLiteral("filesrc location=%1 ! decodebin name=d d. ! queue ! videoscale ! "
                                                "video/x-raw,width=%2,height=%3,pixel-aspect-ratio=1/1 ! videoconvert ! "
                                                "%4 d. ! queue ! audioconvert ! fakesink sync=true")
                                     .arg(clip)
                                     .arg(shown.width())
                                     .arg(shown.height())
                                     .arg(display.peerSink)))
    return false;
  RunFor(kSettleMs);
  if (round == 1) {
    std::printf("\n%s: 640x480 25 fps file shown at %dx%d, %d rounds of %d windows of %d s, %% of one core\n",
                qPrintable(display.name), shown.width(), shown.height(), kRounds, kWindowsPerRound, kWindowSeconds);
    std::printf("%-8s %12s %14s %14s %10s %10s %10s %12s %16s\n", "window", "gst decode", "gst displays",
                "frame preview", "GUI part", "X server", "/ decode", "/ displays", "no GUI / displays");
  }
  const QString guiThread = QStringLiteral("/proc/self/task/%1/schedstat").arg(getpid());
  for (int w = 1; w <= kWindowsPerRound; ++w) {
    const double reference0 = LiveThreadsSeconds(reference.processId());
    const double displaying0 = LiveThreadsSeconds(displaying.processId());
    const double server0 = display.serverPid ? LiveThreadsSeconds(display.serverPid) : 0;
    const double frame0 = OwnCpuSeconds();
    const double gui0 = ScheduledSeconds(guiThread);
    RunFor(kWindowSeconds * 1000);
    const double referenceShare = (LiveThreadsSeconds(reference.processId()) - reference0) / kWindowSeconds;
    const double displayingShare = (LiveThreadsSeconds(displaying.processId()) - displaying0) / kWindowSeconds;
    const double serverShare =
        display.serverPid ? (LiveThreadsSeconds(display.serverPid) - server0) / kWindowSeconds : 0;
    const double frameShare = (OwnCpuSeconds() - frame0) / kWindowSeconds;
    const double guiShare = (ScheduledSeconds(guiThread) - gui0) / kWindowSeconds;
    ratios.toDecode.push_back(frameShare / referenceShare);
    ratios.toDisplaying.push_back(frameShare / displayingShare);
    ratios.pipelineToDisplaying.push_back((frameShare - guiShare) / displayingShare);
    std::printf("%d.%-6d %12.2f %14.2f %14.2f %10.2f %10.2f %10.2f %12.2f %16.2f\n", round, w, 100.0 * referenceShare,
                100.0 * displayingShare, 100.0 * frameShare, 100.0 * guiShare, 100.0 * serverShare,
                ratios.toDecode.back(), ratios.toDisplaying.back(), ratios.pipelineToDisplaying.back());
    std::fflush(stdout);
  }
  core.ClearMediaFileGraph();
  for (QProcess* peer : {&reference, &displaying}) {
    peer->kill();
    peer->waitForFinished();
  }
  return true;
}

int Measure(const Surface& display) {
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("preview.mkv"));
  if (!MakeClip(clip)) {
    std::fputs("could not make the 640x480 clip\n", stderr);
    return 1;
  }
  vantora::InitMediaPlatform();
  Ratios ratios;
  for (int round = 1; round <= kRounds; ++round)
    if (!MeasureRound(display, clip, dir.path(), round, ratios)) return 1;
  std::printf("median ratio frame / decoding peer: %.2f\n", Median(ratios.toDecode));
  std::printf("median ratio frame / displaying peer: %.2f (target 1.10 at most)\n", Median(ratios.toDisplaying));
  std::printf("median ratio frame without its GUI thread / displaying peer: %.2f\n",
              Median(ratios.pipelineToDisplaying));
  std::fflush(stdout);
  return 0;
}

// Starts Xvfb on a display of its choosing; returns the display's name, or
// nothing when there is no Xvfb or it does not come up.
QString StartXServer(QProcess& server) {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return {};
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!server.waitForStarted()) return {};
  // Xvfb writes the display's number once it accepts clients.
  while (!server.canReadLine() && server.waitForReadyRead(10000)) {
  }
  const QByteArray number = server.readLine().trimmed();
  return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

bool HasElement(const char* factory) {
  QProcess inspect;
  inspect.start(QStringLiteral("gst-inspect-1.0"), {QString::fromLatin1(factory)});
  return inspect.waitForFinished(30000) && inspect.exitCode() == 0;
}

// Runs this benchmark again as a process of its own on a virtual X display.
int MeasureOnXDisplay(const QString& self) {
  if (!HasElement("ximagesink")) {
    std::puts("\nvirtual X display: not measured, ximagesink is not installed (gstreamer1.0-x)");
    return 0;
  }
  QProcess server;
  const QString name = StartXServer(server);
  if (name.isEmpty()) {
    std::puts("\nvirtual X display: not measured, Xvfb is not installed or did not start");
    return 0;
  }
  QProcess run;
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  run.start(self, {kDisplayOption + name, kServerOption + QString::number(server.processId())});
  const bool finished = run.waitForFinished(300000);
  server.terminate();
  server.waitForFinished();
  return finished ? run.exitCode() : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Surface display{QStringLiteral("offscreen"), QStringLiteral("video/x-raw,format=BGRx ! fakesink sync=true qos=true"), 0};
  bool onX = false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg.startsWith(kDisplayOption)) {
      onX = true;
      display.name = QStringLiteral("virtual X display");
      display.peerSink = QStringLiteral("ximagesink sync=true");
      qputenv("DISPLAY", arg.mid(kDisplayOption.size()).toLocal8Bit());
    } else if (arg.startsWith(kServerOption)) {
      display.serverPid = arg.mid(kServerOption.size()).toLongLong();
    }
  }
  qputenv("QT_QPA_PLATFORM", onX ? "xcb" : "offscreen");
  const QString self = QString::fromLocal8Bit(argv[0]);
  QApplication app(argc, argv);
  const int result = Measure(display);
  return onX || result != 0 ? result : MeasureOnXDisplay(self);
}
