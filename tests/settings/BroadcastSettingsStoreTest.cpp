// Reading and writing a source's broadcast folder: defaults, the frame rate
// by video format, codec names turned into positions, and the write order.

#include <gtest/gtest.h>

#include "config/Keys.h"
#include "settings/BroadcastSettingsStore.h"
#include "support/RecordingStore.h"

namespace vantora {
namespace {

using test::RecordingStore;

QString Key(keys::Key k) { return keys::BroadcastKey(1, k); }

TEST(BroadcastSettingsStore, DefaultsOfAnEmptyFolder) {
  RecordingStore store;
  const broadcast_settings s = LoadBroadcastSettings(store, 1);
  const encoder_params& e = s.EncoderParams;
  EXPECT_EQ(s.Preset, 9);
  EXPECT_FALSE(s.Customize);
  EXPECT_EQ(s.StreamType, 0);
  EXPECT_EQ(s.TVEncode, 0);
  EXPECT_EQ(s.VideoFrameSize, 2);
  EXPECT_EQ(s.VideoFrameSizeTXT, QStringLiteral("320x240"));
  EXPECT_EQ(e.Width, 320);
  EXPECT_EQ(e.Height, 240);
  EXPECT_EQ(e.VideoBitrate, 404);
  EXPECT_EQ(e.AudioBitrate, 96);
  EXPECT_EQ(e.VideoCodecIndex, 0);
  EXPECT_EQ(e.AudioCodecIndex, 0);
  EXPECT_EQ(e.Quality, 100u);
  EXPECT_DOUBLE_EQ(e.FrameRate, 25.0);
  EXPECT_EQ(s.BrodcastPort, 80);
  EXPECT_EQ(s.MaxClients, 5);
  EXPECT_FALSE(s.SaveBrodcast);
  EXPECT_EQ(s.BroadcastFolder, QStringLiteral("C:\\"));
  EXPECT_FALSE(s.DisablePreview);
  EXPECT_EQ(s.Title, QStringLiteral("Broadcast powered by Keldor Vantora"));
  EXPECT_EQ(s.Author, QStringLiteral("Keldor Vantora"));
  EXPECT_EQ(s.Copyright, QString());
  EXPECT_EQ(s.Description, QStringLiteral("Keldor Vantora Broadcast"));
  EXPECT_TRUE(s.VideoCodecName.isEmpty() && s.AudioCodecName.isEmpty() && s.AudioCodecFormat.isEmpty());
  EXPECT_EQ(store.writes, QStringList({"autoreload=0", "autoreload=1"}));
}

TEST(BroadcastSettingsStore, FrameRateFollowsTheVideoFormat) {
  RecordingStore store;
  store.WriteFloat(Key(keys::FrameRate), 12.5);
  for (const auto& [format, rate] : {std::pair{0, 25.0}, {1, 29.97}, {2, 12.5}}) {
    store.WriteInteger(Key(keys::TVEncode), format);
    EXPECT_DOUBLE_EQ(LoadBroadcastSettings(store, 1).EncoderParams.FrameRate, rate) << format;
  }
}

TEST(BroadcastSettingsStore, CodecNamesBecomePositionsUnknownOnesTheFirst) {
  RecordingStore store;
  store.WriteString(Key(keys::VideoCodecName), QStringLiteral(" windows media video 7 "));
  store.WriteString(Key(keys::AudioCodecName), QStringLiteral("Windows Media Audio Version 1"));
  store.WriteString(Key(keys::AudioCodecFormat), QStringLiteral("128 kbps, 44 kHz, stereo CBR"));
  broadcast_settings s = LoadBroadcastSettings(store, 1);
  EXPECT_EQ(s.EncoderParams.VideoCodecIndex, 1);
  EXPECT_EQ(s.EncoderParams.AudioCodecIndex, 1);
  EXPECT_GT(s.EncoderParams.AudioFormatIndex, 0);

  store.WriteString(Key(keys::VideoCodecName), QStringLiteral("Windows Media Video 9"));
  store.WriteString(Key(keys::AudioCodecFormat), QStringLiteral("8 kbps, 11 kHz, mono CBR"));
  s = LoadBroadcastSettings(store, 1);
  EXPECT_EQ(s.EncoderParams.VideoCodecIndex, 0);
  EXPECT_EQ(s.EncoderParams.AudioFormatIndex, 0);
}

TEST(BroadcastSettingsStore, SaveWritesEveryValueInOrderAndRoundTrips) {
  broadcast_settings s;
  s.Preset = 4;
  s.Customize = true;
  s.StreamType = 1;
  s.TVEncode = 2;
  s.VideoFrameSize = 6;
  s.VideoFrameSizeTXT = QStringLiteral("640x480");
  s.EncoderParams.VideoBitrate = 777;
  s.EncoderParams.AudioBitrate = 64;
  s.EncoderParams.Quality = 55;
  s.EncoderParams.FrameRate = 12.5;
  s.VideoCodecName = QStringLiteral("Windows Media Video 7");
  s.AudioCodecName = QStringLiteral("Windows Media Audio Standard");
  s.AudioCodecFormat = QStringLiteral("64 kbps, 44 kHz, stereo CBR");
  s.BrodcastPort = 8080;
  s.MaxClients = 2;
  s.SaveBrodcast = true;
  s.BroadcastFolder = QStringLiteral("/srv/saved");
  s.DisablePreview = true;
  s.Title = QStringLiteral("Evening news");
  s.Author = QStringLiteral("Studio 4");
  s.Copyright = QStringLiteral("(c) Studio 4");
  s.Description = QStringLiteral("Local news");

  RecordingStore store;
  SaveBroadcastSettings(store, 1, s);
  EXPECT_EQ(store.writes,
            QStringList({"autoreload=0", "Preset", "Customize", "StreamType", "TVEncode", "VideoFrameSize",
                         "VideoFrameSizeTXT", "VideoBitrate", "AudioBitrate", "VideoCodecName", "AudioCodecName",
                         "AudioCodecFormat", "Quality", "FrameRate", "BrodcastPort", "MaxClients", "SaveBrodcast",
                         "BroadcastFolder", "DisablePreview", "Title", "Author", "Copyright", "Description",
                         "SplitMinutes", "SplitMegabytes", "autoreload=1"}));

  const broadcast_settings back = LoadBroadcastSettings(store, 1);
  EXPECT_EQ(back.Preset, 4);
  EXPECT_TRUE(back.Customize);
  EXPECT_EQ(back.StreamType, 1);
  EXPECT_EQ(back.TVEncode, 2);
  EXPECT_EQ(back.VideoFrameSize, 6);
  EXPECT_EQ(back.EncoderParams.Width, 640);
  EXPECT_EQ(back.EncoderParams.Height, 480);
  EXPECT_EQ(back.EncoderParams.VideoBitrate, 777);
  EXPECT_EQ(back.EncoderParams.AudioBitrate, 64);
  EXPECT_EQ(back.EncoderParams.VideoCodecIndex, 1);
  EXPECT_EQ(back.EncoderParams.Quality, 55u);
  EXPECT_DOUBLE_EQ(back.EncoderParams.FrameRate, 12.5);
  EXPECT_EQ(back.BrodcastPort, 8080);
  EXPECT_EQ(back.MaxClients, 2);
  EXPECT_TRUE(back.SaveBrodcast);
  EXPECT_EQ(back.BroadcastFolder, QStringLiteral("/srv/saved"));
  EXPECT_TRUE(back.DisablePreview);
  EXPECT_EQ(back.Title, s.Title);
  EXPECT_EQ(back.Author, s.Author);
  EXPECT_EQ(back.Copyright, s.Copyright);
  EXPECT_EQ(back.Description, s.Description);
}

}  // namespace
}  // namespace vantora
