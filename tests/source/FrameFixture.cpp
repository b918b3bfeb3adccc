/*
 * Builds a frame over a real core and a settings store in a temporary folder. The two Create
 * methods write the settings of a file or capture source and pass on to Start, which makes the
 * core, puts the frame on it and initialises both. Settings and dialog hooks a test needs at the
 * start have to be in place before that call.
 */
#include "FrameFixture.h"

#include "common/Log.h"
#include "config/Keys.h"
#include "platform/MediaPlatform.h"

namespace vantora::test {

void FrameTest::SetUp() {
  InitMediaPlatform();
  ASSERT_TRUE(dir_.isValid());
  store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
  // Shown, as a window nobody sees converts no pictures.
  parent_ = std::make_unique<QWidget>();
  parent_->show();
}

void FrameTest::TearDown() {
  // The graph is cleared while frame and core both exist. Then the parent deletes the frame, its
  // child, and only then do the cores go, since the frame refers to its core. frame_ is null if no
  // frame was made.
  if (frame_ && frame_->Core()->Kind() == SourceKind::MediaFile) frame_->Core()->ClearMediaFileGraph();
  if (frame_ && frame_->Core()->Kind() == SourceKind::CaptureDevice) frame_->Core()->ClearTVCardGraph();
  parent_.reset();
  cores_.clear();
  SetLogEnabled(false);
}

TVantora_video& FrameTest::CreateFrame(const QString& file, int sourceNumber) {
  store_->WriteInteger(keys::SourceKey(sourceNumber) + keys::MediaSourceType, 1);
  store_->WriteString(keys::SourceKey(sourceNumber) + keys::MediaSourceFile, file);
  return Start(SourceKind::MediaFile, sourceNumber);
}

TVantora_video& FrameTest::CreateCaptureFrame() {
  const QString source = keys::SourceKey(1);
  store_->WriteInteger(source + keys::MediaSourceType, 0);
  store_->WriteString(source + keys::VideoCaptureDeviceName, QStringLiteral("Vantora Test Camera"));
  store_->WriteString(source + keys::VideoCaptureDeviceID, QStringLiteral("vantora:virtual/test-camera"));
  store_->WriteInteger(source + keys::AudioCapture, 0);
  store_->WriteBoolean(source + keys::AudioPinRendering, true);
  store_->WriteBoolean(source + keys::MpegDisabled, true);
  return Start(SourceKind::CaptureDevice, 1);
}

TVantora_video& FrameTest::Start(SourceKind kind, int sourceNumber) {
  FrameServices services;
  services.prompts = &prompts_;
  services.chooseMediaFile = chooseMediaFile_;
  services.runBroadcastSettings = runBroadcastSettings_;
  services.runCaptureSettings = runCaptureSettings_;
  // Held by pointer, so the reference given to a frame stays valid when the vector grows.
  cores_.push_back(std::make_unique<SourceCore>(*store_, prompts_, sourceNumber, kind));
  SourceCore& core = *cores_.back();
  frame_ = new TVantora_video(*store_, services, core, parent_.get());
  QObject::connect(frame_, &MediaSourceFrame::reconfigureRequested, [this](int n) { reconfigureRequests_.append(n); });
  frame_->show();
  // Init runs with the frame already in place; SourceStarted follows, because the frame shows what
  // the core has read by then, such as the device name.
  core.Init();
  frame_->SourceStarted();
  return *frame_;
}

}  // namespace vantora::test
