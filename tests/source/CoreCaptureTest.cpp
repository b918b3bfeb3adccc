// A capture source's core on the virtual devices, from the values the
// configuration wizard stores for a webcam: preview, broadcast to real
// players, pause, stop, saved file, a failed start, device loss.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "CoreFixture.h"
#include "capture/CaptureSource.h"
#include "config/Keys.h"
#include "presets/StreamingPresets.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "platform/wm/ASFWriter.h"
#include "support/FreePort.h"
#include "support/DecodedTimeline.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// The stored device ID and the calls that unplug the camera have to use the same text, or the
// tests would unplug another device than the one opened.
const QString kCameraId = QStringLiteral("vantora:virtual/test-camera");
// The fixed opening of the error box. Tests add " Reason: ", the reason of the returned failure
// and a full stop, so box and return value are checked against each other.
const QString kFailedBox =
    QStringLiteral("The broadcast failed to start. Please adjust the broadcast settings and try again.");

// Opens the core as a capture source on a virtual camera. Settings are stored before Open(), and
// some tests change them afterwards on the same core, relying on StartBroadcast() to read the
// store again.
class CoreCaptureTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    port_ = FreePort();
    // A fatal failure in SetUp keeps the test body from running, so no test works with port 0.
    ASSERT_GT(port_, 0);
    WriteWizardWebcam();
  }
  void TearDown() override {
    // The unplugged state belongs to the virtual device, not to the core. It is undone here even
    // if a test stopped halfway, or the next test would open without its camera.
    SetVirtualDeviceUnplugged(kCameraId, false);
    if (core_) core_->ClearTVCardGraph();
    // The core was built on *store_ and prompts_, so it is destroyed before the base class tears
    // down. The check above covers a test that ended before Open().
    core_.reset();
    CoreTest::TearDown();
  }

  // What the wizard's Finish stores for the test camera chosen as a webcam
  // with its own sound, preset 9 and port P.
  void WriteWizardWebcam() {
    const QString source = keys::SourceKey(1);
    store_->WriteInteger(source + keys::MediaSourceType, 0);
    store_->WriteBoolean(source + keys::IsConfigured, true);
    store_->WriteString(source + keys::VideoCaptureDeviceName, QStringLiteral("Vantora Test Camera"));
    store_->WriteString(source + keys::VideoCaptureDeviceID, kCameraId);
    store_->WriteInteger(source + keys::AudioCapture, 0);
    store_->WriteInteger(source + keys::StreamRendering, 0);
    // With this on, the sound comes from the camera itself and the AudioCapture number above does
    // not matter; the test of an unlisted sound input switches it off to make that number count.
    store_->WriteBoolean(source + keys::AudioPinRendering, true);
    store_->WriteBoolean(source + keys::MpegDisabled, true);
    store_->WriteBoolean(source + keys::StreamRenderAudio, false);
    store_->WriteInteger(source + keys::BroadcastPreset, 9);
    // Stores the values of preset 9 for source 1, next to its number. Title, port and folder
    // follow afterwards, so they stand whatever the preset writes.
    WritePresetValues(*store_, 1, 9);
    store_->WriteString(source + keys::BroadcastTitle, QStringLiteral("Vantora camera"));
    store_->WriteInteger(source + keys::BroadcastPort, port_);
    store_->WriteString(source + keys::BroadcastFolderPath, dir_.filePath(QStringLiteral("saved")));
    store_->WriteInteger(keys::MediaSourceCount, 1);
  }

  // Init() already brings up the preview, so a test can expect moving pictures right after this
  // without starting a broadcast.
  SourceCore& Open() {
    core_ = std::make_unique<SourceCore>(*store_, prompts_, 1, SourceKind::CaptureDevice);
    core_->Init();
    return *core_;
  }
  // Gives 0 while there is no renderer. Tests compare with a value read just before and look for
  // growth, never for an absolute count.
  int Frames() const { return core_->Renderer() ? core_->Renderer()->FrameCount() : 0; }
  QString Url(const char* scheme) const {
    return QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1String(scheme)).arg(port_);
  }
  // What the source's page tells browser viewers (/viewers.json).
  QByteArray ViewersJson() const {
    // The waits below block without running this thread's event loop, so an answer that depended
    // on it would not arrive and the method would give up after 2 seconds of silence.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
    // An empty result matches none of the states the tests look for, so a closed port fails the
    // check instead of passing unnoticed.
    if (!s.waitForConnected(2000)) return {};
    s.write("GET /viewers.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    while (!reply.contains("}") && s.waitForReadyRead(2000)) reply += s.readAll();
    // Drops the HTTP headers up to and including the blank line, whose "\r\n\r\n" accounts for the
    // 4. The loop above stops at the first closing brace, which fits a flat JSON object.
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
  }
  // Tries a real connection, which is dropped again when the socket goes out of scope on return. A
  // refused connection gives false without using up the 2 seconds.
  bool PortOpen() const {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
    return probe.waitForConnected(2000);
  }

  int port_ = 0;
};

