// The separate hardware encoder that cards with "656" outputs feed, and the
// multiplexer some card families use in its place (same pins: raw video and
// sound in, a program stream out).

#include "platform/graph/LiveSource.h"
#include "platform/graph/MpegEncoding.h"
#include "platform/virtual/VirtualDevices.h"

namespace vantora::detail {
namespace {

class MpegEncoder : public LiveSource {
 public:
  explicit MpegEncoder(QString name) : LiveSource(std::move(name), false) {}

 protected:
  void Build() override {
    GstElement* mux = AddElement("mpegpsmux");
    // Each input brings its encoding chain into the multiplexer only while
    // connected, so an unused input never holds the stream back.
    AddBranchPin(QStringLiteral("Video In"), PinDirection::Input, {},
                 MediaType{MajorType::Video, MediaSubtype::RawVideo},
                 [mux](PinBranch& b) { return AddMpegVideoChain(b, mux); });
    AddBranchPin(QStringLiteral("Audio In"), PinDirection::Input, {},
                 MediaType{MajorType::Audio, MediaSubtype::RawAudio},
                 [mux](PinBranch& b) { return AddMpegAudioChain(b, mux); });
    AddGhostPin(QStringLiteral("MPEG Out"), PinDirection::Output, pin_category::Capture,
                MediaType{MajorType::Stream, MediaSubtype::Mpeg2Program}, StaticPad(mux, "src"));
  }
};

}  // namespace

FilterPtr MakeVirtualMpegEncoder() { return MakeFilter<MpegEncoder>(QStringLiteral("Vantora Virtual MPEG Encoder")); }
FilterPtr MakeVirtualMpegMultiplexer() {
  return MakeFilter<MpegEncoder>(QStringLiteral("Vantora Virtual MPEG Multiplexer"));
}

}  // namespace vantora::detail
