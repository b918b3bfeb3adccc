/*
 * Offers the MPEG decoders found on this system as filters. InstalledMpegDecoders goes through a
 * fixed table and keeps the entries whose GStreamer factory is registered, each with a function
 * that creates its filter. Calling that function makes an ElementDecoder, whose Build links
 * parser, decoder and converter between an input and an output pin.
 */
#include "platform/graph/MpegDecoders.h"

#include "platform/graph/BinFilter.h"

namespace vantora::detail {
namespace {

// Parser, decoder and conversion to raw pictures or samples.
class ElementDecoder : public BinFilter {
 public:
  // The factory name is kept as a pointer, not copied, so it has to outlive the filter; the static
  // arrays below do.
  ElementDecoder(QString name, const char* factory, bool video)
      : BinFilter(std::move(name)), factory_(factory), video_(video) {}

 protected:
  void Build() override {
    GstElement* parse = AddElement(video_ ? "mpegvideoparse" : "mpegaudioparse");
    GstElement* decode = AddElement(factory_);
    GstElement* convert = AddElement(video_ ? "videoconvert" : "audioconvert");
    gst_element_link_many(parse, decode, convert, nullptr);
    const MediaType in = video_ ? MediaType{MajorType::Video, MediaSubtype::Mpeg2Video}
                                : MediaType{MajorType::Audio, MediaSubtype::MpegAudio};
    const MediaType out = video_ ? MediaType{MajorType::Video, MediaSubtype::RawVideo}
                                 : MediaType{MajorType::Audio, MediaSubtype::RawAudio};
    // The pins stand for the two ends of the chain: compressed data enters at the parser, raw data
    // leaves at the converter.
    AddGhostPin(QStringLiteral("In"), PinDirection::Input, {}, in, StaticPad(parse, "sink"));
    AddGhostPin(QStringLiteral("Out"), PinDirection::Output, {}, out, StaticPad(convert, "src"));
  }

 private:
  const char* factory_;
  bool video_;
};

struct Known {
  const char* factory;
  const char* name;
  bool video;
  // A plain function pointer cannot carry captured values, so each entry has its own instance of
  // Create.
  FilterPtr (*create)();
};

// String literals cannot be template arguments, which is why the names below are constexpr arrays.
template <const char* Factory, const char* Name, bool Video>
FilterPtr Create() {
  return MakeFilter<ElementDecoder>(QString::fromLatin1(Name), Factory, Video);
}

constexpr char kAvVideo[] = "avdec_mpeg2video";
constexpr char kAvVideoName[] = "MPEG-2 Video Decoder (libav)";
constexpr char kMpeg2Dec[] = "mpeg2dec";
constexpr char kMpeg2DecName[] = "MPEG-2 Video Decoder (libmpeg2)";
constexpr char kAvAudio[] = "avdec_mp2float";
constexpr char kAvAudioName[] = "MPEG Audio Decoder (libav)";
constexpr char kMpg123[] = "mpg123audiodec";
constexpr char kMpg123Name[] = "MPEG Audio Decoder (mpg123)";

const Known kKnown[] = {
    {kAvVideo, kAvVideoName, true, &Create<kAvVideo, kAvVideoName, true>},
    {kMpeg2Dec, kMpeg2DecName, true, &Create<kMpeg2Dec, kMpeg2DecName, true>},
    {kAvAudio, kAvAudioName, false, &Create<kAvAudio, kAvAudioName, false>},
    {kMpg123, kMpg123Name, false, &Create<kMpg123, kMpg123Name, false>},
};

}  // namespace

std::vector<InstalledDecoder> InstalledMpegDecoders() {
  std::vector<InstalledDecoder> decoders;
  for (const Known& k : kKnown) {
    // This looks in the registry only; no decoder is created until `create` is called.
    gst::ObjectRef<GstElementFactory> factory = gst::ObjectRef<GstElementFactory>::Adopt(gst_element_factory_find(k.factory));
    // The id is built from the factory name, as in "gst:mpeg2dec", so renaming a factory entry
    // changes the id.
    if (factory) decoders.push_back({QString::fromLatin1(k.name), QStringLiteral("gst:") + QLatin1String(k.factory), k.create});
  }
  return decoders;
}

}  // namespace vantora::detail
