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
  if (frame_) frame_->ClearMediaFileGraph();
  parent_.reset();
  SetLogEnabled(false);
}

TVantora_video& FrameTest::CreateFrame(const QString& file, int sourceNumber) {
  store_->WriteInteger(keys::SourceKey(sourceNumber) + keys::MediaSourceType, 1);
  store_->WriteString(keys::SourceKey(sourceNumber) + keys::MediaSourceFile, file);
  FrameServices services;
  services.prompts = &prompts_;
  services.chooseMediaFile = chooseMediaFile_;
  frame_ = new TVantora_video(*store_, services, parent_.get());
  frame_->SourceNumber = sourceNumber;
  frame_->KeyPrefix = keys::SourceKey(sourceNumber);
  frame_->SourceType = MediaSourceFrame::MediaFile;
  QObject::connect(frame_, &MediaSourceFrame::OnCommand,
                   [this](MediaSourceFrame*, const QString& command) { commands_.append(command); });
  frame_->show();
  frame_->InitMediaSource();
  return *frame_;
}

}  // namespace vantora::test
