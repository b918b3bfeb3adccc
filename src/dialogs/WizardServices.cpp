#include "dialogs/WizardServices.h"

#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/PortProbe.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/Filter.h"

namespace vantora {
namespace {

bool IncludeVirtualDevices() { return RegistryConfigStore().ReadBoolean(keys::VirtualDevices, true); }

std::vector<CaptureDeviceEntry> ListDevices(DeviceCategory category) {
  const DeviceList list(category, IncludeVirtualDevices());
  std::vector<CaptureDeviceEntry> devices;
  for (int i = 0; i < list.Count(); ++i) devices.push_back({list.FriendlyName(i), list.DisplayName(i)});
  return devices;
}

bool HasOwnAudioPin(const CaptureDeviceEntry& device) {
  const DeviceList list(DeviceCategory::VideoInput, IncludeVirtualDevices());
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
  int result = 0;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].friendlyName != name) continue;
    result = static_cast<int>(i);
    if (devices[i].deviceId == id) break;
  }
  return result;
}

int FindCaptureDeviceIndex(const QString& name, const QString& id) {
  return FindCaptureDeviceIndex(ListDevices(DeviceCategory::VideoInput), name, id);
}

WizardServices SystemWizardServices(UserPrompts& prompts, std::function<bool(const QUrl&)> openUrl) {
  WizardServices services;
  services.prompts = &prompts;
  services.listDevices = ListDevices;
  services.hasOwnAudioPin = HasOwnAudioPin;
  services.createMixer = CreateSystemMixer;
  services.listDecoders = ListMpeg2Decoders;
  services.probePort = ProbeListenPort;
  services.openUrl = std::move(openUrl);
  services.osVersion = [] { return QueryOsVersion(); };
  return services;
}

}  // namespace vantora
