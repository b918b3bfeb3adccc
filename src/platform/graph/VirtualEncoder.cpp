// The separate hardware encoder that cards with "656" outputs feed.

#include "platform/graph/LiveSource.h"
#include "platform/graph/MpegEncoding.h"
#include "platform/graph/VirtualDevices.h"

namespace vantora::detail {
namespace {

class MpegEncoder : public LiveSource {
 public:
  MpegEncoder() : LiveSource(QStringLiteral("Vantora Virtual MPEG Encoder"), false) {}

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

FilterPtr MakeVirtualMpegEncoder() { return MakeFilter<MpegEncoder>(); }

}  // namespace vantora::detail
