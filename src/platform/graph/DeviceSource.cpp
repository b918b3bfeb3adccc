/*
 * Wraps a device's source element in a filter with one capture pin, and finds the offered picture
 * size nearest to a wanted one. Sound runs from the device through a converter to a tee. Pictures
 * also pass a scaler and a caps filter, and when the device's formats are known, a second caps
 * filter right behind the device selects among them, with a decoder after it if one of them is
 * compressed. Both caps filters go to the pin's PictureFormat.
 */
#include "platform/graph/DeviceSource.h"

#include <cstdlib>
#include <vector>

#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/Graph.h"
#include "platform/graph/LiveSource.h"
#include "platform/graph/PictureFormat.h"

namespace vantora::detail {
namespace {

// Candidate values of a size field: an integer, a list, or a range (the
// asked value clamped into it).
std::vector<int> FieldValues(const GValue* value, int wanted) {
  std::vector<int> values;
  if (!value) return values;
  if (G_VALUE_HOLDS_INT(value)) {
    values.push_back(g_value_get_int(value));
  } else if (GST_VALUE_HOLDS_INT_RANGE(value)) {
    // Both ends are inclusive: for a range of 160 to 1920, a wanted 2000 gives 1920, 100 gives 160
    // and 720 stays 720.
    const int low = gst_value_get_int_range_min(value);
    const int high = gst_value_get_int_range_max(value);
    values.push_back(wanted < low ? low : wanted > high ? high : wanted);
  } else if (GST_VALUE_HOLDS_LIST(value)) {
    // List items may be ranges themselves, so each is resolved by recursion and the results are
    // joined into one flat list.
    for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
      const std::vector<int> inner = FieldValues(gst_value_list_get_value(value, i), wanted);
      values.insert(values.end(), inner.begin(), inner.end());
    }
  }
  // Still empty for a field of another type, which then adds no candidate sizes.
  return values;
}

// One compressed format is enough to need the decoder, even if raw ones are offered too, because
// the choice between them is made in the caps filter ahead of it.
bool OffersCompressed(const GstCaps* offered) {
  if (!offered) return false;
  for (guint i = 0; i < gst_caps_get_size(offered); ++i)
    if (!gst_structure_has_name(gst_caps_get_structure(offered, i), "video/x-raw")) return true;
  return false;
}

// decodebin creates its output pads only once it has recognised the stream, so this link cannot be
// made in Build. While the converter's input is taken, further pads stay unlinked.
void LinkDecoded(GstElement*, GstPad* pad, gpointer convert) {
  const gst::PadRef sink = gst::PadRef::Adopt(gst_element_get_static_pad(GST_ELEMENT(convert), "sink"));
  if (!gst_pad_is_linked(sink.get())) gst_pad_link(pad, sink.get());
}

class DeviceSourceFilter : public LiveSource {
 public:
  DeviceSourceFilter(gst::ElementRef element, const QString& name, bool video, const GstCaps* offered)
      : LiveSource(name), device_(std::move(element)), video_(video),
        offered_(offered ? gst_caps_copy(offered) : nullptr) {}

 protected:
  void Build() override {
    // The device joins the bin first, as elements can only be linked under a common parent.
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
    // Stays null when the device reports no formats; PictureFormat is then handed no caps filter
    // for the device.
    GstElement* deviceCaps = nullptr;
    if (offered_) {
      // The device's own format (size, raw or compressed) is chosen in
      // front of the conversion; compressed pictures are decoded on the way.
      deviceCaps = AddElement("capsfilter");
      gst_element_link(device_.get(), deviceCaps);
      GstElement* decode = OffersCompressed(offered_.get()) ? AddElement("decodebin") : nullptr;
      if (decode) {
        gst_element_link(deviceCaps, decode);
        g_signal_connect(decode, "pad-added", G_CALLBACK(&LinkDecoded), convert);
      } else {
        gst_element_link(deviceCaps, convert);
      }
    } else {
      gst_element_link(device_.get(), convert);
    }
    gst_element_link_many(convert, scale, caps, tee, nullptr);
    // The offered formats are moved out here, so offered_ must not be read after this point.
    AddBranchPin(QStringLiteral("Capture"), PinDirection::Output, pin_category::Capture,
                 MediaType{MajorType::Video, MediaSubtype::RawVideo}, tap)
        ->AddInterface(std::make_shared<PictureFormat>(caps, 0, 0, PictureRules{},
                                                       OfferedFormats{deviceCaps, std::move(offered_)}));
  }

 private:
  gst::ElementRef device_;
  bool video_;
  gst::CapsPtr offered_;
};

}  // namespace

FilterPtr MakeDeviceSource(const gst::ElementRef& element, const QString& name, bool video,
                           const GstCaps* offered) {
  return MakeFilter<DeviceSourceFilter>(element, name, video, offered);
}

std::optional<OfferedSize> NearestOfferedSize(const GstCaps* offered, int width, int height) {
  std::optional<OfferedSize> best;
  // Meaningful only once best is set, hence the test of best first in the comparison.
  long bestDistance = 0;
  if (!offered) return best;
  for (guint i = 0; i < gst_caps_get_size(offered); ++i) {
    const GstStructure* s = gst_caps_get_structure(offered, i);
    const bool raw = gst_structure_has_name(s, "video/x-raw");
    // Every width is paired with every height of the same structure; if either field is missing,
    // the structure yields nothing.
    for (int w : FieldValues(gst_structure_get_value(s, "width"), width))
      for (int h : FieldValues(gst_structure_get_value(s, "height"), height)) {
        const long distance = std::labs(static_cast<long>(w) - width) + std::labs(static_cast<long>(h) - height);
        // Asked for 720x576, 640x480 is 80 + 96 = 176 away and 1280x720 is 560 + 144 = 704, so the
        // first wins. On equal distance a raw format replaces a compressed one, while otherwise
        // the earlier candidate stays.
        if (!best || distance < bestDistance || (distance == bestDistance && best->compressed && raw)) {
          best = OfferedSize{w, h, !raw, QByteArray(gst_structure_get_name(s))};
          bestDistance = distance;
        }
      }
  }
  return best;
}

}  // namespace vantora::detail
