#pragma once

// A capture source on a settings file of its own with a fake host that
// records what the capture routines ask of it. Headless.

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "MediaFixtures.h"
#include "capture/CaptureHost.h"
#include "capture/CaptureSource.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/VideoRenderer.h"

namespace vantora::test {

class FakeCaptureHost : public CaptureHost {
 public:
  explicit FakeCaptureHost(ConfigStore& store, int sourceNumber = 1) : store_(store), number_(sourceNumber) {}

  int SourceNumber() const override { return number_; }
  // The settings as stored now, so a test changes them in the store.
  const CaptureDeviceSettings& DeviceSettings() const override {
    settings_ = ReadCaptureDeviceSettings(store_, number_);
    return settings_;
  }
  void ReloadDeviceSettings() override {}
  void CorrectDeviceSettings(DeviceCorrection correction) override { WriteDeviceCorrection(store_, number_, correction); }
  std::shared_ptr<VideoRenderer> AttachVideoWindow() override {
    renderer = VideoRenderer::Create();
    ++attached;
    return renderer;
  }
  void DetachVideoWindow() override { ++detached; }
  void ApplyVolume() override { ++volumeApplied; }
  void SetCaptionSuffix(const QString& suffix) override { captions.append(suffix); }
  void SetGraphList(const QStringList& filters) override { graphList = filters; }
  void CaptureDeviceLost(const QString& name) override { lost.append(name); }
  void CaptureDeviceReturned(const QString& name) override {
    returned.append(name);
    if (onReturned) onReturned();
  }

  QString Caption() const { return captions.isEmpty() ? QString() : captions.last(); }

  std::shared_ptr<VideoRenderer> renderer;
  int attached = 0, detached = 0, volumeApplied = 0;
  QStringList captions, graphList, lost, returned;
  std::function<void()> onReturned;

 private:
  ConfigStore& store_;
  int number_;
  mutable CaptureDeviceSettings settings_;
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString Key(keys::Key value) const { return keys::SourceKey(1) + value; }
  // Stores the video capture device by name and ID.
  void UseVideoDevice(const QString& name, const QString& id);
  // Position of the named device in its category (virtual devices listed).
  static int DeviceIndex(DeviceCategory category, const QString& name);
  // Builds the preview and waits for pictures.
  void BuildPreview(int frames = 3);
  bool Logged(const QString& line) const { return log_.Contains(line); }
  int FramesNow() const { return host_->renderer ? host_->renderer->FrameCount() : 0; }

  LogCapture log_;
  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
  std::unique_ptr<FakeCaptureHost> host_;
  std::unique_ptr<CaptureSource> source_;
};

inline const QString kCamera = QStringLiteral("Vantora Test Camera");
inline const QString kCameraId = QStringLiteral("vantora:virtual/test-camera");
inline const QString kTvCard = QStringLiteral("Vantora Virtual TV Card");
inline const QString kTvCardId = QStringLiteral("vantora:virtual/tv-card");
inline const QString kMpegCard = QStringLiteral("Vantora Virtual MPEG Encoder Card");
inline const QString kMpegCardId = QStringLiteral("vantora:virtual/mpeg-encoder-card");

}  // namespace vantora::test