// Runs two broadcasts on one core. The preview has to keep moving before, during and after the
// first, and the writer made for it has to serve the resume and the second start too.
TEST_F(CoreCaptureTest, PreviewThenBroadcastToPlayersPauseStopAndStartAgain) {
  SourceCore& core = Open();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Preview") << log_.Lines().join('\n').toStdString();
  const int before = Frames();
  ASSERT_TRUE(WaitFor([&] { return Frames() > before + 10; })) << "the preview moves";

  // StartBroadcast() returns a failure or nothing, so an empty optional is the success case.
  ASSERT_FALSE(core.StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(core.State(), bsOn);
  EXPECT_TRUE(core.IsBroadcasting());
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast ON");
  for (const char* scheme : {"http", "mmsh"}) {
    SCOPED_TRACE(scheme);
    const QJsonObject probe = Probe(Url(scheme));
    const QJsonObject video = StreamOfType(probe, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString().left(3), "wmv")
        << QJsonDocument(probe).toJson().constData();
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 240);
    EXPECT_EQ(StreamOfType(probe, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString().left(4),
              "wmav");
  }
  const int shown = Frames();
  EXPECT_TRUE(WaitFor([&] { return Frames() > shown + 5; })) << "the preview keeps running while broadcasting";

  // Used for comparing addresses only: the same pointer after the resume and after the restart
  // means the writer was not replaced.
  TASFWriter* writer = core.Capture()->Record().AsfWriter.get();
  core.PauseBroadcast();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast PAUSED");
  EXPECT_TRUE(core.IsBroadcasting()) << "a paused broadcast keeps its players";
  // There is no separate resume call; starting from the paused state continues the same broadcast.
  ASSERT_FALSE(core.StartBroadcast().has_value());
  EXPECT_EQ(core.State(), bsOn);
  EXPECT_EQ(core.Capture()->Record().AsfWriter.get(), writer) << "resuming keeps the writer";
  // A player that joins after the resume has to get pictures as well, not only those connected
  // before the pause.
  EXPECT_FALSE(StreamOfType(Probe(Url("http")), QStringLiteral("video")).isEmpty());

  core.StopBroadcast();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Preview");
  EXPECT_EQ(core.State(), bsStopped);
  EXPECT_FALSE(PortOpen()) << "the port closes with the broadcast";
  // The stopped writer is still in the record at this point. Counting has to give 0 quietly and
  // not take its missing network output for a fault.
  for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(core.ConnectionCount(), 0);
  EXPECT_FALSE(log_.Contains(QStringLiteral("Err - GetConnectionCount failed.")))
      << "the writer kept for the next start has no players to count";
  const int after = Frames();
  EXPECT_TRUE(WaitFor([&] { return Frames() > after + 5; })) << "the plain preview runs again";

  ASSERT_FALSE(core.StartBroadcast().has_value());
  EXPECT_EQ(core.Capture()->Record().AsfWriter.get(), writer) << "the writer is kept between broadcasts";
  EXPECT_FALSE(StreamOfType(Probe(Url("http")), QStringLiteral("video")).isEmpty());
  core.StopBroadcast();
}

TEST_F(CoreCaptureTest, SavedBroadcastPlaysWithItsDuration) {
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  SourceCore& core = Open();
  ASSERT_FALSE(core.StartBroadcast().has_value());
  // The path is taken while the broadcast runs and used again after the stop, once the file is
  // finished.
  const QString file = core.Capture()->Record().AsfWriter->FileName();
  QElapsedTimer clock;
  clock.start();
  // Time and size both have to be reached: 4 seconds give a duration worth checking, 50 KiB show
  // that data really went to disk. The wait gives up after 20 seconds.
  ASSERT_TRUE(WaitFor([&] { return clock.elapsed() > 4000 && QFileInfo(file).size() > 50 * 1024; },
                      std::chrono::seconds(20)));
  core.StopBroadcast();
  const QJsonObject probe = Probe(file);
  const double duration =
      probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
  // At least 4 seconds passed before the stop, so 2.5 leaves 1.5 seconds for the encoder to get
  // going.
  EXPECT_GT(duration, 2.5) << QJsonDocument(probe).toJson().constData();
  // The clock is still running and includes the stop and the probe, so this is a loose upper
  // bound: 5 seconds on the clock allow up to 7. It catches time stamps that do not begin near
  // zero or run too fast.
  EXPECT_LT(duration, clock.elapsed() / 1000.0 + 2.0);
  EXPECT_FALSE(StreamOfType(probe, QStringLiteral("audio")).isEmpty());
  EXPECT_FALSE(StreamOfType(probe, QStringLiteral("video")).isEmpty());
}

TEST_F(CoreCaptureTest, FailedStartNeverShowsBroadcasting) {
  QTcpServer squatter;
  // The port is taken before the core opens, and the squatter lives until the test ends, so the
  // start meets a busy port.
  ASSERT_TRUE(squatter.listen(QHostAddress::Any, static_cast<quint16>(port_)));
  SourceCore& core = Open();
  const std::optional<BroadcastFailure> failure = core.StartBroadcast();
  ASSERT_TRUE(failure.has_value());
  // Another program may release the port, so a later try can succeed.
  EXPECT_TRUE(failure->retryCanHelp);
  EXPECT_EQ(core.State(), bsNone);
  EXPECT_FALSE(core.IsBroadcasting());
  EXPECT_FALSE(core.BroadcastingMode());
  EXPECT_EQ(prompts_.errors, QStringList{QStringLiteral("The broadcast failed to start. Please adjust the broadcast "
                                                          "settings and try again. Port %1 is used by another program.")
                                               .arg(port_)});
  EXPECT_EQ(core.Caption(), "Media Source 1 - Preview");
  // The failed start may have rebuilt the graph, so the caption alone is not enough; new pictures
  // have to arrive.
  const int before = Frames();
  EXPECT_TRUE(WaitFor([&] { return Frames() > before + 5; })) << "the plain preview is back";
}

// A start looks for a device again, so a device listed after the source
// was opened (here the virtual ones switched on) is found by the next start.
TEST_F(CoreCaptureTest, WithoutAnyCaptureDeviceNothingBroadcastsUntilADeviceIsListed) {
  store_->WriteBoolean(keys::VirtualDevices, false);
  // The test needs a machine without a camera of its own; a real one would be found even with the
  // virtual devices switched off.
  if (DeviceList(DeviceCategory::VideoInput, false).Count() > 0) GTEST_SKIP() << "this machine has a camera";
  SourceCore& core = Open();
  EXPECT_EQ(core.Caption(), "Media Source 1 - No capture device");
  const std::optional<BroadcastFailure> failure = core.StartBroadcast();
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->retryCanHelp);
  EXPECT_EQ(failure->reason, "no video capture device is connected");
  EXPECT_FALSE(core.IsBroadcasting());
  EXPECT_FALSE(PortOpen());

  // The same core is used on purpose, without opening it again: the second start has to find the
  // device by itself.
  store_->WriteBoolean(keys::VirtualDevices, true);
  ASSERT_FALSE(core.StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast ON");
  DecodedTimeline player(Url("http"), DecodedTimeline::Kind::Video);
  // The range from 0 to 1e9 is wide enough to take in the player's whole timeline, so this counts
  // all pictures decoded so far.
  EXPECT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > 10; }, std::chrono::seconds(20))) << player.Errors().toStdString();
}

