#include "platform/graph/PictureFormat.h"

#include "platform/graph/Filter.h"
#include "platform/graph/Graph.h"
#include "platform/graph/LiveSource.h"

namespace vantora::detail {

PictureFormat::PictureFormat(GstElement* capsFilter, int width, int height)
    : capsFilter_(capsFilter), width_(width), height_(height) {}

HRESULT PictureFormat::GetFormat(MediaType& type) {
  QMutexLocker lock(&mutex_);
  type = MediaType{MajorType::Video, MediaSubtype::RawVideo, width_, height_, 400000};
  return hr::S_OK;
}

HRESULT PictureFormat::SetFormat(const MediaType& type) {
  if (type.width < 16 || type.width > 1920 || type.height < 16 || type.height > 1080 || type.width % 2 ||
      type.height % 2)
    return hr::VFW_E_INVALIDMEDIATYPE;
  FilterPtr owner = OwnerFilter();
  if (owner && owner->GraphOwner() && owner->GraphOwner()->State() != GraphState::Stopped)
    return hr::VFW_E_NOT_STOPPED;
  QMutexLocker lock(&mutex_);
  width_ = type.width;
  height_ = type.height;
  gst::CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, width_,
                                        "height", G_TYPE_INT, height_, "framerate", GST_TYPE_FRACTION, 25, 1, nullptr));
  g_object_set(capsFilter_, "caps", caps.get(), nullptr);
  return hr::S_OK;
}

}  // namespace vantora::detail
