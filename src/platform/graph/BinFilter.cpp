/*
 * Builds filters around a GStreamer bin: elements go inside, and ghost pads on the bin's edge
 * become the filter's pins. A pin and its ghost pad are made and removed together, while SetTarget
 * can point a ghost at another inner pad in between.
 */
#include "platform/graph/BinFilter.h"

namespace vantora::detail {
namespace {

std::unique_ptr<FilterElement> NewBin() {
  auto element = std::make_unique<FilterElement>();
  element->element = gst::ElementRef::Adopt(gst_bin_new(nullptr));
  return element;
}

}  // namespace

BinFilter::BinFilter(QString defaultName) : Filter(std::move(defaultName), NewBin()) {}

PinPtr BinFilter::AddGhostPin(const QString& name, PinDirection direction, PinCategory category,
                              const MediaType& type, GstPad* target, gst::CapsPtr caps) {
  auto pad = std::make_unique<PinPad>();
  const QByteArray padName = name.toUtf8();
  pad->pad = AddGhostPad(BinElement(), padName.constData(), direction == PinDirection::Input ? GST_PAD_SINK : GST_PAD_SRC,
                         target);
  pad->caps = caps ? std::move(caps) : CapsFromMediaType(type);
  return AddPin(name, direction, category, type, std::move(pad));
}

void BinFilter::RemoveGhostPin(const PinPtr& pin) {
  // Fetched before RemovePin, since the pad is reached through the pin. It is deactivated first so
  // that no data flows through it while it leaves the bin.
  GstPad* ghost = GhostOf(*pin);
  gst_pad_set_active(ghost, FALSE);
  gst_element_remove_pad(BinElement(), ghost);
  RemovePin(pin);
}

void BinFilter::SetTarget(const Pin& pin, GstPad* target) { gst_ghost_pad_set_target(GST_GHOST_PAD(GhostOf(pin)), target); }

GstElement* BinFilter::AddElement(const char* factory, const char* name) {
  auto element = MakeElement(factory, name);
  if (!element) return nullptr;
  gst_bin_add(Bin(), element.get());  // the bin keeps its own reference
  return element.get();
}

GstPad* BinFilter::StaticPad(GstElement* element, const char* name) {
  // Borrowed: the element keeps its static pads alive.
  return gst::PadRef::Adopt(gst_element_get_static_pad(element, name)).get();
}

void BinFilter::Discard(GstPad* pad) const {
  const gst::ElementRef sink = MakeElement("fakesink");
  if (!sink) return;
  // With async off the sink does not wait for a first buffer, so adding it to a running bin does
  // not hold up a state change.
  g_object_set(sink.get(), "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(Bin(), sink.get());
  // Needs the parent set by the add above; a new element starts in the NULL state and would take
  // no data.
  gst_element_sync_state_with_parent(sink.get());
  gst_pad_link(pad, StaticPad(sink.get(), "sink"));
}

gst::CapsPtr QueryCaps(GstPad* pad) { return gst::CapsPtr(gst_pad_query_caps(pad, nullptr)); }

}  // namespace vantora::detail
