// A file changed during a broadcast that cannot go on air is refused with
// its reason and the old file goes on; one changed while the broadcast is
// paused stays paused until the broadcast resumes, then goes on air.

#include "CoreFixture.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "support/DecodedTimeline.h"
#include "support/FreePort.h"
#include "support/MediaClips.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

// Stores a free port in the settings before the test calls CreateCore, so that Url() names the
// address the broadcast is served at.
class CoreFileChangeTest : public CoreTest {
 protected:
  void SetUp() override {
    // The base set-up creates store_, so it has to run before the port can be written.
    CoreTest::SetUp();
    port_ = FreePort();
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
  std::string LogText() const { return log_.Lines().join('\n').toStdString(); }

  int port_ = 0;
};

TEST_F(CoreFileChangeTest, AFileWithNothingTheBroadcastCarriesIsRefusedAndTheOldOneGoesOn) {
  // Without sound the broadcast carries pictures only.
  const QString silent = MakeMp4File(dir_.path(), 10, false);
  const QString sound = MakeAudioFile(dir_.path(), 4);
  ASSERT_FALSE(silent.isEmpty() || sound.isEmpty());
  SourceCore& core = CreateCore(silent);
  ASSERT_FALSE(core.StartBroadcast().has_value()) << LogText();
  // Kept only to be compared: the same address after the refusal shows that the broadcast still
  // runs on the writer it started with.
  const TASFWriter* writer = core.FileSource()->Record().AsfWriter.get();
  DecodedTimeline player(Url(), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Latest() > 1; }, seconds(20))) << player.Errors().toStdString();

  core.ChangeFile(sound);
  ASSERT_EQ(prompts_.errors.size(), 1);
  // One arg() call is enough, because it replaces every %1 in the text.
  EXPECT_EQ(prompts_.errors.first(),
            QStringLiteral("The file %1 cannot go on air in this broadcast:\nthe broadcast carries pictures only and "
                           "the file %1 has none.")
                .arg(sound));
  EXPECT_EQ(core.FileSource()->Record().MediaFileName, silent);
  // The refused file must not reach the settings either, or the source would open it the next time
  // it is created.
  EXPECT_EQ(store_->ReadString(keys::SourceKey(1) + keys::MediaSourceFile, {}), silent);
  EXPECT_EQ(core.FileSource()->Record().AsfWriter.get(), writer);
  // Taken after the refusal, so the window lies behind it: with a latest time of 7.2, the player
  // must get past 10.2 and show more than 50 distinct pictures in between.
  const double at = player.Latest();
  EXPECT_TRUE(WaitFor([&] { return player.Latest() > at + 3; }, seconds(20)));
  EXPECT_GT(player.Distinct(at, at + 3), 50) << "the old file's pictures go on";
  EXPECT_TRUE(core.Broadcasting());
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
}

TEST_F(CoreFileChangeTest, AFileChangedWhilePausedGoesOnAirWhenTheBroadcastResumes) {
  const QString first = MakeVideoFile(dir_.path(), 10);
  const QString second = MakeVideoFile(dir_.path(), 10, QSize(640, 480));
  ASSERT_FALSE(first.isEmpty() || second.isEmpty());
  SourceCore& core = CreateCore(first);
  ASSERT_FALSE(core.StartBroadcast().has_value()) << LogText();
  DecodedTimeline player(Url(), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Latest() > 1; }, seconds(20))) << player.Errors().toStdString();
  core.PauseBroadcast();
  // Taken after the pause, so the later comparison shows that the file change alone leaves the
  // caption as it was.
  const QString pausedCaption = core.Caption();

  core.ChangeFile(second);
  EXPECT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join('\n').toStdString();
  EXPECT_EQ(core.State(), bsPaused);
  EXPECT_EQ(core.Caption(), pausedCaption);
  EXPECT_EQ(core.CurrentGraph()->State(), GraphState::Paused);
  EXPECT_EQ(core.FileSource()->Record().MediaFileName, second);

  // The call that started the broadcast also resumes it, and again an empty result means success.
  ASSERT_FALSE(core.StartBroadcast().has_value()) << LogText();
  const double at = player.Latest();
  ASSERT_TRUE(WaitFor([&] { return player.Latest() > at + 3; }, seconds(30))) << LogText();
  // The first half second is left out, as it may still hold the switch between the files: with at
  // = 4, pictures count from 4.5 to 7, hence the lower limit than in the test above.
  EXPECT_GT(player.Distinct(at + 0.5, at + 3), 40);
  EXPECT_TRUE(core.Broadcasting());
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
}

}  // namespace
}  // namespace vantora::test
