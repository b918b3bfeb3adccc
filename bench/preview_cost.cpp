// Preview cost of a source frame: CPU of a frame playing a 640x480 I420
// file, against the same file decoded and played in time by gst-launch-1.0
// into a fakesink, both playing at once. Measured in windows after a
// settling time that leaves start-up (plugin loading, the file's
// examination) out; prints each window and the median ratio.

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <sys/resource.h>

#include "ProcessCpu.h"
#include "app/ConsolePrompts.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/MediaPlatform.h"
#include "source/TVantora_video.h"

namespace {

using vantora::bench::ProcessCpuSeconds;

constexpr int kSettleMs = 4000;
constexpr int kWindows = 3;
constexpr int kWindowSeconds = 8;

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `ms`, as the program's own loop would run.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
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
  reference.start(QStringLiteral("gst-launch-1.0"),
                  QStringLiteral("-q filesrc location=%1 ! decodebin name=d d. ! queue ! fakesink sync=true "
                                 "d. ! queue ! audioconvert ! fakesink sync=true")
                      .arg(clip)
                      .split(QLatin1Char(' ')));
  if (!reference.waitForStarted()) {
    std::fputs("could not start gst-launch-1.0\n", stderr);
    return 1;
  }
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

  std::printf("640x480 25 fps file, %d windows of %d s, %% of one core\n", kWindows, kWindowSeconds);
  std::printf("%-8s %12s %14s %8s\n", "window", "gst-launch", "frame preview", "ratio");
  std::vector<double> ratios;
  for (int w = 1; w <= kWindows; ++w) {
    const double reference0 = ProcessCpuSeconds(reference.processId());
    const double frame0 = CpuSeconds(RUSAGE_SELF);
    RunFor(kWindowSeconds * 1000);
    const double referenceShare = (ProcessCpuSeconds(reference.processId()) - reference0) / kWindowSeconds;
    const double frameShare = (CpuSeconds(RUSAGE_SELF) - frame0) / kWindowSeconds;
    ratios.push_back(frameShare / referenceShare);
    std::printf("%-8d %12.1f %14.1f %8.2f\n", w, 100.0 * referenceShare, 100.0 * frameShare, ratios.back());
  }
  core.ClearMediaFileGraph();
  reference.kill();
  reference.waitForFinished();
  std::sort(ratios.begin(), ratios.end());
  std::printf("median ratio frame / reference: %.2f\n", ratios[ratios.size() / 2]);
  return 0;
}
