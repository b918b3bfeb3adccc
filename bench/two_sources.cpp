// Two sources broadcasting at once against one: the processor time of one
// source broadcasting (preset 9, one player reading its stream) and of two
// such sources side by side, for a media file and for the test camera. Runs
// alternate between one and two so a noisy machine weighs on both; prints
// medians and the ratio two / one (2.0 would be two sources at the cost of
// two).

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
#include "platform/MediaPlatform.h"
#include "platform/graph/VideoRenderer.h"
#include "presets/StreamingPresets.h"
#include "settings/CaptureDeviceSettings.h"
#include "settings/MediaFile.h"
#include "settings/SourceKind.h"
#include "source/SourceCore.h"
#include "support/FreePort.h"
#include "support/MediaClips.h"
#include "support/WaitFor.h"

namespace {

using namespace vantora;
using bench::Median;
using bench::OwnCpuSeconds;

constexpr int kRuns = 3;
constexpr int kBroadcastSeconds = 10;

void Configure(ConfigStore& store, int n, bool capture, const QString& clip, int port) {
  WriteSourceKind(store, n, capture ? SourceKind::CaptureDevice : SourceKind::MediaFile);
  if (capture) {
    CaptureDeviceSettings camera;
    camera.videoDeviceName = QStringLiteral("Vantora Test Camera");
    camera.videoDeviceId = QStringLiteral("vantora:virtual/test-camera");
    camera.audioPinRendering = true;
    camera.mpegDisabled = true;
    WriteCaptureDeviceValues(store, n, camera,
                             {keys::VideoCaptureDeviceName, keys::VideoCaptureDeviceID, keys::AudioPinRendering,
                              keys::MpegDisabled});
  } else {
    WriteMediaFile(store, n, clip);
  }
  WritePresetValues(store, n, 9);
  store.WriteInteger(keys::BroadcastKey(n, keys::BrodcastPort), port);
}

// Processor seconds of `count` sources of one kind broadcasting for the
// window, each to one player.
double Broadcast(ConfigStore& store, UserPrompts& prompts, int count, bool capture, const QString& clip) {
  store.DeleteSubTree(keys::Session);
  std::vector<std::unique_ptr<SourceCore>> cores;
  std::vector<std::unique_ptr<QProcess>> players;
  for (int n = 1; n <= count; ++n) {
    const int port = test::FreePort();
    Configure(store, n, capture, clip, port);
    auto core = std::make_unique<SourceCore>(store, prompts, n,
                                             capture ? SourceKind::CaptureDevice : SourceKind::MediaFile);
    core->Init();
    test::WaitFor([&] { return core->Renderer() && core->Renderer()->FrameCount() > 0; }, std::chrono::seconds(10));
    if (core->StartBroadcast()) std::fprintf(stderr, "source %d did not start broadcasting\n", n);
    auto player = std::make_unique<QProcess>();
    player->start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-i"),
                                             QStringLiteral("http://127.0.0.1:%1/").arg(port), QStringLiteral("-c"),
                                             QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"),
                                             QStringLiteral("-")});
    cores.push_back(std::move(core));
    players.push_back(std::move(player));
  }
  // Start-up (plugins, the first key frame) stays out of the window.
  QElapsedTimer settle;
  settle.start();
  test::WaitFor([&] { return settle.elapsed() >= 2000; }, std::chrono::seconds(10));
  const double cpu0 = OwnCpuSeconds();
  QElapsedTimer window;
  window.start();
  test::WaitFor([&] { return window.elapsed() >= kBroadcastSeconds * 1000; }, std::chrono::seconds(60));
  const double cpu = OwnCpuSeconds() - cpu0;
  for (auto& player : players) {
    player->kill();
    player->waitForFinished();
  }
  for (auto& core : cores) {
    core->StopBroadcast();
    if (capture) core->ClearTVCardGraph();
    else core->ClearMediaFileGraph();
  }
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InitMediaPlatform();
  QTemporaryDir dir;
  qputenv("VANTORA_CONFIG_DIR", dir.path().toUtf8());
  const QString clip = test::MakeVideoFile(dir.path(), 40, QSize(640, 480));
  if (clip.isEmpty()) {
    std::fputs("the clip could not be made\n", stderr);
    return 1;
  }
  RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  ConsolePrompts prompts;
  std::printf("%d s windows, %d runs, %% of one core (medians)\n", kBroadcastSeconds, kRuns);
  std::printf("%-12s %10s %10s %10s\n", "source", "one", "two", "two / one");
  for (const bool capture : {false, true}) {
    std::vector<double> one, two, ratio;
    for (int run = 0; run < kRuns; ++run) {
      one.push_back(Broadcast(store, prompts, 1, capture, clip));
      two.push_back(Broadcast(store, prompts, 2, capture, clip));
      ratio.push_back(two.back() / one.back());
    }
    std::printf("%-12s %10.1f %10.1f %10.2f\n", capture ? "test camera" : "media file",
                100.0 * Median(one) / kBroadcastSeconds, 100.0 * Median(two) / kBroadcastSeconds, Median(ratio));
  }
  return 0;
}
