/*
 * Fits the profile the writer already has to the encoder settings. The profile is read from the
 * writer, changed as a local copy stream by stream with formats from the codec info, and handed
 * back at the end, so a return before that leaves the writer as it was. Only streams already in
 * the profile are set up: the profile chosen in SetUpASFWriter decides whether there is video or
 * audio to configure, so that choice has to come first.
 */
#include "broadcast/WMProfileBuilder.h"

#include <QLocale>

#include <cmath>

#include "common/Log.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/CodecInfo.h"

namespace vantora {
namespace {

constexpr std::uint32_t kBitsPerKbit = 1001;
constexpr std::uint32_t kBufferWindowMs = 3000;

void ConfigureVideo(const WMCodecInfo& info, const encoder_params& p, WMStreamConfig& stream) {
  WriteLog(QStringLiteral("Inf - WMCodec OK."));
  WMMediaType mt;
  // Format 0 of the codec is the starting point. When it cannot be read the stream keeps its old
  // values, since nothing has been written to it yet.
  if (Failed(info.GetCodecFormat(WMStreamType::Video, p.VideoCodecIndex, 0, mt))) return;
  // A negative rate becomes 0 before the cast; as an unsigned number it would wrap to a huge
  // value.
  const auto bitrate = static_cast<std::uint32_t>(std::max(0, p.VideoBitrate)) * kBitsPerKbit;
  stream.bitrate = bitrate;
  stream.bufferWindowMs = kBufferWindowMs;
  stream.quality = static_cast<int>(p.Quality);
  // The frame duration counts units of 100 ns: 25 frames a second give 10,000,000 / 25 = 400,000.
  if (mt.hasVideoInfo) {
    mt.width = p.Width;
    mt.height = p.Height;
    mt.videoBitrate = bitrate;
    // Without a frame rate the format's own frame duration stays.
    if (p.FrameRate > 0) mt.avgTimePerFrame = std::llround(10'000'000.0 / p.FrameRate);
  }
  stream.mediaType = mt;
}

void ConfigureAudio(const WMCodecInfo& info, const encoder_params& p, WMStreamConfig& stream) {
  WriteLog(QStringLiteral("Inf - WMCodec OK."));
  WMMediaType mt;
  if (Failed(info.GetCodecFormat(WMStreamType::Audio, p.AudioCodecIndex, p.AudioFormatIndex, mt))) return;
  stream.bitrate = static_cast<std::uint32_t>(std::max(0, p.AudioBitrate)) * kBitsPerKbit;
  stream.bufferWindowMs = kBufferWindowMs;
  // Taken over unchanged, unlike the video type: AudioBitrate reaches the stream's bitrate but not
  // the format.
  stream.mediaType = mt;
  // The division drops the remainder, so a format of 128,016 bit/s counts as 128 and matches a
  // setting of 128.
  const auto formatKbps = static_cast<int>(mt.audioBitrate / 1000);
  if (formatKbps != p.AudioBitrate)
    WriteLog(QStringLiteral("Inf - Audio bitrate %1 kbps: the format's own %2 kbps is used.")
                 .arg(p.AudioBitrate)
                 .arg(formatKbps));
}

}  // namespace

void ConfigureWMProfile(TASFWriter* writer, encoder_params params) {
  if (!writer) {
    WriteLog(QStringLiteral("Inf - Profile load failed."));
    return;
  }
  WMProfile profile;
  const MediaResult loaded = writer->GetCurrentProfile(profile);
  if (Failed(loaded)) {
    WriteLog(QStringLiteral("Err - Profile load error: ") + ErrorText(loaded));
    return;
  }
  WriteLog(QStringLiteral("Inf - Profile loaded."));
  profile.name = QStringLiteral("Nuvisk PVR Profile");
  profile.description = QStringLiteral("Nuvisk PVR - Windows Media Encoder Profile");
  WriteLog(QStringLiteral("Inf - VBitrate: %1 Res: %2x%3 FR:%4")
               .arg(params.VideoBitrate)
               .arg(params.Width)
               .arg(params.Height)
               .arg(QString::number(params.FrameRate, 'g', QLocale::FloatingPointShortest)));
  WriteLog(QStringLiteral("Inf - Profile loaded"));

  WMCodecInfo info;
  const MediaResult created = WMCreateProfileManager(info);
  if (Failed(created)) {
    WriteLog(QStringLiteral("Err - Profile Manager Create error: ") + ErrorText(created));
    return;
  }
  // A stream of another type goes back as it was read.
  for (WMStreamConfig& stream : profile.streams) {
    WriteLog(QStringLiteral("Inf - StreamType OK."));
    if (stream.type == WMStreamType::Video)
      ConfigureVideo(info, params, stream);
    else if (stream.type == WMStreamType::Audio)
      ConfigureAudio(info, params, stream);
  }
  const MediaResult applied = writer->ConfigureFilterUsingProfile(profile);
  if (Failed(applied)) WriteLog(QStringLiteral("Err - Profile apply error: ") + ErrorText(applied));
}

}  // namespace vantora
