/*
 * Builds ready-made stream profiles from fixed settings. SystemProfile picks the set of streams by
 * id; video parameters are written out here, while the audio format is looked up by its
 * description through WMCodecInfo.
 */
#include "platform/wm/WMProfile.h"

#include "platform/wm/CodecInfo.h"

namespace vantora {
namespace {

WMStreamConfig VideoStream(int width, int height, std::uint32_t bitrate) {
  WMStreamConfig s;
  s.type = WMStreamType::Video;
  s.bitrate = bitrate;
  s.quality = 75;
  s.mediaType.majorType = WMStreamType::Video;
  s.mediaType.hasVideoInfo = true;
  s.mediaType.width = width;
  s.mediaType.height = height;
  s.mediaType.avgTimePerFrame = 400000;  // 25 frames per second
  s.mediaType.videoBitrate = bitrate;
  return s;
}

WMStreamConfig AudioStream(const QString& description) {
  WMStreamConfig s;
  s.type = WMStreamType::Audio;
  WMCodecInfo info;
  const int format = info.FindAudioFormat(0, description);
  info.GetCodecFormat(WMStreamType::Audio, 0, format, s.mediaType);
  // Read from the format GetCodecFormat was given to fill, so this has to follow that call.
  s.bitrate = s.mediaType.audioBitrate;
  return s;
}

}  // namespace

WMProfile SystemProfile(WMSystemProfile id) {
  WMProfile p;
  switch (id) {
    case WMSystemProfile::V80_384PALVideo:
      p.name = QStringLiteral("Windows Media Video 8 for Broadband (PAL, 384 Kbps)");
      // Audio goes in before video, the order the writer numbers them in; 64 and 320 kbps add up
      // to the 384 in the name.
      p.streams.push_back(AudioStream(QStringLiteral("64 kbps, 44 kHz, stereo (A/V) CBR")));
      p.streams.push_back(VideoStream(384, 288, 320000));
      break;
    case WMSystemProfile::V80_288VideoOnly:
      p.name = QStringLiteral("Windows Media Video 8 for Broadband (288 Kbps, video only)");
      p.streams.push_back(VideoStream(320, 240, 288000));
      break;
    case WMSystemProfile::V80_288StereoAudio:
      p.name = QStringLiteral("Windows Media Audio for Broadband (stereo)");
      p.streams.push_back(AudioStream(QStringLiteral("128 kbps, 44 kHz, stereo CBR")));
      break;
  }
  p.description = p.name;
  return p;
}

// 400000 units of 100 ns give 25 frames per second; a time of zero, the default, or below falls
// back to 25 instead of being divided by.
double FrameRateOf(const WMMediaType& video) {
  return video.avgTimePerFrame > 0 ? 10'000'000.0 / static_cast<double>(video.avgTimePerFrame) : 25.0;
}

}  // namespace vantora
