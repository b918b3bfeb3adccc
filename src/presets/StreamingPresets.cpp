/*
 * Holds the fixed table of streaming presets and the choice lists that go with it, and turns a
 * table row into a full settings record. WritePresetValues builds such a record and passes it to
 * the settings store's writer. The lists are used by position, so their order has to agree with
 * the numbers kept in the records.
 */
#include "presets/StreamingPresets.h"

#include "common/Countries.h"
#include "settings/BroadcastSettingsStore.h"
#include "settings/Country.h"

namespace vantora {
namespace {

// The row number becomes the record's Preset value, and DefaultPreset picks a row by it, so
// inserting or moving a row changes what existing numbers mean: row 9 is the 500 kbps LAN, cable
// or xDSL preset. In each row the size index and the size text must name the same FrameSizeList
// entry, counted from 0: 4 goes with 384x288, 8 with 720x576.
constexpr StreamingPreset kPresets[] = {
    {"Dial-up Modems (28.8 kbps)", 0, "160x120", 20, 8, 70, "8 kbps, 11 kHz, mono CBR", true},
    {"Dial-up Modems (56 kbps)", 0, "160x120", 46, 10, 70, "10 kbps, 16 kHz, mono CBR", true},
    {"Dial-up Modems or LAN (100 kbps)", 0, "160x120", 90, 10, 80, "10 kbps, 16 kHz, mono CBR", true},
    {"Pocket PC (225 kbps)", 4, "384x288", 193, 32, 85, "32 kbps, 22 kHz, stereo CBR", false},
    {"Widescreen for PDA (150 Kbps)", 2, "320x180", 150, 64, 100, "64 kbps, 44 kHz, stereo CBR", false},
    {"Widescreen for PDA (225 Kbps)", 2, "320x180", 225, 64, 100, "64 kbps, 44 kHz, stereo CBR", false},
    {"Local Network (100 kbps)", 3, "320x240", 90, 10, 0, "10 kbps, 16 kHz, mono CBR", true},
    {"Local Network (256 kbps)", 3, "320x240", 208, 48, 90, "48 kbps, 44 kHz, stereo CBR", false},
    {"Local Network (384 kbps)", 3, "320x240", 288, 96, 90, "96 kbps, 44 kHz, stereo CBR", false},
    {"LAN, Cable Modem or xDSL (500 kbps)", 3, "320x240", 404, 96, 90, "96 kbps, 44 kHz, stereo CBR", false},
    {"Broadband (768 kbps)", 4, "384x288", 672, 96, 95, "96 kbps, 44 kHz, stereo CBR", false},
    {"Broadband (1000 kbps)", 6, "640x480", 904, 96, 95, "96 kbps, 44 kHz, stereo CBR", false},
    {"Broadband (1500 Kbps)", 6, "640x480", 1372, 128, 95, "128 kbps, 44 kHz, stereo CBR", false},
    {"Broadband (2000 Kbps)", 8, "720x576", 1872, 128, 100, "128 kbps, 44 kHz, stereo CBR", false},
    {"Broadband (3000 Kbps)", 8, "720x576", 2872, 128, 100, "128 kbps, 44 kHz, stereo CBR", false},
};

}  // namespace

std::span<const StreamingPreset> StreamingPresets() { return kPresets; }

QStringList PresetNames() {
  QStringList names;
  for (const StreamingPreset& p : kPresets) names << QString::fromLatin1(p.name);
  return names;
}

// The presets' frameSize indexes this list, so a new size put anywhere but at the end shifts the
// sizes after it.
QStringList FrameSizeList() {
  return {QStringLiteral("160x120"), QStringLiteral("240x180"), QStringLiteral("320x180"), QStringLiteral("320x240"),
          QStringLiteral("384x288"), QStringLiteral("512x384"), QStringLiteral("640x480"), QStringLiteral("720x480"),
          QStringLiteral("720x576"), QStringLiteral("768x576")};
}

// In the order of the TVEncode values: PAL 0, NTSC 1, Custom 2.
QStringList VideoFormatList() { return {QStringLiteral("PAL"), QStringLiteral("NTSC"), QStringLiteral("Custom")}; }

// In the order of the stream type values, 0 to 2.
QStringList StreamTypeList() {
  return {QStringLiteral("Video and Audio"), QStringLiteral("Video only"), QStringLiteral("Audio only")};
}

broadcast_settings PresetRecord(int presetIndex) {
  // Checked before the table is read and before the cast to eight bits below, where an index such
  // as 256 would wrap to 0.
  if (presetIndex < 0 || presetIndex >= static_cast<int>(std::size(kPresets))) presetIndex = DefaultPreset;
  const StreamingPreset& p = kPresets[presetIndex];
  broadcast_settings r;
  r.Preset = static_cast<std::uint8_t>(presetIndex);
  r.StreamType = stVideoAndAudio;
  // The format and the frame rate hang on the same flag and must change together: custom goes with
  // 15 fps, PAL with 25.
  r.TVEncode = p.customFrameRate ? vfCustom : vfPAL;
  r.EncoderParams.FrameRate = p.customFrameRate ? PresetCustomFrameRate : PalFrameRate;
  r.VideoFrameSize = p.frameSize;
  r.VideoFrameSizeTXT = QString::fromLatin1(p.frameSizeText);
  r.EncoderParams.VideoBitrate = p.videoBitrate;
  r.EncoderParams.AudioBitrate = p.audioBitrate;
  r.EncoderParams.Quality = static_cast<std::uint32_t>(p.quality);
  r.VideoCodecName = QString::fromLatin1(PresetVideoCodec);
  r.AudioCodecName = QString::fromLatin1(PresetAudioCodec);
  r.AudioCodecFormat = QString::fromLatin1(p.audioFormat);
  return r;
}

std::uint8_t CountryVideoFormat(const ConfigStore& store) {
  return IsNtscCountry(ReadCountry(store).PresetCode()) ? vfNTSC : vfPAL;
}

void WritePresetValues(ConfigStore& store, int sourceNumber, int presetIndex) {
  WriteStreamValues(store, sourceNumber, PresetRecord(presetIndex));
}

}  // namespace vantora
