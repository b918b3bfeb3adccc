// A capture source run as a service: a start that failed for want of a
// device is retried with the device looked for again, so one that appears
// is found; a failure no retry can change gives the source up at once.

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HeadlessCopy.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "config/XmlFileConfigStore.h"
#include "presets/StreamingPresets.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/DeviceList.h"
#include "support/FreePort.h"

namespace vantora {
namespace {

using test::HeadlessCopy;

// Gives each test a settings store that the test and the program it starts both use, and a session
// for the virtual test camera. The test writes through settings_ while the program runs, which is
// how a device can appear in the middle of a run.
class HeadlessRetry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    port_ = test::FreePort();
    store_ = dir_.filePath(QStringLiteral("store"));
    // SQLite creates a missing database file but not its folder, so the folder must exist first.
    QDir().mkpath(store_);
    settings_ = std::make_unique<RegistryConfigStore>(store_ + QStringLiteral("/registry.sqlite"));
  }

  // The test camera with its own sound, as the wizard stores a webcam.
  QString WriteCaptureSession(const QString& frameRate = {}) {
    XmlFileConfigStore session;
    session.SetFileName(dir_.filePath(QStringLiteral("camera.vsn")));
    const QString source = keys::SourceKey(1);
    session.WriteInteger(source + keys::MediaSourceType, 0);
    session.WriteBoolean(source + keys::IsConfigured, true);
    session.WriteString(source + keys::VideoCaptureDeviceName, QStringLiteral("Vantora Test Camera"));
    session.WriteString(source + keys::VideoCaptureDeviceID, QStringLiteral("vantora:virtual/test-camera"));
    session.WriteBoolean(source + keys::AudioPinRendering, true);
    session.WriteBoolean(source + keys::MpegDisabled, true);
    // The preset goes in first, because the frame rate written below would otherwise be
    // overwritten by the preset's own values.
    WritePresetValues(session, 1, 9);
    if (!frameRate.isEmpty()) {
      // A frame rate of its own, not the standard's.
      session.WriteInteger(keys::BroadcastKey(1, keys::TVEncode), 2);
      // The rate is stored as text, so a value that is no number, such as "fast", reaches the
      // program as it stands.
      session.WriteString(keys::BroadcastKey(1, keys::FrameRate), frameRate);
    }
    session.WriteInteger(source + keys::BroadcastPort, port_);
    session.WriteString(source + keys::BroadcastFolderPath, dir_.filePath(QStringLiteral("saved")));
    session.WriteInteger(keys::MediaSourceCount, 1);
    session.Flush();
    return session.FileName();
  }

  QTemporaryDir dir_;
  int port_ = 0;
  QString store_;
  // Declared after dir_ and so destroyed before it: the database is closed when its folder is
  // removed.
  std::unique_ptr<RegistryConfigStore> settings_;
};

TEST_F(HeadlessRetry, ACameraListedWhileTheSourceWaitsIsFoundAndBroadcastsByItself) {
  InitMediaPlatform();
  // With a real camera present the first start would not fail for want of a device, and there
  // would be no retry to watch.
  if (DeviceList(DeviceCategory::VideoInput, false).Count() > 0) GTEST_SKIP() << "this machine has a camera";
  // Written before the program starts, so that its first look for devices does not find the test
  // camera.
  settings_->WriteBoolean(keys::VirtualDevices, false);
  HeadlessCopy copy(dir_, store_, WriteCaptureSession());
  // Waiting for this line makes sure that the first start has failed before the camera is switched
  // on.
  ASSERT_TRUE(copy.WaitForOutput(
      "Media Source 1 cannot broadcast now (no video capture device is connected); trying again in 2 s."))
      << copy.Output().constData();

  // The running program is neither restarted nor told: it has to see the changed setting when it
  // looks for devices on a retry.
  settings_->WriteBoolean(keys::VirtualDevices, true);
  ASSERT_TRUE(copy.WaitForOutput("Media Source 1 is broadcasting: http://127.0.0.1:" + QByteArray::number(port_)))
      << copy.Output().constData();
  EXPECT_TRUE(copy.Output().contains("Media Source 1 broadcasts again.")) << copy.Output().constData();

  QProcess player;
  player.setProcessChannelMode(QProcess::MergedChannels);
  player.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                          QStringLiteral("-i"), QStringLiteral("http://127.0.0.1:%1/").arg(port_),
                                          QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-f"),
                                          QStringLiteral("null"), QStringLiteral("-")});
  ASSERT_TRUE(player.waitForFinished(60000));
  EXPECT_EQ(player.exitCode(), 0);
  // At this log level ffmpeg prints errors only, so an empty output means that three seconds
  // decoded without complaint.
  EXPECT_EQ(player.readAll(), QByteArray());
}

TEST_F(HeadlessRetry, AFailureNoRetryCanChangeEndsTheRunWithItsReason) {
  HeadlessCopy copy(dir_, store_, WriteCaptureSession(QStringLiteral("fast")));
  // Nobody stops the program here. It has to end by itself, since its only source is given up.
  ASSERT_TRUE(copy.Process().waitForFinished(30000)) << copy.Output().constData();
  EXPECT_EQ(copy.Process().exitCode(), 1);
  const QByteArray out = copy.Output();
  // The reason quotes the stored text, so an operator can find the bad value in the session.
  EXPECT_TRUE(out.contains("Media Source 1 cannot broadcast: its broadcast settings cannot be read ('fast' is not a "
                           "valid floating point value); giving it up."))
      << out.constData();
  EXPECT_FALSE(out.contains("trying again")) << out.constData();
}

}  // namespace
}  // namespace vantora
