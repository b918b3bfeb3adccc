// Preview cost of a source frame: CPU of a frame playing a 640x480 I420
// file, against the same file played in time by gst-launch-1.0 twice: once
// decoded into a fakesink, and once also scaled to the size the frame shows
// and converted to the frame's pixel format, as a bare playback that
// displays would. All three play at once. Measured in windows after a
// settling time that leaves start-up (plugin loading, the file's
// examination) out; prints each window, the share of the frame's GUI thread
// (painting and the event loop) and the median ratios, the last one with the
// GUI thread left out: the frame's pipeline against the displaying peer's,
// the window's painting apart.

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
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

using vantora::bench::Median;
using vantora::bench::OwnCpuSeconds;
using vantora::bench::ProcessCpuSeconds;
using vantora::bench::StatCpuSeconds;

constexpr int kSettleMs = 4000;
// This process's GUI thread, where the frame paints.
const QString kGuiThreadStat = QStringLiteral("/proc/self/task/%1/stat").arg(getpid());
constexpr int kWindows = 3;
constexpr int kWindowSeconds = 8;

// Runs the event loop for `ms`, as the program's own loop would run.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool StartPlayback(QProcess& p, const QString& pipeline) {
  p.start(QStringLiteral("gst-launch-1.0"), (QStringLiteral("-q ") + pipeline).split(QLatin1Char(' ')));
  if (p.waitForStarted()) return true;
  std::fputs("could not start gst-launch-1.0\n", stderr);
  return false;
}

bool MakeClip(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("gst-launch-1.0"),
          QStringLiteral("-q videotestsrc num-buffers=1000 pattern=ball ! video/x-raw,format=I420,width=640,height=480,framerate=25/1 ! "
                         "x264enc speed-preset=ultrafast ! h264parse ! matroskamux name=m ! filesink location=%1 "
                         "audiotestsrc num-buffers=1876 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! "
                         "audioconvert ! vorbisenc ! m.")
              .arg(path)
              .split(QLatin1Char(' ')));
  return p.waitForFinished(120000) && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("preview.mkv"));
  if (!MakeClip(clip)) {
    std::fputs("could not make the 640x480 clip\n", stderr);
    return 1;
  }
  vantora::InitMediaPlatform();

  // Both play side by side, so a busy machine hurts them alike; the clip
  // is longer than settling and all windows together.
  QProcess reference;
  if (!StartPlayback(reference, QStringLiteral("filesrc location=%1 ! decodebin name=d d. ! queue ! fakesink sync=true "
                                               "d. ! queue ! audioconvert ! fakesink sync=true")
                                    .arg(clip)))
    return 1;
  vantora::RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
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
    return 1;
  }
  QProcess displaying;
  if (!StartPlayback(displaying, QStringLiteral("filesrc location=%1 ! decodebin name=d d. ! queue ! videoscale ! "
                                                "video/x-raw,width=%2,height=%3,pixel-aspect-ratio=1/1 ! videoconvert ! "
                                                "video/x-raw,format=BGRx ! fakesink sync=true "
                                                "d. ! queue ! audioconvert ! fakesink sync=true")
                                     .arg(clip)
                                     .arg(shown.width())
                                     .arg(shown.height())))
    return 1;
  RunFor(kSettleMs);

  std::printf("640x480 25 fps file shown at %dx%d, %d windows of %d s, %% of one core\n", shown.width(),
              shown.height(), kWindows, kWindowSeconds);
  std::printf("%-8s %12s %14s %14s %10s %12s %12s %16s\n", "window", "gst decode", "gst displays", "frame preview",
              "GUI part", "/ decode", "/ displays", "no GUI / displays");
  std::vector<double> toDecode;
  std::vector<double> toDisplaying;
  std::vector<double> pipelineToDisplaying;
  for (int w = 1; w <= kWindows; ++w) {
    const double reference0 = ProcessCpuSeconds(reference.processId());
    const double displaying0 = ProcessCpuSeconds(displaying.processId());
    const double frame0 = OwnCpuSeconds();
    const double gui0 = StatCpuSeconds(kGuiThreadStat);
    RunFor(kWindowSeconds * 1000);
    const double referenceShare = (ProcessCpuSeconds(reference.processId()) - reference0) / kWindowSeconds;
    const double displayingShare = (ProcessCpuSeconds(displaying.processId()) - displaying0) / kWindowSeconds;
    const double frameShare = (OwnCpuSeconds() - frame0) / kWindowSeconds;
    const double guiShare = (StatCpuSeconds(kGuiThreadStat) - gui0) / kWindowSeconds;
    toDecode.push_back(frameShare / referenceShare);
    toDisplaying.push_back(frameShare / displayingShare);
    pipelineToDisplaying.push_back((frameShare - guiShare) / displayingShare);
    std::printf("%-8d %12.1f %14.1f %14.1f %10.1f %12.2f %12.2f %16.2f\n", w, 100.0 * referenceShare,
                100.0 * displayingShare, 100.0 * frameShare, 100.0 * guiShare, toDecode.back(), toDisplaying.back(),
                pipelineToDisplaying.back());
  }
  core.ClearMediaFileGraph();
  for (QProcess* peer : {&reference, &displaying}) {
    peer->kill();
    peer->waitForFinished();
  }
  std::printf("median ratio frame / decoding peer: %.2f\n", Median(toDecode));
  std::printf("median ratio frame / displaying peer: %.2f (target 1.10 at most)\n", Median(toDisplaying));
  std::printf("median ratio frame without its GUI thread / displaying peer: %.2f\n", Median(pipelineToDisplaying));
  return 0;
}
