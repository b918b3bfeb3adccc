/*
 * Builds a capture source on a fake host and a temporary settings store, and takes it down again.
 * The host reads its device settings from the store, so tests call UseVideoDevice before
 * BuildPreview.
 */
#include "CaptureFixture.h"

#include "common/Log.h"
#include "platform/MediaPlatform.h"
#include "support/WaitFor.h"

namespace vantora::test {

void CaptureTest::SetUp() {
  InitMediaPlatform();
  SetLogEnabled(true);
  ASSERT_TRUE(dir_.isValid());
  store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
  host_ = std::make_unique<FakeCaptureHost>(*store_);
  source_ = std::make_unique<CaptureSource>(*host_);
}

void CaptureTest::TearDown() {
  // The graph is cleared while the host still exists; source_ is null if SetUp stopped early.
  if (source_) source_->ClearTVCardGraph();
  source_.reset();
  host_.reset();
  SetLogEnabled(false);
}

void CaptureTest::UseVideoDevice(const QString& name, const QString& id) {
  store_->WriteString(Key(keys::VideoCaptureDeviceName), name);
  store_->WriteString(Key(keys::VideoCaptureDeviceID), id);
  store_->WriteString(Key(keys::DeviceName), name);
}

int CaptureTest::DeviceIndex(DeviceCategory category, const QString& name) {
  const DeviceList list(category, true);
  for (int i = 0; i < list.Count(); ++i)
    if (list.FriendlyName(i) == name) return i;
  // Callers must check for -1, which means no device has that name.
  return -1;
}

void CaptureTest::BuildPreview(int frames) {
  source_->CreateGraphAnalog();
  ASSERT_TRUE(source_->Record().Graph);
  // Frames are counted at the host's renderer, and stay 0 until one is attached.
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= frames; }, std::chrono::seconds(20)))
      << "frames: " << FramesNow();
}

}  // namespace vantora::test
