#include "platform/graph/Converters.h"

#include "platform/graph/BinFilter.h"

namespace vantora::detail {
namespace {

// Raw format conversion: colour space and size, or sample format and rate.
class FormatConverter : public BinFilter {
 public:
  explicit FormatConverter(bool video) : BinFilter(video ? "Video Converter" : "Audio Converter"), video_(video) {}

 protected:
  void Build() override {
    GstElement* first = AddElement(video_ ? "videoconvert" : "audioconvert");
    GstElement* second = AddElement(video_ ? "videoscale" : "audioresample");
    gst_element_link(first, second);
    const MediaType type{video_ ? MajorType::Video : MajorType::Audio,
                         video_ ? MediaSubtype::RawVideo : MediaSubtype::RawAudio};
    AddGhostPin(QStringLiteral("Input"), PinDirection::Input, {}, type, StaticPad(first, "sink"));
    AddGhostPin(QStringLiteral("Output"), PinDirection::Output, {}, type, StaticPad(second, "src"));
  }

 private:
  bool video_;
};

// Decodes whatever arrives into raw pictures or samples. The output pin
// exists before the stream is known; the decoder's pad is joined to it when
// it appears, and streams of the other kind are discarded.
class Decoder : public BinFilter {
 public:
  explicit Decoder(bool video) : BinFilter(video ? "Video Decoder" : "Audio Decoder"), video_(video) {}

 protected:
  void Build() override {
    GstElement* decode = AddElement("decodebin");
    convert_ = AddElement(video_ ? "videoconvert" : "audioconvert");
    g_signal_connect(decode, "pad-added", G_CALLBACK(&Decoder::OnPadAdded), this);
    AddGhostPin(QStringLiteral("Input"), PinDirection::Input, {}, MediaType{MajorType::Any}, StaticPad(decode, "sink"),
                gst::CapsPtr(gst_caps_new_any()));
    const MediaType out{video_ ? MajorType::Video : MajorType::Audio,
                        video_ ? MediaSubtype::RawVideo : MediaSubtype::RawAudio};
    AddGhostPin(QStringLiteral("Output"), PinDirection::Output, {}, out, StaticPad(convert_, "src"));
  }

 private:
  // Streaming thread; the filter outlives its bin's streaming.
  static void OnPadAdded(GstElement*, GstPad* pad, Decoder* self) {
    gst::CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps) caps = QueryCaps(pad);
    const MajorType major = MajorTypeFromCaps(caps.get());
    GstPad* sink = StaticPad(self->convert_, "sink");
    const bool wanted = major == (self->video_ ? MajorType::Video : MajorType::Audio);
    if (wanted && !gst_pad_is_linked(sink)) {
      gst_pad_link(pad, sink);
      return;
    }
    self->Discard(pad);
  }

  bool video_;
  GstElement* convert_ = nullptr;
};

}  // namespace

FilterPtr MakeJoinFilter(JoinPlan plan) {
  switch (plan) {
    case JoinPlan::VideoConverter: return MakeFilter<FormatConverter>(true);
    case JoinPlan::AudioConverter: return MakeFilter<FormatConverter>(false);
    case JoinPlan::VideoDecoder: return MakeFilter<Decoder>(true);
    case JoinPlan::AudioDecoder: return MakeFilter<Decoder>(false);
    case JoinPlan::Direct:
    case JoinPlan::Impossible: break;
  }
  return nullptr;
}

}  // namespace vantora::detail
