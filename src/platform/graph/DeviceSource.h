#pragma once

#include <gst/gst.h>

#include <QByteArray>

#include <optional>

#include "platform/GstHandles.h"
#include "platform/graph/MediaType.h"

namespace vantora::detail {

// A filter over a system device's source element: one capture pin of
// pictures (with their stream format) or of sound. `offered` are the formats
// the device reports (may be null): its stream format then picks, for a
// size asked for, the nearest size the device offers, raw or compressed
// (MJPEG, H.264 ... are decoded inside the filter).
FilterPtr MakeDeviceSource(const gst::ElementRef& element, const QString& name, bool video,
                           const GstCaps* offered = nullptr);

// One picture format a device offers.
struct OfferedSize {
  int width = 0;
  int height = 0;
  bool compressed = false;
  QByteArray media;  // "video/x-raw", "image/jpeg", "video/x-h264" ...
};
// The offered size nearest to width x height (smallest |dw| + |dh|; raw
// before compressed on a tie); size ranges offer the asked size clamped
// into the range. Nothing when the caps hold no picture with a size.
std::optional<OfferedSize> NearestOfferedSize(const GstCaps* offered, int width, int height);

}  // namespace vantora::detail
