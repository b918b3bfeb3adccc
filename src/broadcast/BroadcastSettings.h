#pragma once

#include <QString>

#include <cstdint>

namespace vantora {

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
  std::uint8_t StreamType = 0;  // 0 video and audio, 1 video only, 2 audio only
  std::uint8_t TVEncode = 0;    // 0 PAL, 1 NTSC, 2 custom frame rate
  std::uint8_t VideoFrameSize = 0;
  QString VideoFrameSizeTXT;
  encoder_params EncoderParams;
  bool SaveBrodcast = false;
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
