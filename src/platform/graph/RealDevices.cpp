#include "platform/graph/RealDevices.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/graph/DeviceSource.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/GstParts.h"
#include "platform/graph/V4l2Controls.h"

namespace vantora::detail {
namespace {

using DevicePtr = gst::ObjectRef<GstDevice>;

// The node a V4L2 device is reached through; empty for other devices.
QByteArray V4l2Path(GstDevice* device) {
  std::unique_ptr<GstStructure, void (*)(GstStructure*)> props(gst_device_get_properties(device),
                                                               [](GstStructure* s) { if (s) gst_structure_free(s); });
  for (const char* key : {"api.v4l2.path", "device.path"}) {
    const char* value = props ? gst_structure_get_string(props.get(), key) : nullptr;
    if (value && g_str_has_prefix(value, "/dev/video")) return QByteArray(value);
  }
  return {};
}

// The most stable identity the device offers: where it is plugged in, then
// its node path, then its name.
QString StableId(GstDevice* device) {
  std::unique_ptr<GstStructure, void (*)(GstStructure*)> props(gst_device_get_properties(device),
                                                               [](GstStructure* s) { if (s) gst_structure_free(s); });
  for (const char* key : {"api.v4l2.cap.bus_info", "v4l2.device.bus_info", "device.bus_path", "api.v4l2.path",
                          "device.path", "node.name", "device.string"}) {
    const char* value = props ? gst_structure_get_string(props.get(), key) : nullptr;
    if (value && *value) {
      QString id = QString::fromUtf8(value);
      // Bus info alone is shared by the nodes of one device; the path tells them apart.
      const char* path = props ? gst_structure_get_string(props.get(), "device.path") : nullptr;
      if (QByteArray(key).contains("bus_info") && path) id += QLatin1Char('|') + QString::fromUtf8(path);
      return id;
    }
  }
  gst::CharPtr name(gst_device_get_display_name(device));
  return QString::fromUtf8(name.get());
}

std::vector<DeviceList::Entry> MonitorDevices(const char* deviceClass, bool video) {
  std::vector<DeviceList::Entry> entries;
  auto monitor = gst::ObjectRef<GstDeviceMonitor>::Adopt(gst_device_monitor_new());
  gst_device_monitor_add_filter(monitor.get(), deviceClass, nullptr);
  const gst::ObjectListPtr devices(gst_device_monitor_get_devices(monitor.get()));
  for (GList* item = devices.get(); item; item = item->next) {
    DevicePtr device = DevicePtr::Share(GST_DEVICE(item->data));
    gst::CharPtr name(gst_device_get_display_name(device.get()));
    const QString friendly = QString::fromUtf8(name.get());
    entries.push_back({friendly, StableId(device.get()), false,
                       [device, friendly, video]() -> FilterPtr {
                         auto element = gst::ElementRef::Adopt(gst_device_create_element(device.get(), nullptr));
                         gst::CapsPtr offered(video ? gst_device_get_caps(device.get()) : nullptr);
                         FilterPtr filter = element ? MakeDeviceSource(element, friendly, video, offered.get()) : nullptr;
                         const QByteArray node = video ? V4l2Path(device.get()) : QByteArray();
                         if (filter && !node.isEmpty()) AttachV4l2Controls(filter, V4l2Device::Open(SystemV4l2Io(), node));
                         return filter;
                       }});
  }
  return entries;
}

// Capture-capable sound hardware, as "/proc/asound/pcm" lists it:
// "00-01: ID : Name : playback 1 : capture 1".
std::vector<DeviceList::Entry> SoundHardwareCaptures() {
  std::vector<DeviceList::Entry> entries;
  QFile file(QStringLiteral("/proc/asound/pcm"));
  if (!file.open(QIODevice::ReadOnly)) return entries;
  static const QRegularExpression line(QStringLiteral("^(\\d+)-(\\d+): [^:]*: ([^:]*) :.*capture"));
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
    if (!m.hasMatch()) continue;
    const QString device = QStringLiteral("hw:%1,%2").arg(m.captured(1).toInt()).arg(m.captured(2).toInt());
    const QString friendly = m.captured(3).trimmed();
    entries.push_back({friendly, QStringLiteral("alsa:") + device, false, [device, friendly]() -> FilterPtr {
                         auto element = gst::ElementRef::Adopt(gst_element_factory_make("alsasrc", nullptr));
                         if (!element) return nullptr;
                         g_object_set(element.get(), "device", device.toUtf8().constData(), nullptr);
                         return MakeDeviceSource(element, friendly, false);
                       }});
  }
  return entries;
}

}  // namespace

std::vector<DeviceList::Entry> RealDevices(DeviceCategory category) {
  switch (category) {
    case DeviceCategory::VideoInput: return MonitorDevices("Video/Source", true);
    case DeviceCategory::AudioInput: return MonitorDevices("Audio/Source", false);
    case DeviceCategory::KsAudio: return SoundHardwareCaptures();
    case DeviceCategory::Filters: {
      std::vector<DeviceList::Entry> entries;
      for (const RegisteredFilter& f : RegisteredFilters())
        entries.push_back({f.friendlyName, f.id, false, f.create});
      return entries;
    }
    case DeviceCategory::KsEncoder:
    case DeviceCategory::KsMultiplexer: break;
  }
  return {};
}

}  // namespace vantora::detail
