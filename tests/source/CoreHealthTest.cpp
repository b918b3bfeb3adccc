// What a media-file source's broadcast shows comes from the data that really
// reaches its players: a stalled broadcast says so and heals itself under
// the same writer, keeping its players; a start that fails never shows or
// counts as broadcasting, not even while its message is up.

#include <QTcpServer>

#include "CoreFixture.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "support/FreePort.h"
#include "support/DecodedTimeline.h"
#include "support/MediaClips.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

// Puts the port, a limit of five clients and a folder for saved files into the settings before a
// core exists. The tests then either let the core serve on port_ or occupy that port themselves.
class CoreHealthTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    port_ = FreePort();
    // A fatal failure here keeps the test body from running without a usable port.
    ASSERT_GT(port_, 0);
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
    store_->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), 5);
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), dir_.filePath(QStringLiteral("saved")));
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
  std::string LogText() const { return log_.Lines().join('\n').toStdString(); }

  int port_ = 0;
};

TEST_F(CoreHealthTest, StalledBroadcastIsShownHealedAndKeepsItsPlayer) {
  const QString clip = MakeVideoFile(dir_.path(), 6);
  ASSERT_FALSE(clip.isEmpty());
  SourceCore& core = CreateCore(clip);
  QStringList captions;
  // Connected after CreateCore, so the list holds the captions from the start of the broadcast on
  // and none from loading the file.
  QObject::connect(&core, &SourceCore::captionChanged, [&](const QString& c) { captions << c; });
  ASSERT_FALSE(core.StartBroadcast().has_value());
  EXPECT_TRUE(core.Broadcasting());

  DecodedTimeline player(Url(), DecodedTimeline::Kind::Video);
  // The range from 0 to 1e9 seconds stands for the whole timeline, so this counts all pictures
  // decoded so far.
  ASSERT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > 10; }, seconds(20))) << player.Errors().toStdString();

  // The source graph stops delivering behind the core's back.
  core.CurrentGraph()->Pause();
  ASSERT_TRUE(WaitFor([&] { return log_.Contains(QStringLiteral("Err - Media Source 1: broadcast stalled")); },
                      seconds(10)))
      << LogText();
  // The list is searched instead of the current caption, which the healing may already have
  // replaced when the wait returns.
  EXPECT_TRUE(captions.contains(QStringLiteral("Media Source 1 - Broadcast stalled")));
  ASSERT_TRUE(WaitFor([&] { return log_.Contains(QStringLiteral("Inf - Media Source 1: broadcast resumed.")); },
                      seconds(15)))
      << LogText();
  EXPECT_EQ(core.Caption(), QStringLiteral("Media Source 1 - Broadcast ON"));
  EXPECT_TRUE(core.Broadcasting());
  EXPECT_EQ(core.State(), bsOn);

  // The player stayed connected through it all and decodes the live
  // pictures again.
  const int resumedAt = player.Count(0, 1e9);
  // Only pictures beyond the count at the resumption matter: with 40 decoded by then, the player
  // must reach 91.
  EXPECT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > resumedAt + 50; }, seconds(20)));
  EXPECT_TRUE(player.Playing());
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
  EXPECT_EQ(core.ConnectionCount(), 1);
}

TEST_F(CoreHealthTest, FailedStartShowsNothingAsBroadcastingWhileItsMessageIsUp) {
  // Holds the port before the core asks for it, so the start fails when it tries to listen.
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::Any, static_cast<quint16>(port_)));
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 2));
  QString captionAtMessage;
  // Begins as true, so the test also fails if the message handler is never called.
  bool countedAtMessage = true;
  // Samples the core while the message is up, since the state after StartBroadcast returns could
  // hide a wrong one shown in between.
  prompts_.onMessage = [&](const QString&) {
    captionAtMessage = core.Caption();
    countedAtMessage = core.Broadcasting() || core.IsBroadcasting();
  };
  ASSERT_TRUE(core.StartBroadcast().has_value());
  EXPECT_EQ(captionAtMessage, QStringLiteral("Media Source 1 - Broadcast OFF"));
  EXPECT_FALSE(countedAtMessage);
  EXPECT_EQ(core.State(), bsNone);
  EXPECT_EQ(core.Shown(), BroadcastShown::Off);
  // The failed start ends only the broadcast: the caption goes from OFF during the message back to
  // that of a file playing.
  EXPECT_EQ(core.Caption(), QStringLiteral("Media Source 1 - Playing"));
}

TEST_F(CoreHealthTest, AnEncoderThatCannotOpenFailsTheStartWithItsReason) {
  // The codec takes only even picture widths.
  store_->WriteString(keys::BroadcastKey(1, keys::VideoFrameSizeTXT), QStringLiteral("321x241"));
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 2));
  QString captionAtMessage;
  prompts_.onMessage = [&](const QString&) { captionAtMessage = core.Caption(); };
  // The result is kept because its reason is compared with the text the operator saw. Retrying
  // cannot help here, as the frame size in the settings stays the same.
  const std::optional<BroadcastFailure> failure = core.StartBroadcast();
  ASSERT_TRUE(failure.has_value()) << LogText();
  EXPECT_FALSE(failure->retryCanHelp);
  EXPECT_FALSE(failure->reason.isEmpty());
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(failure->reason)) << prompts_.errors[0].toStdString();
  EXPECT_EQ(captionAtMessage, QStringLiteral("Media Source 1 - Broadcast OFF"));
  EXPECT_EQ(core.State(), bsNone);
  EXPECT_FALSE(core.Broadcasting());
  EXPECT_TRUE(core.StreamUrl().isEmpty());
}

}  // namespace
}  // namespace vantora::test
