#include "platform/graph/DeviceList.h"

#include "platform/MediaPlatform.h"
#include "platform/graph/RealDevices.h"
#include "platform/graph/VirtualDevices.h"

namespace vantora {

QString DeviceCategoryTitle(DeviceCategory category) {
  switch (category) {
    case DeviceCategory::VideoInput: return QStringLiteral("Video capture devices");
    case DeviceCategory::AudioInput: return QStringLiteral("Audio capture devices");
    case DeviceCategory::KsAudio: return QStringLiteral("Capture card audio devices");
    case DeviceCategory::KsEncoder: return QStringLiteral("Hardware encoders");
    case DeviceCategory::KsMultiplexer: return QStringLiteral("Hardware multiplexers");
    case DeviceCategory::Filters: return QStringLiteral("Filters");
  }
  return {};
}

DeviceList::DeviceList(DeviceCategory category, bool includeVirtual) {
  InitMediaPlatform();
  entries_ = detail::RealDevices(category);
  if (!includeVirtual) return;
  for (const detail::VirtualDevice& device : detail::VirtualDeviceTable())
    if (device.category == category) entries_.push_back({device.friendlyName, device.id, true, device.create});
}

QString DeviceList::FriendlyName(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].friendlyName : QString();
}

QString DeviceList::DisplayName(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].displayName : QString();
}

bool DeviceList::IsVirtual(int index) const {
  return index >= 0 && index < Count() && entries_[static_cast<std::size_t>(index)].isVirtual;
}

FilterPtr DeviceList::BindFilter(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entries_[static_cast<std::size_t>(index)].bind();
}

void PrintDeviceList(QTextStream& out, bool includeVirtual) {
  for (DeviceCategory category : {DeviceCategory::VideoInput, DeviceCategory::AudioInput, DeviceCategory::KsAudio,
                                  DeviceCategory::KsEncoder, DeviceCategory::KsMultiplexer,
                                  DeviceCategory::Filters}) {
    const DeviceList list(category, includeVirtual);
    out << DeviceCategoryTitle(category) << ":\n";
    if (list.Count() == 0) out << "  (none)\n";
    for (int i = 0; i < list.Count(); ++i) out << "  " << list.FriendlyName(i) << "  [" << list.DisplayName(i) << "]\n";
  }
  out.flush();
}

}  // namespace vantora
