#pragma once

#include <QString>
#include <QTextStream>

#include <functional>
#include <vector>

#include "platform/graph/DeviceCategory.h"
#include "platform/graph/MediaType.h"

namespace vantora {

// The devices of one category: real ones first, in the order the system
// reports them, then the built-in virtual devices when the caller includes
// them (the common setting "VirtualDevices" says so above the platform).
// The display name is the stored device ID: stable across runs.
class DeviceList {
 public:
  DeviceList(DeviceCategory category, bool includeVirtual);

  int Count() const { return static_cast<int>(entries_.size()); }
  QString FriendlyName(int index) const;
  QString DisplayName(int index) const;
  bool IsVirtual(int index) const;
  // A new filter for the device; null for an index out of range or a device
  // that cannot be opened.
  FilterPtr BindFilter(int index) const;
  // Why the device cannot be used (it binds no filter); empty when it can.
  QString Refusal(int index) const;
  // What the device lacks that its kind usually has (an encoder card
  // without a LIVE preview); empty when nothing.
  QString Note(int index) const;

  struct Entry {
    QString friendlyName;
    QString displayName;
    bool isVirtual = false;
    std::function<FilterPtr()> bind;
    QString refusal;
    QString note;
  };

 private:
  std::vector<Entry> entries_;
};

// Test hook for device loss: an unplugged virtual device (by its ID, the
// display name) leaves the device lists, and every filter bound from it
// fails as an unplugged device does: it posts an error, so its graph stops
// and emits errorStopped. Plugged back, it is listed again (filters bound
// before stay failed; a new build binds a new one). Real devices leave the
// lists when the system's device monitor no longer reports them.
void SetVirtualDeviceUnplugged(const QString& deviceId, bool unplugged);
bool VirtualDeviceUnplugged(const QString& deviceId);

// Every category's devices with their IDs, for "--list-devices".
void PrintDeviceList(QTextStream& out, bool includeVirtual);

}  // namespace vantora
