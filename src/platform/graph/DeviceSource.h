#pragma once

#include "platform/GstHandles.h"
#include "platform/graph/MediaType.h"

namespace vantora::detail {

// A filter over a system device's source element: one capture pin of
// pictures (with their stream format) or of sound.
FilterPtr MakeDeviceSource(const gst::ElementRef& element, const QString& name, bool video);

}  // namespace vantora::detail
