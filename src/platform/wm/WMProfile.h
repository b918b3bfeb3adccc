#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace vantora {

enum class WMStreamType { Video, Audio };

// What a codec format carries: for video the picture (the video-info part),
// for audio the wave format. Bit rates are in bit/s, times in 100 ns units.
struct WMMediaType {
  WMStreamType majorType = WMStreamType::Video;
  int codecIndex = 0;
  // Video.
  bool hasVideoInfo = false;
  int width = 0;
  int height = 0;
  std::int64_t avgTimePerFrame = 0;
  std::uint32_t videoBitrate = 0;
  // Audio.
  int formatIndex = 0;
  std::uint16_t formatTag = 0;
  int sampleRate = 0;
  int channels = 0;
  std::uint32_t audioBitrate = 0;
};

// One stream of a profile; the writer numbers audio before video.
struct WMStreamConfig {
  WMStreamType type = WMStreamType::Video;
  std::uint32_t bitrate = 0;          // bit/s
  std::uint32_t bufferWindowMs = 3000;
  int quality = 75;                   // video only, 0..100
  // Video only. A player joins at the newest key frame, so this is how far
  // behind the live picture it may start; one second keeps a late joiner
  // within a second of the others for a few percent of the bit rate.
  std::uint32_t keyFrameSpacingMs = 1000;
  WMMediaType mediaType;
};

struct WMProfile {
  QString name;
  QString description;
  std::vector<WMStreamConfig> streams;
};

// The built-in profiles a writer starts from; they differ in their stream sets.
enum class WMSystemProfile { V80_384PALVideo, V80_288VideoOnly, V80_288StereoAudio };

WMProfile SystemProfile(WMSystemProfile id);

// The frame rate a profile's average time per frame stands for.
double FrameRateOf(const WMMediaType& video);

}  // namespace vantora
