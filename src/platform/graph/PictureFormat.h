#pragma once

#include <gst/gst.h>

#include <QMutex>

#include <climits>

#include "platform/GstHandles.h"
#include "platform/graph/ControlInterfaces.h"

namespace vantora::detail {

// The sizes a pin accepts and the caps fields it fixes besides the size.
struct PictureRules {
  int minSide = 1;
  int maxWidth = INT_MAX;
  int maxHeight = INT_MAX;
  bool evenSides = false;
  const char* rawFormat = nullptr;  // any when null
  int frameRate = 0;                // any when 0
};

// A device in front of the pin that delivers only the sizes it offers: the
// nearest one is asked of it through its own caps filter.
struct OfferedFormats {
  GstElement* deviceCaps = nullptr;  // owned by the filter's bin, which outlives this
  gst::CapsPtr offered;              // none: any size, scaled behind the device
};

// The stream format of a picture pin: its size, set on the caps filter behind
// the pin while the graph is stopped.
class PictureFormat : public StreamConfig {
 public:
  PictureFormat(GstElement* capsFilter, int width, int height, PictureRules rules, OfferedFormats device = {});
  MediaResult GetFormat(MediaType& type) override;
  MediaResult SetFormat(const MediaType& type) override;

 private:
  bool Accepts(const MediaType& type) const;

  GstElement* capsFilter_;  // owned by the filter's bin, which outlives this
  const PictureRules rules_;
  const OfferedFormats device_;
  QMutex mutex_;
  int width_;
  int height_;
};

// The virtual sources' pictures: even sizes up to 1920x1080 in BGRx at 25 fps.
PictureRules VirtualPictureRules();

}  // namespace vantora::detail
