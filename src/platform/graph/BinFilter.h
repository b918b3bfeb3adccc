#pragma once

// Base of our own filters: a bin whose pins are ghost pads.

#include "platform/graph/Filter.h"
#include "platform/graph/GstParts.h"
#include "platform/graph/MediaCaps.h"
#include "platform/graph/PinBranch.h"

namespace vantora::detail {

class BinFilter : public Filter {
 protected:
  explicit BinFilter(QString defaultName);

  GstBin* Bin() const { return Element().Bin(); }
  GstElement* BinElement() const { return Element().element.get(); }
  // A pin whose ghost pad points at `target` (or at nothing until the pin is
  // connected); the declared caps follow `type` unless given.
  PinPtr AddGhostPin(const QString& name, PinDirection direction, PinCategory category, const MediaType& type,
                     GstPad* target, gst::CapsPtr caps = nullptr);
  void RemoveGhostPin(const PinPtr& pin);
  static GstPad* GhostOf(const Pin& pin) { return pin.Pad().pad.get(); }
  static void SetTarget(const Pin& pin, GstPad* target);
  // An element added to the bin for the filter's whole life.
  GstElement* AddElement(const char* factory, const char* name = nullptr);
  static GstPad* StaticPad(GstElement* element, const char* name);
  // Streaming thread: a dynamic pad nobody takes drains into a sink of its
  // own, so its element does not stop on an unlinked pad.
  void Discard(GstPad* pad) const;
};

// Makes the stored caps of an element pad reference owned.
gst::CapsPtr QueryCaps(GstPad* pad);

}  // namespace vantora::detail
