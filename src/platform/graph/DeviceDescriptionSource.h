#pragma once

// Where the description of the capture hardware comes from: the system's
// own devices (an ioctl walk of the V4L2 nodes and the ALSA cards), or a
// recording of a machine's devices (a JSON file, with recordings of what
// their MPEG nodes deliver). The device lists read the current source; the
// environment variable VANTORA_DEVICE_RECORDING names a recording to use in
// place of the system's devices, for diagnosing a machine from afar.

#include <QString>

#include <memory>

#include "platform/graph/DeviceDescription.h"

namespace vantora::detail {

class DeviceDescriptionSource {
 public:
  virtual ~DeviceDescriptionSource() = default;
  virtual DeviceDescription Describe() = 0;
  // True when the nodes stand for real devices that can be opened for their
  // controls.
  virtual bool HasDevices() const = 0;
};

std::shared_ptr<DeviceDescriptionSource> SystemDeviceDescriptions();

class RecordedDevices : public DeviceDescriptionSource {
 public:
  explicit RecordedDevices(DeviceDescription description) : description_(std::move(description)) {}
  // Null, with the reason in `error`, when the file cannot be read.
  static std::shared_ptr<RecordedDevices> Load(const QString& jsonFile, QString* error = nullptr);
  DeviceDescription Describe() override { return description_; }
  bool HasDevices() const override { return false; }

 private:
  DeviceDescription description_;
};

// The source the device lists read; null restores the default.
void UseDeviceDescriptions(std::shared_ptr<DeviceDescriptionSource> source);
std::shared_ptr<DeviceDescriptionSource> CurrentDeviceDescriptions();

}  // namespace vantora::detail