// A broadcast with sound whose sound input is not listed would wait for
// sound forever: the start fails with the reason, and a retry may help once
// the input is plugged in.
TEST_F(CoreCaptureTest, ASoundInputThatIsNotListedFailsTheStartWithItsReason) {
  const QString source = keys::SourceKey(1);
  // Turns the camera's own sound off and asks for a separate input, number 7, which is not listed.
  // The video side stays as it was, which is why the preview still runs after the failed start.
  store_->WriteBoolean(source + keys::AudioPinRendering, false);
  store_->WriteBoolean(source + keys::RenderAudio, true);
  store_->WriteInteger(source + keys::AudioCapture, 7);
  SourceCore& core = Open();
  const std::optional<BroadcastFailure> failure = core.StartBroadcast();
  ASSERT_TRUE(failure.has_value()) << log_.Lines().join('\n').toStdString();
  EXPECT_TRUE(failure->retryCanHelp);
  EXPECT_EQ(failure->reason, "its sound input 7 is not connected");
  EXPECT_FALSE(core.IsBroadcasting());
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(core.Caption(), "Media Source 1 - Preview");

  // Input 0 is listed, so changing this one stored number is enough for the same core to start.
  store_->WriteInteger(source + keys::AudioCapture, 0);
  EXPECT_FALSE(core.StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast ON");
}

TEST_F(CoreCaptureTest, PlayersSeeTheSlateWhileTheDeviceIsAwayAndLivePicturesWhenItReturns) {
  SourceCore& core = Open();
  // Set before the device is unplugged, so that the loss and the return are noticed well within
  // the waits below.
  core.Capture()->SetPollInterval(100);
  ASSERT_FALSE(core.StartBroadcast().has_value());
  DecodedTimeline player(Url("http"), DecodedTimeline::Kind::Video);
  // The player has to be decoding before the loss, because this one connection is followed through
  // the slate and back to live pictures.
  ASSERT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > 10; }, std::chrono::seconds(20))) << player.Errors().toStdString();

  SetVirtualDeviceUnplugged(kCameraId, true);
  ASSERT_TRUE(WaitFor([&] { return core.Caption() == "Media Source 1 - Device lost"; }))
      << core.Caption().toStdString();
  // Nothing counts the source as broadcasting from the moment the device
  // is gone, before the slate is up.
  EXPECT_FALSE(core.Broadcasting());
  EXPECT_EQ(core.Shown(), BroadcastShown::Stalled);
  EXPECT_TRUE(log_.Contains(QStringLiteral("Err - Capture device lost: Vantora Test Camera")));
  EXPECT_TRUE(log_.Contains(QStringLiteral("Err - Media Source 1: broadcast stalled")));
  const TASFWriter* writer = core.Capture()->Record().AsfWriter.get();
  // The slate comes up some time after the caption changes, so it is waited for and not checked at
  // once.
  ASSERT_TRUE(WaitFor([&] { return writer && writer->Health().slate; }, std::chrono::seconds(5)));
  // Five seconds away: the player decodes the slate all the while.
  const int lostAt = player.Count(0, 1e9);
  // 75 more pictures over the five seconds make 15 a second, so a slate sent once and then left
  // standing would not pass.
  ASSERT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > lostAt + 75; }, std::chrono::seconds(20)));
  EXPECT_TRUE(ViewersJson().contains("\"state\":\"stalled\"")) << ViewersJson().constData();

  SetVirtualDeviceUnplugged(kCameraId, false);
  // Nobody calls StartBroadcast() here: plugging the device back in has to be enough to resume.
  ASSERT_TRUE(WaitFor([&] { return core.Caption() == "Media Source 1 - Broadcast ON"; }, std::chrono::seconds(15)))
      << core.Caption().toStdString() << "\n" << log_.Lines().join('\n').toStdString();
  EXPECT_TRUE(core.Broadcasting());
  EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - Capture device returned: Vantora Test Camera")));
  EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - Media Source 1: broadcast resumed.")));
  // The address was taken while the device was away. A new writer would have meant a new output
  // and cut off the connected player.
  EXPECT_EQ(core.Capture()->Record().AsfWriter.get(), writer) << "the writer and its players were kept";
  EXPECT_FALSE(writer->Health().slate);
  EXPECT_TRUE(ViewersJson().contains("\"state\":\"on\"")) << ViewersJson().constData();
  const int backAt = player.Count(0, 1e9);
  EXPECT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > backAt + 50; }, std::chrono::seconds(20)));
  EXPECT_TRUE(player.Playing());
  // One decoding error anywhere would show here, so this covers both switches, from live to slate
  // and from slate to live.
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
  const int before = Frames();
  EXPECT_TRUE(WaitFor([&] { return Frames() > before + 5; })) << "the preview runs again";
}

