/*
 * Reports and changes the picture size of a pin. SetFormat checks the request against the pin's
 * rules, requires a stopped graph, moves to the nearest size the device offers, if there is one,
 * and writes the result into the caps filters. GetFormat reports the size kept from that, under
 * the same mutex.
 */
#include "platform/graph/PictureFormat.h"

#include "platform/GstHandles.h"
#include "platform/graph/DeviceSource.h"
#include "platform/graph/Filter.h"
#include "platform/graph/Graph.h"
#include "platform/graph/LiveSource.h"

namespace vantora::detail {

PictureRules VirtualPictureRules() { return PictureRules{16, 1920, 1080, true, "BGRx", 25}; }

// The starting size is only recorded; no caps are set until SetFormat is called.
PictureFormat::PictureFormat(GstElement* capsFilter, int width, int height, PictureRules rules, OfferedFormats device)
    : capsFilter_(capsFilter), rules_(rules), device_(std::move(device)), width_(width), height_(height) {}

MediaResult PictureFormat::GetFormat(MediaType& type) {
  QMutexLocker lock(&mutex_);
  // At 25 fps this gives 10,000,000 / 25 = 400,000 units, or 40 ms; 0 means that the rate is left
  // open.
  const qint64 frameTime = rules_.frameRate > 0 ? 10'000'000 / rules_.frameRate : 0;  // 100 ns units
  type = MediaType{MajorType::Video, MediaSubtype::RawVideo, width_, height_, frameTime};
  return hr::S_OK;
}

// Under the virtual rules 352x288 passes, 353x288 fails for its odd width, and 8x8 fails the
// minimum side.
bool PictureFormat::Accepts(const MediaType& type) const {
  const bool even = !rules_.evenSides || (type.width % 2 == 0 && type.height % 2 == 0);
  return type.width >= rules_.minSide && type.height >= rules_.minSide && type.width <= rules_.maxWidth &&
         type.height <= rules_.maxHeight && even;
}

MediaResult PictureFormat::SetFormat(const MediaType& type) {
  if (!Accepts(type)) return hr::VFW_E_INVALIDMEDIATYPE;
  FilterPtr owner = OwnerFilter();
  // A pin without a filter, or a filter without a graph, counts as stopped.
  if (owner && owner->GraphOwner() && owner->GraphOwner()->State() != GraphState::Stopped)
    return hr::VFW_E_NOT_STOPPED;
  QMutexLocker lock(&mutex_);
  width_ = type.width;
  height_ = type.height;
  if (const std::optional<OfferedSize> nearest = NearestOfferedSize(device_.offered.get(), width_, height_)) {
    // The offered size replaces the requested one, so GetFormat afterwards reports the adjusted
    // size.
    width_ = nearest->width;
    height_ = nearest->height;
    if (device_.deviceCaps) {
      // The device is asked in the media type of the offered size, which need not be the raw video
      // required behind it.
      gst::CapsPtr asked(gst_caps_new_simple(nearest->media.constData(), "width", G_TYPE_INT,
                                             width_, "height", G_TYPE_INT, height_, nullptr));
      g_object_set(device_.deviceCaps, "caps", asked.get(), nullptr);
    }
  }
  gst::CapsPtr caps(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width_, "height", G_TYPE_INT, height_,
                                        nullptr));
  GstStructure* fields = gst_caps_get_structure(caps.get(), 0);
  // A field that the rules leave open is omitted, so negotiation may settle it freely.
  if (rules_.rawFormat) gst_structure_set(fields, "format", G_TYPE_STRING, rules_.rawFormat, nullptr);
  if (rules_.frameRate > 0) gst_structure_set(fields, "framerate", GST_TYPE_FRACTION, rules_.frameRate, 1, nullptr);
  g_object_set(capsFilter_, "caps", caps.get(), nullptr);
  return hr::S_OK;
}

}  // namespace vantora::detail
