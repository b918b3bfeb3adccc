#pragma once

#include <atomic>

#include "platform/graph/BinFilter.h"
#include "platform/graph/ControlInterfaces.h"

namespace vantora::detail {

// A reference clock backed by a framework clock.
class ClockSource : public ReferenceClock {
 public:
  virtual gst::ClockRef Clock() = 0;
  MediaResult GetTime(qint64& time) override;
};

// The default audio renderer: conversion, a volume stage and the system's
// audio output (a silent sink on machines without sound).
class AudioRenderer : public BinFilter {
 public:
  AudioRenderer() : BinFilter(QStringLiteral("Default DirectSound Device")) {}
  // Linear gain 0..1.
  void SetGain(double gain);
  gst::ClockRef Clock();

 protected:
  void Build() override;

 private:
  GstElement* volume_ = nullptr;
  GstElement* sink_ = nullptr;
  std::atomic<int> buffers_{0};
  gst::PadProbe counting_;
};

}  // namespace vantora::detail
