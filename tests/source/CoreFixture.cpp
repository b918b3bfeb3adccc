#include "CoreFixture.h"

#include "common/Log.h"
#include "platform/MediaPlatform.h"

namespace vantora::test {

void CoreTest::SetUp() {
  InitMediaPlatform();
  ASSERT_TRUE(dir_.isValid());
  store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
}

void CoreTest::TearDown() {
  ResetCore();
  SetLogEnabled(false);
}

SourceCore& CoreTest::CreateCore(const QString& file, int sourceNumber) {
  store_->WriteInteger(keys::SourceKey(sourceNumber) + keys::MediaSourceType, 1);
  store_->WriteString(keys::SourceKey(sourceNumber) + keys::MediaSourceFile, file);
  core_ = std::make_unique<SourceCore>(*store_, prompts_, sourceNumber, SourceKind::MediaFile);
  core_->Init();
  return *core_;
}

void CoreTest::ResetCore() {
  if (core_) core_->ClearMediaFileGraph();
  core_.reset();
}

}  // namespace vantora::test
