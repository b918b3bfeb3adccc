#include <QTcpServer>
#include <QToolButton>

#include "FrameFixture.h"
#include "config/Keys.h"
#include "source/VideoWindow.h"
#include "support/FreePort.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// The frame only shows its core: captions, button modes and the preview
// follow every broadcast transition.
TEST_F(FrameTest, ViewFollowsTheBroadcastThroughItsTransitions) {
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), FreePort());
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
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast OFF");
  EXPECT_FALSE(frame.StartButton()->isHidden());
  EXPECT_TRUE(frame.StopButton()->isHidden());
  EXPECT_FALSE(frame.IsBroadcasting());

  frame.start_brodClick();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast ON");
  EXPECT_TRUE(frame.StartButton()->isHidden());

  frame.Stopbroadcast1Click();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
  EXPECT_FALSE(frame.StartButton()->isHidden());
  EXPECT_FALSE(frame.IsBroadcasting());
  EXPECT_TRUE(frame.Video().Attached()) << "stopping brings the preview back";
}

TEST_F(FrameTest, FailedStartLeavesTheButtonsIdle) {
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
