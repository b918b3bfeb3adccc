// A source pushing its broadcast to a real nginx with the RTMP module, set up
// as the dialog saves it: the push takes the stored server and key, its state
// is shown in words, and neither a server that goes away nor a wrong address
// stops the broadcast.

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "config/Keys.h"
#include "settings/RtmpSettingsStore.h"
#include "support/FreePort.h"
#include "support/NginxRtmpServer.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;

const QString kKey = QStringLiteral("core-k3y-77");

class CoreRtmpTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    if (const QString missing = NginxRtmpServer::Missing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), FreePort());
    store_->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), 2);
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), dir_.filePath(QStringLiteral("saved")));
  }
  SourceCore& StartBroadcastPushingTo(const QString& server) {
    WriteRtmpSettings(*store_, 1, {true, server, kKey});
    SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 60));
    core.StartBroadcast();
    EXPECT_EQ(core.State(), bsOn) << log_.Lines().join('\n').toStdString();
    return core;
  }
  void ExpectKeyNeverLogged() const {
    for (const QString& line : log_.Lines()) EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
  }
};

TEST_F(CoreRtmpTest, TheStoredPushGoesLiveAndAServerGoneIsShownWhileTheBroadcastGoesOn) {
  NginxRtmpServer nginx;
  ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog().toStdString();
  SourceCore& core = StartBroadcastPushingTo(nginx.ServerUrl());
  ASSERT_TRUE(WaitFor([&] { return core.RtmpStateText() == QStringLiteral("RTMP live"); }, 30s))
      << core.RtmpStateText().toStdString();
  EXPECT_EQ(StreamOfType(Probe(nginx.PlayUrl(kKey)), QStringLiteral("video"))["codec_name"].toString(), "h264");

  nginx.Stop();
  ASSERT_TRUE(WaitFor([&] { return core.RtmpStateText() == QStringLiteral("RTMP reconnecting (attempt 1)"); }, 20s))
      << core.RtmpStateText().toStdString();
  EXPECT_EQ(core.State(), bsOn);
  ExpectKeyNeverLogged();
}

TEST_F(CoreRtmpTest, AWrongAddressIsShownAndTheBroadcastGoesOn) {
  SourceCore& core = StartBroadcastPushingTo(QStringLiteral("http://127.0.0.1/live"));
  ASSERT_TRUE(WaitFor(
      [&] { return core.RtmpStateText() == QStringLiteral("RTMP off: check the server URL and stream key"); }, 20s))
      << core.RtmpStateText().toStdString();
  EXPECT_EQ(core.State(), bsOn);
  ExpectKeyNeverLogged();
}

}  // namespace
}  // namespace vantora::test
