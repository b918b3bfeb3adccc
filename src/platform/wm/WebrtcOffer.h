#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora::wm {

// What this server sends a WebRTC viewer.
enum class WebrtcCodec { Vp8, H264, Opus };

const char* WebrtcCodecName(WebrtcCodec codec);

// A viewer's SDP offer as far as this server can answer it: each media
// section with the codec it will be sent and the payload type the offer
// gave that codec. Pictures go as VP8 unless the offer lists H.264 in a
// baseline profile with packetization mode 1 first; sound as Opus.
struct WebrtcOffer {
  struct Section {
    int mline = 0;
    std::string kind;                  // "video", "audio" or another media
    std::optional<WebrtcCodec> codec;  // none: the section is answered inactive
    int payloadType = -1;
  };
  std::vector<Section> sections;

  // At least one section gets something.
  bool Usable() const;
  // The section carrying `kind` ("video"/"audio"), if any does.
  const Section* Sending(std::string_view kind) const;
};

// Nothing when `sdp` is no session description with media sections.
std::optional<WebrtcOffer> ReadWebrtcOffer(std::string_view sdp);

}  // namespace vantora::wm
