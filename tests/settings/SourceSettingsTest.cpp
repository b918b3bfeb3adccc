// The typed settings against a store written with the system's own key
// spellings: what a source reads when nothing is stored, what it reads from
// a configuration written by hand or by an earlier version, and that the
// corrections the capture routines store touch their own value only.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "config/RegistryConfigStore.h"
#include "settings/FileNaming.h"
#include "settings/RelaySettingsStore.h"
#include "settings/SourceSettings.h"
#include "settings/StunServer.h"

namespace vantora {
namespace {

class SourceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
  }
  SourceSettings Read(int sourceNumber) const {
    SourceSettings s;
    ReadSourceSettings(*store_, sourceNumber, s);
    return s;
  }

  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
};

struct Expectation {
  const char* what;
  std::function<bool(const SourceSettings&)> holds;
};

TEST_F(SourceSettingsTest, NothingStoredGivesEachDefault) {
  const SourceSettings s = Read(2);
  const Expectation table[] = {
      {"channel 5", [](const SourceSettings& s) { return s.device.channelNo == 5; }},
      {"resolution row 16, standard row 3", [](const SourceSettings& s) { return s.device.resolution == 16 && s.device.videoStandard == 3; }},
      {"preview 640x480", [](const SourceSettings& s) { return s.device.resolutionS == QStringLiteral("640x480"); }},
      {"no LIVE preview", [](const SourceSettings& s) { return !s.device.forcePreview; }},
      {"device's own image levels", [](const SourceSettings& s) { return !s.device.imageLevels[0] && !s.device.imageLevels[4]; }},
      {"virtual devices listed", [](const SourceSettings& s) { return s.device.virtualDevices; }},
      {"first sound input", [](const SourceSettings& s) { return s.device.audioCapture == 0 && s.device.streamRendering == 0; }},
      {"no country stored", [](const SourceSettings& s) { return !s.device.country.Stored(); }},
      {"dialogs and tuner: USA", [](const SourceSettings& s) { return s.device.country.Code() == 1; }},
      {"presets: PAL country", [](const SourceSettings& s) { return s.device.country.PresetCode() == 49; }},
      {"no MSI driver country", [](const SourceSettings& s) { return s.device.country.msiDriverCountry == 0; }},
      {"port 80", [](const SourceSettings& s) { return s.broadcast.BrodcastPort == 80; }},
      {"five clients", [](const SourceSettings& s) { return s.broadcast.MaxClients == 5; }},
      {"preset 9", [](const SourceSettings& s) { return s.broadcast.Preset == 9; }},
      {"start folder C:\\Temp", [](const SourceSettings& s) { return s.broadcast.BroadcastFolder == QStringLiteral("C:\\Temp"); }},
      {"320x240", [](const SourceSettings& s) { return s.broadcast.EncoderParams.Width == 320 && s.broadcast.EncoderParams.Height == 240; }},
      {"relay off, port 8000, user source", [](const SourceSettings& s) { return !s.relay.enabled && s.relay.port == 8000 && s.relay.user == QStringLiteral("source"); }},
      {"relay mount of source 2", [](const SourceSettings& s) { return s.relay.mount == QStringLiteral("/vantora-2.webm"); }},
      {"file naming mode 0", [](const SourceSettings& s) { return s.fileNaming.mode == 0; }},
      {"no STUN server", [](const SourceSettings& s) { return s.webrtc.stunServer.isEmpty(); }},
      {"WebRTC on every interface", [](const SourceSettings& s) { return s.webrtc.addresses.isEmpty(); }},
      {"no port mapping", [](const SourceSettings& s) { return !s.webrtc.portMapping; }},
  };
  for (const Expectation& e : table) EXPECT_TRUE(e.holds(s)) << e.what;
  EXPECT_TRUE(store_->ListValues(QStringLiteral("Session")).isEmpty()) << "reading writes nothing";
}

struct StoredValue {
  enum class Kind { Number, Boolean, Text };
  Kind kind;
  const char* path;  // as earlier versions and hand-edited files spell it
  int number;
  const char* text;
  std::function<bool(const SourceSettings&)> holds;
};

