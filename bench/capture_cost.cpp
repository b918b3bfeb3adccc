// A capture source against a media-file source of the same picture size,
// each run by its core without widgets: time from the start of the preview
// to its first picture, and the CPU of a broadcast (preset 9, one player
// reading the stream) over the same stretch. Runs alternate between the two
// kinds so a noisy machine weighs on both; prints medians and their ratio.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ProcessCpu.h"
#include "app/ConsolePrompts.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "presets/StreamingPresets.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/VideoRenderer.h"
#include "source/SourceCore.h"
#include "support/FreePort.h"
#include "support/MediaClips.h"
#include "support/WaitFor.h"

namespace {

using vantora::bench::Median;
using vantora::bench::OwnCpuSeconds;

// An odd number gives Median a true middle value: with 3 it takes index 3 / 2 = 1 of the sorted
// runs, so 180, 210 and 950 ms give 210 and one disturbed run does not move the result.
constexpr int kRuns = 3;
constexpr int kBroadcastSeconds = 12;

// Results of one kind of source, one entry per run in each list; the CPU figures are processor
// seconds, not a share of a core.
struct Figures {
  std::vector<double> firstPictureMs;
  std::vector<double> broadcastCpu;
};

void Configure(vantora::ConfigStore& store, bool capture, const QString& clip, int port) {
  using namespace vantora;
  // Both kinds use the same store in turn, so the keys of the previous run go first; otherwise a
  // media-file run would still find the camera's values.
  store.DeleteSubTree(keys::Session);
  const QString source = keys::SourceKey(1);
  store.WriteInteger(source + keys::MediaSourceType, capture ? 0 : 1);
  if (capture) {
    store.WriteString(source + keys::VideoCaptureDeviceName, QStringLiteral("Vantora Test Camera"));
    store.WriteString(source + keys::VideoCaptureDeviceID, QStringLiteral("vantora:virtual/test-camera"));
    store.WriteBoolean(source + keys::AudioPinRendering, true);
    store.WriteBoolean(source + keys::MpegDisabled, true);
  } else {
    store.WriteString(source + keys::MediaSourceFile, clip);
  }
  // Written for both kinds alike, so the ratio compares the sources and not two encodings.
  WritePresetValues(store, 1, 9);
  store.WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);
}

void RunOnce(vantora::ConfigStore& store, vantora::UserPrompts& prompts, bool capture, const QString& clip,
             Figures& figures) {
  using namespace vantora;
  const int port = test::FreePort();
  Configure(store, capture, clip, port);
  SourceCore core(store, prompts, 1, capture ? SourceKind::CaptureDevice : SourceKind::MediaFile);
  QElapsedTimer clock;
  clock.start();
  core.Init();
  // Without a picture the wait gives up after ten seconds and the run goes on, which shows up as a
  // figure of about 10000 ms.
  test::WaitFor([&] { return core.Renderer() && core.Renderer()->FrameCount() > 0; }, std::chrono::seconds(10));
  figures.firstPictureMs.push_back(clock.nsecsElapsed() / 1e6);

  core.StartBroadcast();
  QProcess player;
  // The player copies the stream without decoding it and is a process of its own, so its work
  // stays out of OwnCpuSeconds, which counts this process alone.
  player.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-i"),
                                          QStringLiteral("http://127.0.0.1:%1/").arg(port), QStringLiteral("-c"),
                                          QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"),
                                          QStringLiteral("-")});
  // Taken after the broadcast has started, so the work done inside StartBroadcast is not counted.
  const double cpu0 = OwnCpuSeconds();
  QElapsedTimer broadcast;
  broadcast.start();
  test::WaitFor([&] { return broadcast.elapsed() >= kBroadcastSeconds * 1000; }, std::chrono::seconds(60));
  // Covers all threads of this process, the preview included: 3 s over the 12 s stretch would be a
  // quarter of one core.
  figures.broadcastCpu.push_back(OwnCpuSeconds() - cpu0);
  player.kill();
  player.waitForFinished();
  core.StopBroadcast();
  if (capture) core.ClearTVCardGraph();
  else core.ClearMediaFileGraph();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vantora::InitMediaPlatform();
  // Declared before the store, so it is destroyed after it and the database is closed before its
  // folder is removed.
  QTemporaryDir dir;
  qputenv("VANTORA_CONFIG_DIR", dir.path().toUtf8());
  const QString clip = vantora::test::MakeVideoFile(dir.path(), 40, QSize(640, 480));
  if (clip.isEmpty()) {
    std::fputs("the clip could not be made\n", stderr);
    return 1;
  }
  vantora::RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  vantora::ConsolePrompts prompts;
  Figures capture, file;
  for (int run = 0; run < kRuns; ++run) {
    RunOnce(store, prompts, true, clip, capture);
    RunOnce(store, prompts, false, clip, file);
  }
  // A ratio above 1 means that the capture source took longer, or below, used more processor time,
  // than the media file.
  const double capturePicture = Median(capture.firstPictureMs), filePicture = Median(file.firstPictureMs);
  const double captureCpu = Median(capture.broadcastCpu), fileCpu = Median(file.broadcastCpu);
  std::printf("first picture after the preview starts: capture %.1f ms, media file %.1f ms (ratio %.2f)\n",
              capturePicture, filePicture, capturePicture / filePicture);
  std::printf("broadcast CPU over %d s, one player: capture %.2f s, media file %.2f s (ratio %.2f)\n",
              kBroadcastSeconds, captureCpu, fileCpu, captureCpu / fileCpu);
  return 0;
}
