#pragma once

#include <QStringList>

#include <cstdint>
#include <span>

#include "broadcast/BroadcastSettings.h"

namespace vantora {

class ConfigStore;

// One streaming preset: what a user starts a source's encoder settings from.
struct StreamingPreset {
  const char* name;
  std::uint8_t frameSize;  // index in the frame-size list
  const char* frameSizeText;
  int videoBitrate;  // kbit/s
  int audioBitrate;  // kbit/s
  int quality;
  const char* audioFormat;
  bool customFrameRate;  // fixes a custom rate of 15 instead of following the country
};

inline constexpr int DefaultPreset = 9;
inline constexpr double PalFrameRate = 25.0;
inline constexpr double NtscFrameRate = 29.97;
inline constexpr double PresetCustomFrameRate = 15.0;
inline constexpr const char* PresetVideoCodec = "Windows Media Video 9";
inline constexpr const char* PresetAudioCodec = "Windows Media Audio 9.2";


std::span<const StreamingPreset> StreamingPresets();
QStringList PresetNames();
QStringList FrameSizeList();
QStringList VideoFormatList();
QStringList StreamTypeList();

// A record from a preset row on a PAL start (stream type 0, TVEncode 0,
// 25 fps); custom-rate presets get TVEncode 2 and 15 fps. An index outside
// the table gives the default preset's record.
broadcast_settings PresetRecord(int presetIndex);

// The video format the country rule gives: NTSC (1) when the stored
// "Country" (default 49) has an NTSC standard, else PAL (0).
std::uint8_t CountryVideoFormat(const ConfigStore& store);

// Writes a preset's stream values for a new source, country rule left out.
void WritePresetValues(ConfigStore& store, int sourceNumber, int presetIndex);

}  // namespace vantora