TEST_F(SourceSettingsTest, ValuesStoredUnderTheSystemsSpellingsAreRead) {
  using Kind = StoredValue::Kind;
  const StoredValue table[] = {
      {Kind::Number, "Country", 7, nullptr, [](const SourceSettings& s) { return s.device.country.Code() == 7 && s.device.country.PresetCode() == 7; }},
      {Kind::Number, "CommonSettings\\MSI_Driver_Country", 40, nullptr, [](const SourceSettings& s) { return s.device.country.msiDriverCountry == 40; }},
      {Kind::Boolean, "VirtualDevices", 0, nullptr, [](const SourceSettings& s) { return !s.device.virtualDevices; }},
      {Kind::Boolean, "DisplaySettings", 1, nullptr, [](const SourceSettings& s) { return s.device.displaySettings; }},
      {Kind::Text, "Session\\MediaSource2\\TV_Tuner_Settings\\VideoCapture\\DeviceName", 0, "Cam", [](const SourceSettings& s) { return s.device.videoDeviceName == QStringLiteral("Cam"); }},
      {Kind::Text, "Session\\MediaSource2\\TV_Tuner_Settings\\VideoCapture\\DeviceID", 0, "id-7", [](const SourceSettings& s) { return s.device.videoDeviceId == QStringLiteral("id-7"); }},
      {Kind::Number, "Session\\MediaSource2\\TV_Tuner_Settings\\Audio_Capture", 3, nullptr, [](const SourceSettings& s) { return s.device.audioCapture == 3; }},
      {Kind::Number, "Session\\MediaSource2\\TV_Tuner_Settings\\StreamRendering", 2, nullptr, [](const SourceSettings& s) { return s.device.streamRendering == 2; }},
      {Kind::Text, "Session\\MediaSource2\\Settings\\DeviceName", 0, "Card", [](const SourceSettings& s) { return s.device.deviceName == QStringLiteral("Card"); }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\Render_Audio", 1, nullptr, [](const SourceSettings& s) { return s.device.renderAudio; }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\StreamRenderAudio", 1, nullptr, [](const SourceSettings& s) { return s.device.streamRenderAudio; }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\AudioPin_Rendering", 1, nullptr, [](const SourceSettings& s) { return s.device.audioPinRendering; }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\AudioClock", 1, nullptr, [](const SourceSettings& s) { return s.device.audioClock; }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\RenderAudioClock", 1, nullptr, [](const SourceSettings& s) { return s.device.renderAudioClock; }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\ReInitSound", 1, nullptr, [](const SourceSettings& s) { return s.device.reInitSound; }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\MSI_Driver_BUG", 1, nullptr, [](const SourceSettings& s) { return s.device.msiDriverBug; }},
      {Kind::Number, "Session\\MediaSource2\\Settings\\Crossbar_Composite", 2, nullptr, [](const SourceSettings& s) { return s.device.crossbarComposite == 2; }},
      {Kind::Number, "Session\\MediaSource2\\Settings\\Crossbar_Svideo", 1, nullptr, [](const SourceSettings& s) { return s.device.crossbarSvideo == 1; }},
      {Kind::Text, "Session\\MediaSource2\\Settings\\ResolutionS", 0, "320x240", [](const SourceSettings& s) { return s.device.resolutionS == QStringLiteral("320x240"); }},
      {Kind::Number, "Session\\MediaSource2\\Settings\\Brightness", 0, nullptr, [](const SourceSettings& s) { return s.device.imageLevels[0] == 0; }},
      {Kind::Number, "Session\\MediaSource2\\Settings\\Sharpness", 200, nullptr, [](const SourceSettings& s) { return s.device.imageLevels[4] == 200; }},
      {Kind::Number, "Session\\MediaSource2\\ChannelSettings\\VideoInput", 2, nullptr, [](const SourceSettings& s) { return s.device.videoInput == 2; }},
      {Kind::Number, "Session\\MediaSource2\\ChannelSettings\\SoundInput", 1, nullptr, [](const SourceSettings& s) { return s.device.channelSoundInput == 1; }},
      {Kind::Number, "Session\\MediaSource2\\ChannelSettings\\ChannelNo", 33, nullptr, [](const SourceSettings& s) { return s.device.channelNo == 33; }},
      {Kind::Number, "Session\\MediaSource2\\Settings\\Resolution", 4, nullptr, [](const SourceSettings& s) { return s.device.resolution == 4; }},
      {Kind::Number, "Session\\MediaSource2\\ChannelSettings\\VideoStandard", 0, nullptr, [](const SourceSettings& s) { return s.device.videoStandard == 0; }},
      {Kind::Boolean, "Session\\MediaSource2\\Settings\\PutChannelScan", 1, nullptr, [](const SourceSettings& s) { return s.device.putChannelScan; }},
      {Kind::Number, "Session\\MediaSource2\\MPEG_Hardware\\MPEG_ENCODER", 2, nullptr, [](const SourceSettings& s) { return s.device.mpegEncoder == 2; }},
      {Kind::Number, "Session\\MediaSource2\\ChannelSettings\\TVInput", 1, nullptr, [](const SourceSettings& s) { return s.device.tvInput == 1; }},
      {Kind::Boolean, "Session\\MediaSource2\\MPEG_Hardware\\Disabled", 1, nullptr, [](const SourceSettings& s) { return s.device.mpegDisabled; }},
      {Kind::Number, "Session\\MediaSource2\\MPEG_Hardware\\MPEGType", 13, nullptr, [](const SourceSettings& s) { return s.device.mpegType == 13; }},
      {Kind::Boolean, "Session\\MediaSource2\\MPEG_Hardware\\Force_Preview", 1, nullptr, [](const SourceSettings& s) { return s.device.forcePreview; }},
      {Kind::Boolean, "Session\\MediaSource2\\MPEG_Hardware\\Force_TV_Standard", 1, nullptr, [](const SourceSettings& s) { return s.device.forceTVStandard; }},
      {Kind::Number, "Session\\MediaSource2\\MPEG_Hardware\\TV_Standard", 1, nullptr, [](const SourceSettings& s) { return s.device.mpegTVStandard == 1; }},
      {Kind::Text, "Session\\MediaSource2\\MPEG_Hardware\\Video_Decoder", 0, "Vdec", [](const SourceSettings& s) { return s.device.videoDecoder == QStringLiteral("Vdec"); }},
      {Kind::Text, "Session\\MediaSource2\\MPEG_Hardware\\Audio_Decoder", 0, "Adec", [](const SourceSettings& s) { return s.device.audioDecoder == QStringLiteral("Adec"); }},
      {Kind::Number, "Session\\MediaSource2\\BroadcastSettings\\BrodcastPort", 8080, nullptr, [](const SourceSettings& s) { return s.broadcast.BrodcastPort == 8080; }},
      {Kind::Number, "Session\\MediaSource2\\BroadcastSettings\\MaxClients", 12, nullptr, [](const SourceSettings& s) { return s.broadcast.MaxClients == 12; }},
      {Kind::Boolean, "Session\\MediaSource2\\BroadcastSettings\\SaveBrodcast", 1, nullptr, [](const SourceSettings& s) { return s.broadcast.SaveBrodcast; }},
      {Kind::Number, "Session\\MediaSource2\\BroadCastSettings\\FilenameMode", 2, nullptr, [](const SourceSettings& s) { return s.fileNaming.mode == 2; }},
      {Kind::Boolean, "Session\\MediaSource2\\Relay\\Enabled", 1, nullptr, [](const SourceSettings& s) { return s.relay.enabled; }},
      {Kind::Text, "Session\\MediaSource2\\Relay\\Mount", 0, "live", [](const SourceSettings& s) { return s.relay.mount == QStringLiteral("live"); }},
      {Kind::Text, "Session\\MediaSource2\\WebRTC\\StunServer", 0, "stun.example.net", [](const SourceSettings& s) { return s.webrtc.stunServer == QStringLiteral("stun://stun.example.net:3478"); }},
      {Kind::Text, "Session\\MediaSource2\\WebRTC\\Addresses", 0, " 127.0.0.1, lo;eth0  ::1 ", [](const SourceSettings& s) { return s.webrtc.addresses == QStringList{"127.0.0.1", "lo", "eth0", "::1"}; }},
      {Kind::Boolean, "Session\\MediaSource2\\WebRTC\\PortMapping", 1, nullptr, [](const SourceSettings& s) { return s.webrtc.portMapping; }},
  };
  int row = 0;
  for (const StoredValue& v : table) {
    // Each value alone in a store of its own.
    store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("row%1.sqlite").arg(++row)));
    const QString path = QString::fromLatin1(v.path);
    switch (v.kind) {
      case StoredValue::Kind::Number: store_->WriteInteger(path, v.number); break;
      case StoredValue::Kind::Boolean: store_->WriteBoolean(path, v.number != 0); break;
      case StoredValue::Kind::Text: store_->WriteString(path, QString::fromLatin1(v.text)); break;
    }
    EXPECT_TRUE(v.holds(Read(2))) << v.path;
    if (path.startsWith(QStringLiteral("Session\\"))) {
      EXPECT_FALSE(v.holds(Read(1))) << v.path << " is source 2's";
    }
  }
}

