/*
 * Lists the devices of a category, binds filters from them and plays the loss of a virtual device.
 * A list is a snapshot taken in the constructor: the real devices, then the virtual ones not
 * unplugged at that moment. Binding a virtual device notes the new filter in one process-wide
 * record, where SetVirtualDeviceUnplugged later finds the filters that have to fail. Binding,
 * listing and unplugging share that record, so each takes its mutex.
 */
#include "platform/graph/DeviceList.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <set>

#include "platform/MediaPlatform.h"
#include "platform/graph/RealDevices.h"
#include "platform/graph/Filter.h"
#include "platform/graph/GstParts.h"
#include "platform/virtual/VirtualDevices.h"

namespace vantora {
namespace {

// The unplugged virtual devices and the filters bound from each device.
struct VirtualPresence {
  // Guards both containers below; hold it for every access to them.
  QMutex mutex;
  std::set<QString> unplugged;
  // Weak, so that the record does not keep a filter alive after its graph lets go; a multimap,
  // since one device can be bound several times.
  std::multimap<QString, std::weak_ptr<Filter>> bound;
};

VirtualPresence& Presence() {
  static VirtualPresence presence;
  return presence;
}

FilterPtr BindVirtual(const QString& id, FilterPtr (*create)()) {
  FilterPtr filter = create();
  if (!filter) return filter;
  VirtualPresence& p = Presence();
  QMutexLocker lock(&p.mutex);
  // Entries of destroyed filters are swept on each bind, so the record does not grow with every
  // rebuilt graph. erase() returns the next valid iterator.
  for (auto it = p.bound.begin(); it != p.bound.end();)
    it = it->second.expired() ? p.bound.erase(it) : std::next(it);
  p.bound.emplace(id, filter);
  return filter;
}

// What a source element posts when its device goes away.
void PostUnplugged(const FilterPtr& filter) {
  GstElement* element = filter->Element().element.get();
  if (!element) return;
  // The message copies the error.
  const gst::ErrorPtr error(g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND,
                                                "Could not read from the device: it has been unplugged."));
  // Posting hands the message over to GStreamer, so it is not released here.
  gst_element_post_message(element,
                           gst_message_new_error(GST_OBJECT(element), error.get(), "virtual device unplugged"));
}

}  // namespace

void SetVirtualDeviceUnplugged(const QString& deviceId, bool unplugged) {
  // Strong references collected under the lock keep the filters alive until their errors are
  // posted after it is released. Posting can run a bus sync handler on this thread; if that came
  // back to the record with the mutex still held, it would deadlock.
  std::vector<FilterPtr> running;
  {
    VirtualPresence& p = Presence();
    QMutexLocker lock(&p.mutex);
    // Plugging back only clears the ID; no filter is touched.
    if (!unplugged) {
      p.unplugged.erase(deviceId);
      return;
    }
    p.unplugged.insert(deviceId);
    auto [first, last] = p.bound.equal_range(deviceId);
    for (auto it = first; it != last; ++it)
      if (FilterPtr f = it->second.lock()) running.push_back(f);
  }
  for (const FilterPtr& f : running) PostUnplugged(f);
}

bool VirtualDeviceUnplugged(const QString& deviceId) {
  VirtualPresence& p = Presence();
  QMutexLocker lock(&p.mutex);
  return p.unplugged.count(deviceId) > 0;
}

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
  // The platform is initialised before the devices are read.
  entries_ = detail::RealDevices(category);
  if (!includeVirtual) return;
  // The ID and the create function are captured by value, so an entry's bind function does not
  // depend on the table's loop variable.
  for (const detail::VirtualDevice& device : detail::VirtualDeviceTable())
    if (device.category == category && !VirtualDeviceUnplugged(device.id))
      entries_.push_back({device.friendlyName, device.id, true,
                          [id = device.id, create = device.create] { return BindVirtual(id, create); }, {}, {}});
}

QString DeviceList::FriendlyName(int index) const {
  // The range is checked before the cast, which would turn -1 into a huge index.
  return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].friendlyName : QString();
}

QString DeviceList::DisplayName(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].displayName : QString();
}

bool DeviceList::IsVirtual(int index) const {
  return index >= 0 && index < Count() && entries_[static_cast<std::size_t>(index)].isVirtual;
}

FilterPtr DeviceList::BindFilter(int index) const {
  // A refused entry returns before its bind function is called, so that function may be left
  // empty; calling an empty std::function throws.
  if (index < 0 || index >= Count() || !Refusal(index).isEmpty()) return nullptr;
  return entries_[static_cast<std::size_t>(index)].bind();
}

QString DeviceList::Refusal(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].refusal : QString();
}

QString DeviceList::Note(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].note : QString();
}

void PrintDeviceList(QTextStream& out, bool includeVirtual) {
  for (DeviceCategory category : {DeviceCategory::VideoInput, DeviceCategory::AudioInput, DeviceCategory::KsAudio,
                                  DeviceCategory::KsEncoder, DeviceCategory::KsMultiplexer,
                                  DeviceCategory::Filters}) {
    const DeviceList list(category, includeVirtual);
    out << DeviceCategoryTitle(category) << ":\n";
    if (list.Count() == 0) out << "  (none)\n";
    for (int i = 0; i < list.Count(); ++i) {
      out << "  " << list.FriendlyName(i) << "  [" << list.DisplayName(i) << "]\n";
      for (const QString& remark : {list.Refusal(i), list.Note(i)})
        if (!remark.isEmpty()) out << "    " << remark << "\n";
    }
  }
  out.flush();
}

}  // namespace vantora
