/*
 * Turns the hardware and software sources of a category into device entries that carry a name, a
 * stored ID and a function creating the filter. Capture cards and sound hardware are read from the
 * current device description, while sound inputs are asked of the framework's device monitor.
 * Listing opens no filter: the creating functions hold copies or handles of what they need and run
 * later, when an entry is chosen. For a card, that call picks the encoder or raw chain and then
 * attaches its V4L2 controls and sound switch. FrameworkDecodes is handed to the grouping code, so
 * the installed decoders influence which cards are offered and how.
 */
#include "platform/graph/RealDevices.h"

#include "platform/graph/CaptureCardSource.h"
#include "platform/graph/DeviceDescriptionSource.h"
#include "platform/graph/DeviceSource.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/GstParts.h"
#include "platform/graph/V4l2Controls.h"

namespace vantora::detail {
namespace {

using DevicePtr = gst::ObjectRef<GstDevice>;

// The stored ID of a card: where it is plugged in, stable across runs and
// node renumbering; its node path when the driver reports no bus.
QString CardId(const CaptureCard& card) {
  // A card reporting bus "PCI:0000:03:00.0" is stored as "v4l2:PCI:0000:03:00.0", whichever
  // /dev/video number it has.
  if (!card.busInfo.isEmpty()) return QStringLiteral("v4l2:") + card.busInfo;
  // The MPEG node wins over the picture node; with neither, the card's name completes the ID.
  const V4l2NodeDescription* node = card.mpegNode ? &*card.mpegNode : card.pictureNode ? &*card.pictureNode : nullptr;
  return QStringLiteral("v4l2:") + (node ? QString::fromUtf8(node->path) : card.name);
}

// A card whose pictures take the raw chain: the picture node as a device
// source, with the card's inputs, tuner and picture controls.
FilterPtr BindPictureCard(const CaptureCard& card, bool devices) {
  // A raw card needs a real node to open, so a description without devices gives no filter here.
  if (!devices || !card.pictureNode) return nullptr;
  auto element = MakeElement("v4l2src");
  if (!element) return nullptr;
  g_object_set(element.get(), "device", card.pictureNode->path.constData(), nullptr);
  // The caps come from the described formats, so they are known without starting the element. The
  // local handle keeps them alive through the call below.
  const gst::CapsPtr offered = OfferedCaps(*card.pictureNode);
  return MakeDeviceSource(element, card.name, true, offered.get());
}

// An encoder card is bound even without devices, because its source is told so through the flag; a
// raw card then yields null. Controls are attached only to a filter that was made, with real
// devices and a control node.
FilterPtr BindCard(const CaptureCard& card, bool devices) {
  FilterPtr filter = card.path == CardPath::MpegEncoder ? MakeCaptureCardSource(card, devices)
                                                        : BindPictureCard(card, devices);
  if (filter && devices && card.controlNode) {
    // Without a sound card both members stay at their defaults, so no mixer inputs are passed on.
    MixerSoundInputs mixer;
    if (card.soundCard) mixer = {SoundInputRoutes(*card.soundCard), AlsaSoundInputSwitch(card.soundCard->index)};
    AttachV4l2Controls(filter, V4l2Device::Open(SystemV4l2Io(), card.controlNode->path), std::move(mixer));
  }
  return filter;
}

std::vector<DeviceList::Entry> CaptureCards(bool encodersOnly) {
  // Both the description and the device flag come from this one source object, even if another
  // source is chosen meanwhile.
  const auto source = CurrentDeviceDescriptions();
  const bool devices = source->HasDevices();
  std::vector<DeviceList::Entry> entries;
  for (const CaptureCard& card : GroupCaptureCards(source->Describe(), &FrameworkDecodes)) {
    if (encodersOnly && card.path != CardPath::MpegEncoder) continue;
    // The card is captured by value, since the grouped list is gone by the time the entry creates
    // its filter.
    entries.push_back({card.name, CardId(card), false, [card, devices] { return BindCard(card, devices); },
                       card.refusal, card.livePreviewNote});
  }
  return entries;
}

std::vector<DeviceList::Entry> MonitorSoundSources() {
  std::vector<DeviceList::Entry> entries;
  // The monitor is never started, so asking it for devices probes them once for this listing and
  // no hotplug messages follow.
  auto monitor = gst::ObjectRef<GstDeviceMonitor>::Adopt(gst_device_monitor_new());
  gst_device_monitor_add_filter(monitor.get(), "Audio/Source", nullptr);
  const gst::ObjectListPtr devices(gst_device_monitor_get_devices(monitor.get()));
  for (GList* item = devices.get(); item; item = item->next) {
    DevicePtr device = DevicePtr::Share(GST_DEVICE(item->data));
    gst::CharPtr name(gst_device_get_display_name(device.get()));
    const QString friendly = QString::fromUtf8(name.get());
    const gst::StructurePtr props(gst_device_get_properties(device.get()));
    // The first property present and not empty becomes the ID, from the bus position down to the
    // device string. If "device.bus_path" is empty and "node.name" is "mic0", the ID is "mic0";
    // with none of the three it stays the display name.
    QString id = friendly;
    for (const char* key : {"device.bus_path", "node.name", "device.string"})
      if (const char* value = props ? gst_structure_get_string(props.get(), key) : nullptr; value && *value) {
        id = QString::fromUtf8(value);
        break;
      }
    entries.push_back({friendly, id, false, [device, friendly]() -> FilterPtr {
                         auto element = gst::ElementRef::Adopt(gst_device_create_element(device.get(), nullptr));
                         return element ? MakeDeviceSource(element, friendly, false) : nullptr;
                       },
                       {}, {}});
  }
  return entries;
}

// The sound hardware's capture devices, those of capture cards first.
std::vector<DeviceList::Entry> SoundHardwareCaptures() {
  const auto source = CurrentDeviceDescriptions();
  std::vector<DeviceList::Entry> entries;
  for (const CardSound& sound : OfferedSoundCaptures(source->Describe(), &FrameworkDecodes)) {
    // Card 1, device 0 gives "hw:1,0" for alsasrc and "alsa:hw:1,0" as the stored ID. The number
    // is the card's ALSA index.
    const QString device = QStringLiteral("hw:%1,%2").arg(sound.card).arg(sound.device);
    entries.push_back({sound.name, QStringLiteral("alsa:") + device, false, [device, name = sound.name]() -> FilterPtr {
                         auto element = MakeElement("alsasrc");
                         if (!element) return nullptr;
                         g_object_set(element.get(), "device", device.toUtf8().constData(), nullptr);
                         return MakeDeviceSource(element, name, false);
                       },
                       {}, {}});
  }
  return entries;
}

}  // namespace

bool FrameworkDecodes(std::uint32_t fourcc) {
  // An unknown format has no media type and is refused; a known raw one needs no decoder and is
  // accepted at once. Only compressed formats reach the registry search.
  const FrameworkFormat format = FrameworkFormatOf(fourcc);
  if (!format.media) return false;
  if (!format.compressed) return true;
  gst::CapsPtr caps(gst_caps_new_empty_simple(format.media));
  const gst::ObjectListPtr all(
      gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL));
  // FALSE asks merely for caps that intersect the decoder's sink pad, not for a full subset, as
  // the media type here carries no further fields. An empty result list is null.
  const gst::ObjectListPtr fitting(gst_element_factory_list_filter(all.get(), caps.get(), GST_PAD_SINK, FALSE));
  return fitting != nullptr;
}

std::vector<DeviceList::Entry> RealDevices(DeviceCategory category) {
  switch (category) {
    case DeviceCategory::VideoInput: return CaptureCards(false);
    case DeviceCategory::AudioInput: return MonitorSoundSources();
    case DeviceCategory::KsAudio: return SoundHardwareCaptures();
    case DeviceCategory::KsEncoder: return CaptureCards(true);
    case DeviceCategory::Filters: {
      std::vector<DeviceList::Entry> entries;
      for (const RegisteredFilter& f : RegisteredFilters())
        entries.push_back({f.friendlyName, f.id, false, f.create, {}, {}});
      return entries;
    }
    // This category has no devices here and falls out to the empty list below.
    case DeviceCategory::KsMultiplexer: break;
  }
  return {};
}

}  // namespace vantora::detail
