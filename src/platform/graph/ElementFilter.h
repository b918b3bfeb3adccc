#pragma once

// Lets platform code put a framework element or bin of its own into a graph
// as a filter (the media writer joins broadcast graphs this way).

#include <functional>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/graph/Filter.h"

namespace vantora {

// How one pad of the element appears as a pin. Unset fields are derived:
// the major type from a pad named "video" or "audio", else from its caps.
struct ElementPadPin {
  QString padName;
  QString pinName;  // defaults to the pad name
  PinCategory category;
  MajorType major = MajorType::Any;
};

// Told before the graph runs whether its source is live.
using PrepareRunHook = std::function<void(bool graphIsLive)>;

// A filter over `element` with a pin for every always-present pad, or only
// for the pads listed in `pins` when given. The filter takes a reference.
FilterPtr MakeElementFilter(const gst::ElementRef& element, const QString& name,
                            const std::vector<ElementPadPin>& pins = {}, PrepareRunHook prepareRun = {});

}  // namespace vantora
