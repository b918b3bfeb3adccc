/*
 * Connects the wizard's callbacks to the real system and finds a stored device in a list. Each
 * device query builds a new DeviceList. An entry's deviceId comes from DisplayName, and
 * HasOwnAudioPin later uses it as the key to find the same device.
 */
#include "dialogs/WizardServices.h"

#include "platform/PortProbe.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/Filter.h"
#include "source/MediaFileSource.h"

namespace vantora {
namespace {

std::vector<CaptureDeviceEntry> ListDevices(DeviceCategory category, bool includeVirtual) {
  const DeviceList list(category, includeVirtual);
  std::vector<CaptureDeviceEntry> devices;
  for (int i = 0; i < list.Count(); ++i) devices.push_back({list.FriendlyName(i), list.DisplayName(i)});
  return devices;
}

// An entry carries no index, so the device is looked up again by ID. The answer is also false when
// the device is gone or its filter cannot be bound.
bool HasOwnAudioPin(const CaptureDeviceEntry& device, bool includeVirtual) {
  const DeviceList list(DeviceCategory::VideoInput, includeVirtual);
  for (int i = 0; i < list.Count(); ++i) {
    if (list.DisplayName(i) != device.deviceId) continue;
    const FilterPtr filter = list.BindFilter(i);
    if (!filter) return false;
    for (const PinPtr& pin : filter->Pins()) {
      if (pin->Direction() == PinDirection::Output && pin->Major() == MajorType::Audio) return true;
    }
    return false;
  }
  return false;
}

}  // namespace

int FindCaptureDeviceIndex(std::span<const CaptureDeviceEntry> devices, const QString& name, const QString& id) {
  if (name.trimmed().isEmpty()) return 0;
  // With devices Cam/a, Cam/b and Cam/c, a stored Cam/b stops at 1, while Cam/x runs through and
  // leaves 2. An empty list also gives 0, so check its size before indexing.
  int result = 0;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].friendlyName != name) continue;
    result = static_cast<int>(i);
    if (devices[i].deviceId == id) break;
  }
  return result;
}

WizardServices SystemWizardServices(UserPrompts& prompts, std::function<bool(const QUrl&)> openUrl,
                                    bool includeVirtual) {
  WizardServices services;
  // Only the pointer is kept, so the prompts must outlive the services.
  services.prompts = &prompts;
  services.listDevices = [includeVirtual](DeviceCategory category) { return ListDevices(category, includeVirtual); };
  services.hasOwnAudioPin = [includeVirtual](const CaptureDeviceEntry& device) {
    return HasOwnAudioPin(device, includeVirtual);
  };
  services.createMixer = CreateSystemMixer;
  services.listDecoders = ListMpeg2Decoders;
  services.probePort = ProbeListenPort;
  services.openUrl = std::move(openUrl);
  services.osVersion = [] { return QueryOsVersion(); };
  services.mediaFileProblem = MediaFileSource::FileProblem;
  return services;
}

}  // namespace vantora