// Rebuilds the capture graph twice under one connected player, first while broadcasting and then
// while paused. In both cases state, writer and connection have to survive.
TEST_F(CoreCaptureTest, ReinitTVCardDuringABroadcastKeepsItsPlayers) {
  SourceCore& core = Open();
  ASSERT_FALSE(core.StartBroadcast().has_value());
  DecodedTimeline player(Url("http"), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > 10; }, std::chrono::seconds(20))) << player.Errors().toStdString();
  const TASFWriter* writer = core.Capture()->Record().AsfWriter.get();

  // The rebuild asks for confirmation, so the answer has to be in place before the call; it is set
  // anew for the second rebuild.
  prompts_.confirmAnswers = {true};
  core.ReinitTVCard();
  EXPECT_EQ(prompts_.confirmations, QStringList{QStringLiteral("Do you want to apply the new capture device settings ?\n"
                                                               "Note: Viewers see \"No signal\" while the device restarts.")});
  EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - ReinitTVCard done.")));
  EXPECT_EQ(core.State(), bsOn);
  EXPECT_EQ(core.Capture()->Record().AsfWriter.get(), writer);
  // Checked without a wait: the broadcast has to be on again by the time ReinitTVCard() returns.
  EXPECT_EQ(core.Caption(), QStringLiteral("Media Source 1 - Broadcast ON"));
  const int rebuiltAt = player.Count(0, 1e9);
  EXPECT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > rebuiltAt + 50; }, std::chrono::seconds(20)));
  EXPECT_TRUE(player.Playing());
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
  EXPECT_TRUE(core.Broadcasting());

  // Paused, it stays paused with its player, and resumes on the new graph.
  core.PauseBroadcast();
  prompts_.confirmAnswers = {true};
  core.ReinitTVCard();
  // Confirmations add up over the test, so two means that each rebuild asked exactly once.
  EXPECT_EQ(prompts_.confirmations.size(), 2);
  EXPECT_EQ(core.State(), bsPaused);
  EXPECT_EQ(core.Capture()->Record().AsfWriter.get(), writer);
  EXPECT_EQ(core.Caption(), QStringLiteral("Media Source 1 - Broadcast PAUSED"));
  // The one connection is the DecodedTimeline player opened at the beginning, still counted after
  // the paused rebuild.
  EXPECT_EQ(core.ConnectionCount(), 1);
  ASSERT_FALSE(core.StartBroadcast().has_value());
  // Read after the start, so the 50 pictures awaited next were decoded after the resume and not
  // left over from before the pause.
  const int resumedAt = player.Count(0, 1e9);
  EXPECT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > resumedAt + 50; }, std::chrono::seconds(20)));
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
}

