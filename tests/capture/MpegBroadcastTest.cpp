// A source on the virtual MPEG encoder card broadcasts to real players:
// through the encoder graph rebuilt with the tees, or, with LIVE preview,
// through the plain preview; stopping gives the preview back.

#include <QJsonDocument>
#include <QJsonObject>

#include "CoreFixture.h"
#include "capture/CaptureSource.h"
#include "config/Keys.h"
#include "presets/StreamingPresets.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "support/FreePort.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

// The two switches of a case: livePreview takes the picture past the encoder, and disablePreview
// leaves the video window out while broadcasting.
struct BroadcastCase {
  const char* name;
  bool livePreview;
  bool disablePreview;
};

class MpegBroadcast : public CoreTest, public ::testing::WithParamInterface<BroadcastCase> {
 protected:
  // Writes a complete source into the store before the core exists, because the core is created
  // from that store in the test body.
  void SetUp() override {
    CoreTest::SetUp();
    // A free port is asked for in each run, so that the broadcast does not meet a port that is
    // already in use.
    port_ = FreePort();
    ASSERT_GT(port_, 0);
    const QString source = keys::SourceKey(1);
    store_->WriteInteger(source + keys::MediaSourceType, 0);
    store_->WriteString(source + keys::VideoCaptureDeviceName, QStringLiteral("Vantora Virtual MPEG Encoder Card"));
    store_->WriteString(source + keys::VideoCaptureDeviceID, QStringLiteral("vantora:virtual/mpeg-encoder-card"));
    store_->WriteInteger(source + keys::MPEGType, 6);
    store_->WriteBoolean(source + keys::ForcePreview, GetParam().livePreview);
    // With LIVE preview the sound comes from the card's own audio pin.
    store_->WriteBoolean(source + keys::AudioPinRendering, GetParam().livePreview);
    store_->WriteInteger(source + keys::BroadcastPreset, 9);
    // The preset number alone is not enough: its single values are written to the store as well.
    // The 320x240 checked in the test comes from this preset.
    WritePresetValues(*store_, 1, 9);
    store_->WriteInteger(source + keys::BroadcastPort, port_);
    store_->WriteBoolean(keys::BroadcastKey(1, keys::DisablePreview), GetParam().disablePreview);
    store_->WriteString(source + keys::BroadcastFolderPath, dir_.filePath(QStringLiteral("saved")));
  }
  // The graph goes first, then the core, then the base fixture, since the core was given
  // references to the fixture's store. The check covers a set-up that failed before a core was
  // made.
  void TearDown() override {
    if (core_) core_->ClearTVCardGraph();
    core_.reset();
    CoreTest::TearDown();
  }
  // Without a renderer the count is 0 and not an error, so a wait can begin before the video
  // window is there.
  int Frames() const { return core_->Renderer() ? core_->Renderer()->FrameCount() : 0; }
  // Needs a current graph, so it can be called only after Init has built one.
  bool InGraph(const char* name) const {
    return static_cast<bool>(core_->CurrentGraph()->FindFilterByName(QString::fromLatin1(name)));
  }
  std::string LogText() const { return log_.Lines().join('\n').toStdString(); }

  int port_ = 0;
};

// Starts a preview, broadcasts it to a probe over two protocols, and stops again. The
// demultiplexer tells the two paths apart: it is in the graph before, during and after the
// broadcast on the encoder path, and at none of these times with LIVE preview.
TEST_P(MpegBroadcast, ReachesPlayersWithThePresetsCodecsAndFrameSize) {
  const BroadcastCase& c = GetParam();
  core_ = std::make_unique<SourceCore>(*store_, prompts_, 1, SourceKind::CaptureDevice);
  core_->Init();
  ASSERT_TRUE(WaitFor([&] { return Frames() >= 3; }, seconds(30))) << LogText();
  EXPECT_EQ(InGraph("MPEG2Demuxf"), !c.livePreview);

  // StartBroadcast returns an optional that holds a value on failure, so an empty one means
  // success.
  ASSERT_FALSE(core_->StartBroadcast().has_value()) << LogText();
  EXPECT_EQ(core_->Caption(), "Media Source 1 - Broadcast ON");
  EXPECT_TRUE(InGraph("InfTeeV"));
  EXPECT_TRUE(InGraph("InfTeeA"));
  EXPECT_EQ(InGraph("MPEG2Demuxf"), !c.livePreview);
  for (const char* scheme : {"http", "mmsh"}) {
    SCOPED_TRACE(scheme);
    const QJsonObject probe = Probe(QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1String(scheme)).arg(port_));
    const QJsonObject video = StreamOfType(probe, QStringLiteral("video"));
    // Three letters are compared, so the different versions of the codec family pass alike.
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString().left(3), "wmv")
        << QJsonDocument(probe).toJson().constData();
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 240);
    EXPECT_EQ(StreamOfType(probe, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString().left(4),
              "wmav");
  }
  if (c.disablePreview) {
    EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - Video Preview disabled.")));
    EXPECT_FALSE(core_->Renderer()) << "no video window while the preview is disabled";
  } else {
    const int shown = Frames();
    EXPECT_TRUE(WaitFor([&] { return Frames() > shown + 5; })) << "the preview keeps running";
  }

  core_->StopBroadcast();
  EXPECT_EQ(core_->Caption(), "Media Source 1 - Preview");
  EXPECT_FALSE(InGraph("InfTeeV"));
  EXPECT_EQ(InGraph("MPEG2Demuxf"), !c.livePreview);
  // In the case with the preview disabled there was no renderer during the broadcast, so this
  // count depends on the window coming back with the restart.
  const int after = Frames();
  EXPECT_TRUE(WaitFor([&] { return Frames() > after + 5; }, seconds(30))) << "the preview runs again";
}

INSTANTIATE_TEST_SUITE_P(Mpeg, MpegBroadcast,
                         ::testing::Values(BroadcastCase{"EncoderGraph", false, false},
                                           BroadcastCase{"EncoderGraphPreviewDisabled", false, true},
                                           BroadcastCase{"LivePreview", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantora::test