TEST_F(SourceSettingsTest, ACorrectionStoresItsOwnValueAndNothingElse) {
  const struct {
    DeviceCorrection correction;
    const char* path;
  } table[] = {
      {DeviceCorrection::LivePreviewOff, "Session\\MediaSource1\\MPEG_Hardware\\Force_Preview"},
      {DeviceCorrection::AudioCaptureFirst, "Session\\MediaSource1\\TV_Tuner_Settings\\Audio_Capture"},
      {DeviceCorrection::StreamRenderingFirst, "Session\\MediaSource1\\TV_Tuner_Settings\\StreamRendering"},
      {DeviceCorrection::MpegEncoderFirst, "Session\\MediaSource1\\MPEG_Hardware\\MPEG_ENCODER"},
  };
  for (const auto& c : table) {
    WriteLivePreview(*store_, 1, true);
    store_->WriteInteger(QStringLiteral("Session\\MediaSource1\\TV_Tuner_Settings\\Audio_Capture"), -1);
    store_->WriteInteger(QStringLiteral("Session\\MediaSource1\\TV_Tuner_Settings\\StreamRendering"), -1);
    store_->WriteInteger(QStringLiteral("Session\\MediaSource1\\MPEG_Hardware\\MPEG_ENCODER"), -1);
    CaptureDeviceSettings before = ReadCaptureDeviceSettings(*store_, 1);
    const QStringList values = store_->ListValues(QStringLiteral("Session"));

    WriteDeviceCorrection(*store_, 1, c.correction);
    ApplyDeviceCorrection(before, c.correction);

    EXPECT_EQ(store_->ListValues(QStringLiteral("Session")), values) << c.path;
    const CaptureDeviceSettings after = ReadCaptureDeviceSettings(*store_, 1);
    EXPECT_EQ(after.forcePreview, before.forcePreview) << c.path;
    EXPECT_EQ(after.audioCapture, before.audioCapture) << c.path;
    EXPECT_EQ(after.streamRendering, before.streamRendering) << c.path;
    EXPECT_EQ(after.mpegEncoder, before.mpegEncoder) << c.path;
  }
}

