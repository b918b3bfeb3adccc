#include "platform/graph/DeviceSource.h"

#include <QMutex>

#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/Graph.h"
#include "platform/graph/LiveSource.h"

namespace vantora::detail {
namespace {

// The picture size a device delivers, chosen among the sizes it offers.
class DeviceFormat : public StreamConfig {
 public:
  explicit DeviceFormat(GstElement* capsFilter) : capsFilter_(capsFilter) {}
  HRESULT GetFormat(MediaType& type) override {
    QMutexLocker lock(&mutex_);
    type = MediaType{MajorType::Video, MediaSubtype::RawVideo, width_, height_};
    return hr::S_OK;
  }
  HRESULT SetFormat(const MediaType& type) override {
    if (type.width <= 0 || type.height <= 0) return hr::VFW_E_INVALIDMEDIATYPE;
    FilterPtr owner = OwnerFilter();
    if (owner && owner->GraphOwner() && owner->GraphOwner()->State() != GraphState::Stopped)
      return hr::VFW_E_NOT_STOPPED;
    QMutexLocker lock(&mutex_);
    width_ = type.width;
    height_ = type.height;
    gst::CapsPtr caps(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width_, "height", G_TYPE_INT, height_,
                                          nullptr));
    g_object_set(capsFilter_, "caps", caps.get(), nullptr);
    return hr::S_OK;
  }

 private:
  GstElement* capsFilter_;  // in the filter's bin, which outlives this
  QMutex mutex_;
  int width_ = 0;
  int height_ = 0;
};

class DeviceSourceFilter : public LiveSource {
 public:
  DeviceSourceFilter(gst::ElementRef element, const QString& name, bool video)
      : LiveSource(name), device_(std::move(element)), video_(video) {}

 protected:
  void Build() override {
    gst_bin_add(Bin(), device_.get());
    GstElement* convert = AddElement(video_ ? "videoconvert" : "audioconvert");
    GstElement* tee = MakeBranchPoint(Bin(), nullptr).get();
    auto tap = [tee](PinBranch& b) { return StaticPad(b.Tap(tee), "src"); };
    if (!video_) {
      gst_element_link_many(device_.get(), convert, tee, nullptr);
      AddBranchPin(QStringLiteral("Capture"), PinDirection::Output, pin_category::Capture,
                   MediaType{MajorType::Audio, MediaSubtype::RawAudio}, tap);
      return;
    }
    // The device converts to the size asked for only when it offers it;
    // scaling covers the rest.
    GstElement* scale = AddElement("videoscale");
    GstElement* caps = AddElement("capsfilter");
    gst_element_link_many(device_.get(), convert, scale, caps, tee, nullptr);
    AddBranchPin(QStringLiteral("Capture"), PinDirection::Output, pin_category::Capture,
                 MediaType{MajorType::Video, MediaSubtype::RawVideo}, tap)
        ->AddInterface(std::make_shared<DeviceFormat>(caps));
  }

 private:
  gst::ElementRef device_;
  bool video_;
};

}  // namespace

FilterPtr MakeDeviceSource(const gst::ElementRef& element, const QString& name, bool video) {
  return MakeFilter<DeviceSourceFilter>(element, name, video);
}

}  // namespace vantora::detail
