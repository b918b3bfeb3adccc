/*
 * Presents an existing GStreamer element as a filter whose pins stand for the element's pads.
 * Build works from the caller's pad list, or fills that list from the pads the element has at that
 * moment, and turns each entry into a pin. The optional hook is kept and called from PrepareRun.
 */
#include "platform/graph/ElementFilter.h"

#include "platform/graph/GstParts.h"
#include "platform/graph/MediaCaps.h"

namespace vantora {
namespace {

class ElementFilter : public Filter {
 public:
  ElementFilter(const gst::ElementRef& element, const QString& name, std::vector<ElementPadPin> pins,
                PrepareRunHook prepareRun)
      : Filter(name,
               [&] {
                 // Runs while the base class is being constructed, so it may use the constructor's
                 // parameters but not this class's members.
                 auto e = std::make_unique<detail::FilterElement>();
                 e->element = element;
                 return e;
               }()),
        pads_(std::move(pins)),
        prepareRun_(std::move(prepareRun)) {}

  void PrepareRun(bool graphIsLive) override {
    if (prepareRun_) prepareRun_(graphIsLive);
  }

 protected:
  void Build() override {
    GstElement* element = Element().element.get();
    if (pads_.empty()) {
      gst::IteratorPtr it(gst_element_iterate_pads(element));
      GValue item = G_VALUE_INIT;
      while (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
        auto* pad = GST_PAD(g_value_get_object(&item));
        CharPtr name(gst_pad_get_name(pad));
        pads_.push_back({QString::fromUtf8(name.get()), {}, {}, MajorType::Any});
        // Drops the pad reference held by the item before the iterator fills it again; the name
        // was copied above.
        g_value_reset(&item);
      }
      g_value_unset(&item);
    }
    for (const ElementPadPin& layout : pads_) AddPadPin(element, layout);
  }

 private:
  using CharPtr = gst::CharPtr;

  void AddPadPin(GstElement* element, const ElementPadPin& layout) {
    const QByteArray padName = layout.padName.toUtf8();
    auto pad = std::make_unique<detail::PinPad>();
    pad->pad = gst::PadRef::Adopt(gst_element_get_static_pad(element, padName.constData()));
    // A listed pad that the element does not have gives no pin and no error.
    if (!pad->pad) return;
    pad->caps.reset(gst_pad_query_caps(pad->pad.get(), nullptr));
    MediaType type = detail::MediaTypeFromCaps(pad->caps.get());
    MajorType major = layout.major;
    // The major type given in the layout comes first, then the pad's name, then its caps. The
    // whole name has to match: "Video" counts, "video_0" falls back to its caps.
    if (major == MajorType::Any && layout.padName.compare(QLatin1String("video"), Qt::CaseInsensitive) == 0)
      major = MajorType::Video;
    if (major == MajorType::Any && layout.padName.compare(QLatin1String("audio"), Qt::CaseInsensitive) == 0)
      major = MajorType::Audio;
    // Only the major type is overridden; the rest of the type remains as read from the caps.
    if (major != MajorType::Any) type.major = major;
    const PinDirection direction =
        GST_PAD_DIRECTION(pad->pad.get()) == GST_PAD_SINK ? PinDirection::Input : PinDirection::Output;
    AddPin(layout.pinName.isEmpty() ? layout.padName : layout.pinName, direction, layout.category, type, std::move(pad));
  }

  std::vector<ElementPadPin> pads_;
  PrepareRunHook prepareRun_;
};

}  // namespace

FilterPtr MakeElementFilter(const gst::ElementRef& element, const QString& name,
                            const std::vector<ElementPadPin>& pins, PrepareRunHook prepareRun) {
  if (!element) return nullptr;
  return MakeFilter<ElementFilter>(element, name, pins, std::move(prepareRun));
}

}  // namespace vantora