TEST_F(CoreCaptureTest, AnEncoderGraphThatEndsBeforeTheWriterFailsTheStart) {
  // A 656 card of the ATI family needs a multiplexer; without one the
  // encoder graph ends before the writer could join.
  if (DeviceList(DeviceCategory::KsMultiplexer, false).Count() > 0) GTEST_SKIP() << "a real multiplexer is present";
  const QString source = keys::SourceKey(1);
  store_->WriteString(source + keys::VideoCaptureDeviceName, QStringLiteral("Vantora Virtual 656 Card"));
  store_->WriteString(source + keys::VideoCaptureDeviceID, QStringLiteral("vantora:virtual/656-card"));
  // The webcam settings switch the MPEG path off; it has to be on for the encoder graph to be
  // built at all.
  store_->WriteBoolean(source + keys::MpegDisabled, false);
  store_->WriteInteger(source + keys::MPEGType, 17);
  // With the virtual multiplexer unplugged and a real one ruled out by the skip above, the graph
  // finds none to use.
  SetVirtualDeviceUnplugged(QStringLiteral("vantora:virtual/mpeg-multiplexer"), true);
  SourceCore& core = Open();
  QString captionAtMessage;
  // Records the caption at the moment the box appears. Looking after the start has returned would
  // miss a box shown while the source still claimed to be broadcasting.
  prompts_.onMessage = [&](const QString&) { captionAtMessage = core.Caption(); };
  const std::optional<BroadcastFailure> failure = core.StartBroadcast();
  // Plugged back in before the first assertion, because a failed ASSERT leaves the test at once
  // and TearDown restores only the camera.
  SetVirtualDeviceUnplugged(QStringLiteral("vantora:virtual/mpeg-multiplexer"), false);
  ASSERT_TRUE(failure.has_value()) << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(captionAtMessage, QStringLiteral("Media Source 1 - Broadcast OFF"));
  EXPECT_EQ(core.State(), bsNone);
  EXPECT_FALSE(core.Broadcasting());
  EXPECT_FALSE(PortOpen());
  // The reason names the joining of graph and writer, the step that failed, and the box and log
  // below have to repeat it word for word.
  EXPECT_EQ(failure->reason, QStringLiteral("its capture graph cannot be joined to the writer"));
  EXPECT_EQ(prompts_.errors, QStringList{kFailedBox + QStringLiteral(" Reason: ") + failure->reason + u'.'});
  EXPECT_TRUE(log_.Contains(QStringLiteral("Err - Failed broadcast start; Error: ") + failure->reason));
}

// Whatever step fails, the box and the log say why.
TEST_F(CoreCaptureTest, AStartWithUnreadableSettingsSaysWhy) {
  SourceCore& core = Open();
  // Changed after Open(), so the preview came up with good settings and the bad value is first met
  // by the start. "fast" cannot be read as a number.
  store_->WriteInteger(keys::BroadcastKey(1, keys::TVEncode), vfCustom);
  store_->WriteString(keys::BroadcastKey(1, keys::FrameRate), QStringLiteral("fast"));
  const std::optional<BroadcastFailure> failure = core.StartBroadcast();
  ASSERT_TRUE(failure.has_value());
  // Only the beginning is fixed, since details may follow it; the box is then compared with the
  // full reason the start returned.
  EXPECT_TRUE(failure->reason.startsWith(QStringLiteral("its broadcast settings cannot be read")))
      << failure->reason.toStdString();
  EXPECT_EQ(prompts_.errors, QStringList{kFailedBox + QStringLiteral(" Reason: ") + failure->reason + u'.'});
  EXPECT_FALSE(core.IsBroadcasting());
}

}  // namespace
}  // namespace vantora::test
