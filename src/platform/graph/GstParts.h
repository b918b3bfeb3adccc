#pragma once

// Framework objects behind pins and filters; only the graph library sees them.

#include <gst/gst.h>

#include "platform/GstHandles.h"

namespace vantora::detail {

// The pad a pin stands for: a ghost pad on the filter's bin, or an element pad.
// Caps are the formats the pin declares; graph connections are planned from them.
struct PinPad {
  gst::PadRef pad;
  gst::CapsPtr caps;
};

// The element a filter stands for, usually a bin of its own.
struct FilterElement {
  gst::ElementRef element;
  GstBin* Bin() const { return GST_IS_BIN(element.get()) ? GST_BIN(element.get()) : nullptr; }
};

}  // namespace vantora::detail
