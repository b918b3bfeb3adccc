/*
 * Drives a source's frame through its buttons and click handlers and checks that captions, button
 * visibility, menu items and the preview agree with the state of the core behind it. Each test
 * writes its settings to the store first, then creates the frame, then starts a broadcast. Where
 * the stream itself matters, a real player decodes it over HTTP while the frame is operated.
 * Dialogs and questions are answered by the fixture's hooks and recorded prompts, so nothing waits
 * for a person.
 */
#include <QAction>
#include <QMenu>
#include <QTcpServer>
#include <QToolButton>

#include "FrameFixture.h"
#include "config/Keys.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "source/VideoWindow.h"
#include "support/DecodedTimeline.h"
#include "support/FreePort.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// Searches depth first and returns the first action whose text matches exactly. A submenu's own
// entry is compared before its contents are searched. Returns null when nothing matches, so
// callers check the result before using it.
QAction* Item(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
    if (action->menu())
      if (QAction* found = Item(action->menu(), text)) return found;
  }
  return nullptr;
}

// The frame only shows its core: captions, button modes and the preview
// follow every broadcast transition.
TEST_F(FrameTest, ViewFollowsTheBroadcastThroughItsTransitions) {
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), FreePort());
  // With this set, the preview is attached before the start, detached while on air and attached
  // again after the stop; the three Attached() checks follow that path.
  store_->WriteBoolean(keys::BroadcastKey(1, keys::DisablePreview), true);
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  ASSERT_TRUE(frame.Video().Attached());

  frame.StartButton()->click();
  ASSERT_EQ(frame.State(), bsOn) << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast ON");
  EXPECT_TRUE(frame.StartButton()->isHidden());
  EXPECT_FALSE(frame.StopButton()->isHidden());
  EXPECT_TRUE(frame.IsBroadcasting());
  EXPECT_FALSE(frame.Video().Attached()) << "a broadcast without preview leaves the window dark";

  frame.Pausebroadcast1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast PAUSED");
  EXPECT_TRUE(frame.StartButton()->isHidden());
  EXPECT_FALSE(frame.StopButton()->isHidden()) << "resume or stop from the same button";
  EXPECT_EQ(frame.StopButton()->toolTip(), "Resume/Stop Broadcast");
  // A paused broadcast still counts as broadcasting; only the stop further down makes this false.
  EXPECT_TRUE(frame.IsBroadcasting());

  // The start handler also resumes: called while paused, it brings the caption back to ON.
  frame.start_brodClick();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast ON");
  EXPECT_TRUE(frame.StartButton()->isHidden());

  frame.Stopbroadcast1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
  EXPECT_FALSE(frame.StartButton()->isHidden());
  EXPECT_FALSE(frame.IsBroadcasting());
  EXPECT_TRUE(frame.Video().Attached()) << "stopping brings the preview back";
}

// During a broadcast the file's graph is the broadcast's: "Play media file"
// and "Stop playback" are not offered, and do nothing to the players. A
// disabled source says so, not "Broadcast ON".
TEST_F(FrameTest, PlaybackItemsAndDisablingDuringABroadcast) {
  const int port = FreePort();
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path(), 30));
  // Both actions are looked up once and checked again after the start and the stop, so the frame
  // has to keep these objects and only switch their enabled state.
  QAction* play = Item(frame.VideoMenu(), QStringLiteral("Play media file"));
  QAction* stopPlayback = Item(frame.VideoMenu(), QStringLiteral("Stop playback"));
  ASSERT_TRUE(play && stopPlayback);
  EXPECT_TRUE(stopPlayback->isEnabled());

  frame.StartButton()->click();
  ASSERT_EQ(frame.State(), bsOn) << log_.Lines().join('\n').toStdString();
  EXPECT_FALSE(play->isEnabled());
  EXPECT_FALSE(stopPlayback->isEnabled());
  DecodedTimeline player(QStringLiteral("http://127.0.0.1:%1/").arg(port), DecodedTimeline::Kind::Video);
  // More than 25 decoded pictures prove that the player is really on the stream before anything is
  // tried against it.
  ASSERT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > 25; }, std::chrono::seconds(20)))
      << player.Errors().toStdString();
  // Kept only to compare addresses: the same writer afterwards means the broadcast's graph was not
  // rebuilt under the players.
  const TASFWriter* writer = frame.Core()->FileSource()->Record().AsfWriter.get();
  // Called on the core directly, past the disabled menu items, so the core itself has to ignore
  // them during a broadcast.
  frame.Core()->Play();
  frame.Core()->StopPlayback();
  EXPECT_EQ(frame.Core()->FileSource()->Record().AsfWriter.get(), writer);
  EXPECT_EQ(frame.Core()->CurrentGraph()->State(), GraphState::Running);
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast ON");
  // The player has to move on by more than 1 from here: at 4.0, for example, it must pass 5.0.
  // Pictures decoded earlier therefore cannot satisfy the wait.
  const double before = player.Latest();
  EXPECT_TRUE(WaitFor([&] { return player.Latest() > before + 1; }, std::chrono::seconds(20)))
      << player.Errors().toStdString();

  // Disabling changes the caption while the broadcast stays on, so enabling returns to Broadcast
  // ON without another start.
  frame.StopMediasource1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Disabled");
  frame.Startmediasource1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast ON");

  // Read before the stop, so that messages caused by the end of the stream do not count.
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
  frame.Stopbroadcast1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
  EXPECT_TRUE(stopPlayback->isEnabled());
  EXPECT_TRUE(WaitFor([&] { return !player.Playing(); }, std::chrono::seconds(20)));
  // The same pair without a broadcast: enabling now leads back to Playing.
  frame.StopMediasource1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Disabled");
  frame.Startmediasource1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
}

// Settings saved during a broadcast are applied on the operator's word, asked
// on two lines.
TEST_F(FrameTest, SettingsSavedDuringABroadcastAreAppliedWhenTheOperatorSaysSo) {
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), FreePort());
  // Stands in for the settings dialog and reports it as saved. It is set before CreateFrame, which
  // hands the hook to the frame.
  runBroadcastSettings_ = [](QWidget*, ConfigStore&, int) { return true; };
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  frame.StartButton()->click();
  ASSERT_EQ(frame.State(), bsOn) << log_.Lines().join('\n').toStdString();
  frame.BitBtn1Click();  // answered No
  // Comparing the whole list also proves that the question was asked once.
  EXPECT_EQ(prompts_.confirmations, QStringList{QStringLiteral("Do you want to apply the new broadcasting settings ?\n"
                                                               "Note: The current broadcast will be stopped.")});
  EXPECT_EQ(frame.State(), bsOn);
  frame.Stopbroadcast1Click();
}

TEST_F(FrameTest, FailedStartLeavesTheButtonsIdle) {
  // Not a frame size, so the start fails on its settings: one error is shown, the state stays
  // bsNone and the file goes on playing.
  store_->WriteString(keys::BroadcastKey(1, keys::VideoFrameSizeTXT), QStringLiteral("big"));
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  frame.StartButton()->click();
  EXPECT_EQ(frame.State(), bsNone);
  EXPECT_FALSE(frame.StartButton()->isHidden());
  EXPECT_TRUE(frame.StopButton()->isHidden());
  EXPECT_EQ(prompts_.errors.size(), 1);
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
}

}  // namespace
}  // namespace vantora::test
