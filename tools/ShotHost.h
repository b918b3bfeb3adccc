#pragma once

// The capture host of the screenshot tools: source 1 in the given store, a
// picture window nobody shows.

#include "capture/CaptureHost.h"
#include "config/ConfigStore.h"
#include "platform/graph/VideoRenderer.h"
#include "settings/CaptureDeviceSettings.h"

class ShotHost : public vantora::CaptureHost {
 public:
  explicit ShotHost(vantora::ConfigStore& store) : store_(store) {}
  int SourceNumber() const override { return 1; }
  const vantora::CaptureDeviceSettings& DeviceSettings() const override {
    settings_ = vantora::ReadCaptureDeviceSettings(store_, 1);
    return settings_;
  }
  // DeviceSettings() reads the store at every call: nothing to reload.
  void ReloadDeviceSettings() override {}
  void CorrectDeviceSettings(vantora::DeviceCorrection correction) override {
    vantora::WriteDeviceCorrection(store_, 1, correction);
  }
  std::shared_ptr<vantora::VideoRenderer> AttachVideoWindow() override { return vantora::VideoRenderer::Create(); }
  void DetachVideoWindow() override {}
  void ApplyVolume() override {}
  void SetCaptionSuffix(const QString&) override {}

 private:
  vantora::ConfigStore& store_;
  mutable vantora::CaptureDeviceSettings settings_;
};
