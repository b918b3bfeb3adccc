// The hardware-encoder graph on recorded encoder cards: the card as its
// driver describes itself (tests/data/devices), its MPEG node played from a
// recording of what such a card delivers, through the real demultiplexer
// and MPEG decoders to the preview and the sound renderer.

#include <gtest/gtest.h>

#include <QProcess>

#include "CaptureFixture.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/DeviceDescriptionSource.h"
#include "platform/graph/Graph.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

// Four seconds of 720x576 MPEG-2 video at 25 fps with MPEG-1 layer II
// stereo sound at 48 kHz, as PVR cards encode: a program stream ("vob") or
// a transport stream ("mpegts"). Empty when it could not be made.
QString RecordCard(const QString& folder, const QString& container) {
  const QString path = folder + QStringLiteral("/card.") + container;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=4", "-f",
                "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2", "-c:v", "mpeg2video",
                "-b:v", "2M", "-c:a", "mp2", "-b:a", "192k", "-f", container, path});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
}

struct RecordedCase {
  const char* name;
  const char* fixture;
  const char* container;
  const char* videoDecoder;  // stored; empty for the defaults
  bool forcePreview;
  std::vector<const char*> lines;
};

class RecordedCard : public CaptureTest, public ::testing::WithParamInterface<RecordedCase> {
 protected:
  void TearDown() override {
    CaptureTest::TearDown();
    detail::UseDeviceDescriptions(nullptr);
  }
  int AudioBuffers() const {
    int buffers = 0;
    for (const FilterPtr& f : source_->Record().Graph->EnumFilters())
      if (auto r = f->Query<AudioRendererControl>()) buffers += r->BuffersReceived();
    return buffers;
  }
  std::string LogText() const { return log_.Lines().join('\n').toStdString(); }
};

TEST_P(RecordedCard, StreamIsDemultiplexedAndDecodedToThePreview) {
  const RecordedCase& c = GetParam();
  const QString recording = RecordCard(dir_.path(), QLatin1String(c.container));
  ASSERT_FALSE(recording.isEmpty()) << "ffmpeg could not record the card";
  auto recorded = detail::RecordedDevices::Load(QStringLiteral(VANTORA_TEST_DATA "/devices/") + QLatin1String(c.fixture));
  ASSERT_TRUE(recorded);
  detail::DeviceDescription machine = recorded->Describe();
  for (detail::V4l2NodeDescription& node : machine.videoNodes)
    if (node.path == "/dev/video0") node.recording = recording;
  detail::UseDeviceDescriptions(std::make_shared<detail::RecordedDevices>(machine));
  const QString card = machine.videoNodes.front().card;
  UseVideoDevice(card, QStringLiteral("v4l2:") + machine.videoNodes.front().busInfo);
  store_->WriteInteger(Key(keys::MPEGType), 0);
  store_->WriteBoolean(Key(keys::ForcePreview), c.forcePreview);
  store_->WriteString(Key(keys::VideoDecoder), QLatin1String(c.videoDecoder));
  store_->WriteBoolean(Key(keys::AudioPinRendering), false);

  source_->CreateGraphAnalog();
  TTVCard_Analog& record = source_->Record();
  ASSERT_TRUE(record.Graph);
  QStringList errors;
  QObject::connect(record.Graph.get(), &Graph::errorStopped, [&](const QString& text) { errors.append(text); });
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= 10 && AudioBuffers() >= 10; }, seconds(30)))
      << "frames " << FramesNow() << ", sound buffers " << AudioBuffers() << "\n" << LogText();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(record.HasMpegEncoder);
  EXPECT_TRUE(record.CaptureStreamPin && record.CaptureStreamPin->IsConnected());
  for (const char* line :
       {"Inf - Video Capture Sources : Using : ", "Inf - \"MPEG Out\" :  Capture Stream Video Pin Found.",
        "Inf - Capture Device with MPEG Hardware Encoder.", "Inf - Rebuilding MPEG Hardware Graph.",
        "Inf - Renderstream CaptureF->Mpeg2Demuxf OK.", "Inf - Renderstream Mpeg2Demuxf_VideoPin->VideoWindow1 OK.",
        "Inf - Renderstream Mpeg2Demuxf_AudioPin->Audio Default OK."})
    EXPECT_TRUE(log_.Contains(QLatin1String(line)) ||
                (QByteArray(line).endsWith(": ") && log_.Contains(QLatin1String(line) + card)))
        << line << "\n" << LogText();
  for (const char* line : c.lines) EXPECT_TRUE(Logged(QString::fromUtf8(line))) << line << "\n" << LogText();
  EXPECT_FALSE(store_->ReadBoolean(Key(keys::ForcePreview), true)) << "the encoder graph clears LIVE preview";
}

INSTANTIATE_TEST_SUITE_P(
    Capture, RecordedCard,
    ::testing::Values(
        RecordedCase{"Cx18ProgramStreamDefaultDecoders", "cx18-hvr1600.json", "vob", "", false,
                     {"Err - Missing filters - Using System Defaults."}},
        RecordedCase{"Cx18TransportStreamStoredDecoder", "cx18-hvr1600.json", "mpegts", "MPEG-2 Video Decoder (libav)",
                     false, {"Inf - MPEG Video Decoder Filter : \"MPEG-2 Video Decoder (libav)\""}},
        // No picture node beside the encoder: LIVE preview asked for, the
        // encoder graph built and the choice cleared.
        RecordedCase{"Pvrusb2WithoutLivePreview", "pvrusb2.json", "vob", "", true,
                     {"Inf - LIVE preview is not available: the card has no uncompressed picture node."}}),
    [](const auto& info) { return std::string(info.param.name); });

// A device whose pictures nothing here reads is refused with the format
// named, and no graph runs on it.
TEST_F(CaptureTest, ADeviceWithUnreadablePicturesIsRefusedNamingTheFormat) {
  auto recorded = detail::RecordedDevices::Load(QStringLiteral(VANTORA_TEST_DATA "/devices/uvc-h264.json"));
  ASSERT_TRUE(recorded);
  detail::DeviceDescription machine = recorded->Describe();
  machine.videoNodes.front().formats.front().fourcc = detail::FourccFromText(QStringLiteral("HM12"));
  detail::UseDeviceDescriptions(std::make_shared<detail::RecordedDevices>(machine));
  UseVideoDevice(machine.videoNodes.front().card, QStringLiteral("v4l2:") + machine.videoNodes.front().busInfo);
  source_->CreateGraphAnalog();
  detail::UseDeviceDescriptions(nullptr);
  EXPECT_TRUE(Logged(QStringLiteral(
      "Err - The device \"HD USB Camera: HD USB Camera\" delivers only HM12 pictures, which cannot be read.")))
      << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Device not supported"));
  EXPECT_FALSE(source_->Record().CaptureFilter);
  EXPECT_FALSE(Logged(QStringLiteral("Inf - CreateGraphAnalog Done.")));
}

}  // namespace
}  // namespace vantora::test
