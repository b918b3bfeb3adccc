#include "platform/graph/DeviceSource.h"

#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/Graph.h"
#include "platform/graph/LiveSource.h"
#include "platform/graph/PictureFormat.h"

namespace vantora::detail {
namespace {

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
        ->AddInterface(std::make_shared<PictureFormat>(caps, 0, 0, PictureRules{}));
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