TEST_F(SourceSettingsTest, WrittenValuesReadBackUnderTheirKeys) {
  WriteCountry(*store_, 40);
  WriteFileNaming(*store_, 1, FileNaming{3});
  WriteLivePreview(*store_, 1, true);
  EXPECT_EQ(store_->ReadInteger(QStringLiteral("Country"), 0), 40);
  EXPECT_EQ(store_->ReadInteger(QStringLiteral("Session\\MediaSource1\\BroadCastSettings\\FilenameMode"), 0), 3);
  EXPECT_TRUE(store_->ReadBoolean(QStringLiteral("Session\\MediaSource1\\MPEG_Hardware\\Force_Preview"), false));
  const SourceSettings s = Read(1);
  EXPECT_EQ(s.device.country.Code(), 40);
  EXPECT_EQ(s.fileNaming.mode, 3);
  EXPECT_TRUE(s.device.forcePreview);
}

TEST_F(SourceSettingsTest, AStunServerIsAHostAndPortOrNone) {
  const struct {
    const char* typed;
    const char* address;
  } table[] = {
      {"stun.example.net", "stun://stun.example.net:3478"},
      {" stun.example.net:19302 ", "stun://stun.example.net:19302"},
      {"stun://192.0.2.7:3479", "stun://192.0.2.7:3479"},
      {"[2001:db8::1]:3478", "stun://[2001:db8::1]:3478"},
      {"", ""},
      {"stun.example.net:0", ""},
      {"stun.example.net:70000", ""},
      {"turn://relay.example.net:3478", ""},
      {"stun.example.net/path", ""},
      {"host\" name=x", ""},
      {"a b", ""},
  };
  for (const auto& row : table)
    EXPECT_EQ(StunServerAddress(QString::fromLatin1(row.typed)), QString::fromLatin1(row.address)) << row.typed;

  WriteStunServer(*store_, 1, QStringLiteral("stun.example.net:19302"));
  EXPECT_EQ(Read(1).webrtc.stunServer, QStringLiteral("stun://stun.example.net:19302"));
  WriteStunServer(*store_, 1, QStringLiteral("no such \"thing\""));
  EXPECT_TRUE(Read(1).webrtc.stunServer.isEmpty()) << "a stored value that is no address is not used";
}

TEST_F(SourceSettingsTest, AnUnreadableBroadcastValueFailsAfterTheOtherParts) {
  store_->WriteInteger(QStringLiteral("Session\\MediaSource1\\ChannelSettings\\ChannelNo"), 12);
  store_->WriteString(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\VideoFrameSizeTXT"), QStringLiteral("big"));
  SourceSettings s;
  EXPECT_THROW(ReadSourceSettings(*store_, 1, s), ConfigStoreError);
  EXPECT_EQ(s.device.channelNo, 12);
}

}  // namespace
}  // namespace vantora
