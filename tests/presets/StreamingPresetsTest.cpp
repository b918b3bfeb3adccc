// The preset table, the records built from it, the country rule and the
// values the wizard writes for a new source.

#include <gtest/gtest.h>

#include "config/Keys.h"
#include "presets/StreamingPresets.h"
#include "support/RecordingStore.h"

namespace vantora {
namespace {

using test::RecordingStore;

TEST(StreamingPresets, TableAsShown) {
  struct Row {
    const char* name;
    int frameSize;
    const char* frameText;
    int video, audio, quality;
    const char* format;
    bool custom15;
  };
  const Row rows[] = {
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
  ASSERT_EQ(StreamingPresets().size(), std::size(rows));
  ASSERT_EQ(PresetNames().size(), static_cast<qsizetype>(std::size(rows)));
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    const Row& row = rows[i];
    const broadcast_settings r = PresetRecord(i);
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PresetNames().at(i), QString::fromLatin1(row.name));
    EXPECT_EQ(r.Preset, i);
    EXPECT_EQ(r.StreamType, 0);
    EXPECT_EQ(r.VideoFrameSize, row.frameSize);
    EXPECT_EQ(r.VideoFrameSizeTXT, QString::fromLatin1(row.frameText));
    EXPECT_EQ(FrameSizeList().at(row.frameSize), r.VideoFrameSizeTXT);
    EXPECT_EQ(r.EncoderParams.VideoBitrate, row.video);
    EXPECT_EQ(r.EncoderParams.AudioBitrate, row.audio);
    EXPECT_EQ(r.EncoderParams.Quality, static_cast<std::uint32_t>(row.quality));
    EXPECT_EQ(r.AudioCodecFormat, QString::fromLatin1(row.format));
    EXPECT_EQ(r.VideoCodecName, QStringLiteral("Windows Media Video 9"));
    EXPECT_EQ(r.AudioCodecName, QStringLiteral("Windows Media Audio 9.2"));
    EXPECT_EQ(r.TVEncode, row.custom15 ? 2 : 0);
    EXPECT_DOUBLE_EQ(r.EncoderParams.FrameRate, row.custom15 ? 15.0 : 25.0);
  }
  EXPECT_EQ(PresetRecord(99).Preset, DefaultPreset);
}

TEST(StreamingPresets, Lists) {
  EXPECT_EQ(FrameSizeList(), QStringList({"160x120", "240x180", "320x180", "320x240", "384x288", "512x384", "640x480",
                                          "720x480", "720x576", "768x576"}));
  EXPECT_EQ(VideoFormatList(), QStringList({"PAL", "NTSC", "Custom"}));
  EXPECT_EQ(StreamTypeList(), QStringList({"Video and Audio", "Video only", "Audio only"}));
}

TEST(StreamingPresets, CountryRule) {
  RecordingStore store;
  EXPECT_EQ(CountryVideoFormat(store), vfPAL);  // not stored: 49
  for (const auto& [country, format] : {std::pair{1, vfNTSC}, {81, vfNTSC}, {49, vfPAL}, {55, vfPAL}, {9999, vfPAL}}) {
    store.WriteInteger(QString(keys::Country), country);
    EXPECT_EQ(CountryVideoFormat(store), format) << country;
  }
}

TEST(StreamingPresets, WritePresetValuesInOrderWithoutTheCountryRule) {
  RecordingStore store;
  store.WriteInteger(QString(keys::Country), 1);  // NTSC country
  store.writes.clear();
  WritePresetValues(store, 2, 9);
  EXPECT_EQ(store.writes, QStringList({"autoflush=0", "StreamType", "TVEncode", "VideoFrameSize", "VideoFrameSizeTXT",
                                       "VideoBitrate", "AudioBitrate", "VideoCodecName", "AudioCodecName",
                                       "AudioCodecFormat", "Quality", "FrameRate", "autoflush=1"}));
  const auto key = [](keys::Key k) { return keys::BroadcastKey(2, k); };
  EXPECT_EQ(store.ReadInteger(key(keys::TVEncode), -1), 0);
  EXPECT_DOUBLE_EQ(store.ReadFloat(key(keys::FrameRate), -1), 25.0);
  EXPECT_EQ(store.ReadString(key(keys::VideoFrameSizeTXT), {}), QStringLiteral("320x240"));
  EXPECT_EQ(store.ReadInteger(key(keys::VideoBitrate), -1), 404);
  EXPECT_EQ(store.ReadString(key(keys::AudioCodecFormat), {}), QStringLiteral("96 kbps, 44 kHz, stereo CBR"));

  WritePresetValues(store, 1, 6);  // quality 0 is written as it stands
  EXPECT_EQ(store.ReadInteger(keys::BroadcastKey(1, keys::Quality), -1), 0);
  EXPECT_EQ(store.ReadInteger(keys::BroadcastKey(1, keys::TVEncode), -1), 2);
  EXPECT_DOUBLE_EQ(store.ReadFloat(keys::BroadcastKey(1, keys::FrameRate), -1), 15.0);
}

}  // namespace
}  // namespace vantora
