// Preview cost of a source frame: CPU of a frame playing a 640x480 file,
// against the same file decoded and played in time by gst-launch-1.0 into a
// fakesink. Prints both figures and their ratio.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

#include "app/ConsolePrompts.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/MediaPlatform.h"
#include "source/TVantora_video.h"

namespace {

constexpr int kSeconds = 20;

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool MakeClip(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("gst-launch-1.0"),
          QStringLiteral("-q videotestsrc num-buffers=750 pattern=ball ! video/x-raw,width=640,height=480,framerate=25/1 ! "
                         "x264enc speed-preset=ultrafast ! h264parse ! matroskamux name=m ! filesink location=%1 "
                         "audiotestsrc num-buffers=1407 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! "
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

  // The reference plays the whole clip; both are compared per second played.
  const double reference0 = CpuSeconds(RUSAGE_CHILDREN);
  QElapsedTimer referenceClock;
  referenceClock.start();
  QProcess reference;
  reference.start(QStringLiteral("gst-launch-1.0"),
                  QStringLiteral("-q filesrc location=%1 ! decodebin name=d d. ! queue ! fakesink sync=true "
                                 "d. ! queue ! audioconvert ! fakesink sync=true")
                      .arg(clip)
                      .split(QLatin1Char(' ')));
  reference.waitForFinished(120000);
  const double referenceCpu = CpuSeconds(RUSAGE_CHILDREN) - reference0;
  const double referenceSeconds = referenceClock.elapsed() / 1000.0;

  vantora::RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  store.WriteString(vantora::keys::SourceKey(1) + vantora::keys::MediaSourceFile, clip);
  vantora::ConsolePrompts prompts;
  vantora::FrameServices services;
  services.prompts = &prompts;
  QWidget parent;
  auto* frame = new vantora::TVantora_video(store, services, &parent);
  frame->SourceNumber = 1;
  frame->KeyPrefix = vantora::keys::SourceKey(1);
  frame->SourceType = vantora::MediaSourceFrame::MediaFile;
  parent.show();
  const double frame0 = CpuSeconds(RUSAGE_SELF);
  frame->InitMediaSource();
  // The program's own event loop, as the main window runs it.
  QTimer::singleShot(kSeconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  const double frameCpu = CpuSeconds(RUSAGE_SELF) - frame0;
  frame->ClearMediaFileGraph();

  const double referenceShare = referenceCpu / referenceSeconds;
  const double frameShare = frameCpu / kSeconds;
  std::printf("640x480 25 fps file\n");
  std::printf("gst-launch-1.0 ... fakesink sync=true : %.2f CPU s in %.1f s (%.1f %% of a core)\n", referenceCpu,
              referenceSeconds, 100.0 * referenceShare);
  std::printf("source frame preview                  : %.2f CPU s in %d s (%.1f %% of a core)\n", frameCpu, kSeconds,
              100.0 * frameShare);
  std::printf("ratio frame / reference               : %.2f\n", frameShare / referenceShare);
  return 0;
}
