// A capture source's frame: the name the device was given in the wizard.

#include "FrameFixture.h"
#include "config/Keys.h"

namespace vantora::test {
namespace {

// The name is read by the core; the frame shows it once the core has read
// it, and again when the device settings changed.
TEST_F(FrameTest, CaptureFrameShowsTheDeviceNameAsStored) {
  store_->WriteString(keys::SourceKey(1) + keys::DeviceName, QStringLiteral("Studio camera"));
  runCaptureSettings_ = [this](QWidget*, ConfigStore& store, int n, const CaptureRecordCopy&, int&) {
    store.WriteString(keys::SourceKey(n) + keys::DeviceName, QStringLiteral("Desk camera"));
    return true;
  };
  TVantora_video& frame = CreateCaptureFrame();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Preview") << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(frame.SourceLabel(), "Source: Studio camera");

  frame.BitBtn2Click();
  EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - ReinitTVCard done.")));
  EXPECT_EQ(frame.SourceLabel(), "Source: Desk camera");
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Preview");
}

}  // namespace
}  // namespace vantora::test
