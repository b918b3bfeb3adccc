#pragma once

#include <QString>

#include <cstdint>

namespace vantora {

// Values of TVEncode and StreamType.
enum VideoFormat : std::uint8_t { vfPAL = 0, vfNTSC = 1, vfCustom = 2 };
enum StreamKind : std::uint8_t { stVideoAndAudio = 0, stVideoOnly = 1, stAudioOnly = 2 };

// The part of a source's broadcast settings that profile building receives.
struct encoder_params {
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::int32_t VideoBitrate = 0;  // kbit/s
  std::int32_t AudioBitrate = 0;  // kbit/s
  std::uint8_t VideoCodecIndex = 0;
  std::uint8_t AudioCodecIndex = 0;
  std::uint8_t AudioFormatIndex = 0;
  std::uint32_t Quality = 0;  // 0..100
  double FrameRate = 0.0;
};

// The encoder and broadcast settings of one source, read at every start.
struct broadcast_settings {
  std::uint8_t Preset = 0;
  bool Customize = false;
  std::uint8_t StreamType = stVideoAndAudio;  // a StreamKind
  std::uint8_t TVEncode = vfPAL;  // a VideoFormat
  std::uint8_t VideoFrameSize = 0;
  QString VideoFrameSizeTXT;
  encoder_params EncoderParams;
  bool SaveBrodcast = false;
  std::int32_t SplitMinutes = 0;    // a new part after so many minutes; 0 never
  std::int32_t SplitMegabytes = 0;  // a new part after so many megabytes; 0 never
  QString BroadcastFolder;
  bool DisablePreview = false;
  std::int32_t BrodcastPort = 0;
  std::uint8_t MaxClients = 0;
  QString VideoCodecName;
  QString AudioCodecName;
  QString AudioCodecFormat;
  QString Title;
  QString Author;
  QString Copyright;
  QString Description;
};

}  // namespace vantora
