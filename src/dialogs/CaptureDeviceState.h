#pragma once

// What the live capture device does now: its crossbar routes, video
// standard, tuner settings and picture levels. Taken when the capture
// settings dialog opens, so that the dialog shows the device as it is and
// "Cancel" can put every value back.

#include <array>
#include <optional>

#include "capture/CaptureRecordCopy.h"

namespace vantora {

class CaptureDeviceState {
 public:
  static CaptureDeviceState Read(const CaptureRecordCopy& card);
  // Puts every value that was read back on the device.
  void Restore(const CaptureRecordCopy& card) const;

  // Positions in the dialog's "Video Input :", "Sound Input :" and
  // "Video Standard :" lists, when the device reports them.
  std::optional<int> VideoInputIndex(const CaptureRecordCopy& card) const;
  std::optional<int> SoundInputIndex(const CaptureRecordCopy& card) const;
  std::optional<int> VideoStandardIndex() const;
  std::optional<long> Channel() const { return channel_; }

 private:
  std::optional<long> videoRoute_;
  std::optional<long> audioRoute_;
  std::optional<long> standard_;
  std::optional<long> country_;
  std::optional<TunerInputType> inputType_;
  std::optional<long> channel_;
  std::array<std::optional<long>, 5> procAmp_{};
};

}  // namespace vantora
