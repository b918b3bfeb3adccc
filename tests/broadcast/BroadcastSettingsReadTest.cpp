// The one reader of a source's broadcast settings, with the start's and the
// settings dialog's ways of treating values it cannot read.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings/BroadcastSettingsStore.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

// Each test gets its own store file in a temporary folder. Members are destroyed in reverse order,
// so store_ goes before dir_ removes the folder that holds its file.
class BroadcastSettingsRead : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
    store_->WriteInteger(keys::BroadcastKey(1, keys::TVEncode), 2);
  }
  void StoreRate(const QString& text) { store_->WriteString(keys::BroadcastKey(1, keys::FrameRate), text); }

  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
};

// A decimal comma, a decimal point and surrounding spaces all have to give the same 12.5.
TEST_F(BroadcastSettingsRead, FrameRateWrittenWithACommaReadsAsANumber) {
  for (const char* text : {"12,5", "12.5", " 12.5 "}) {
    StoreRate(QString::fromLatin1(text));
    EXPECT_DOUBLE_EQ(ReadBroadcastSettings(*store_, 1).EncoderParams.FrameRate, 12.5) << text;
  }
}

TEST_F(BroadcastSettingsRead, UnreadableValuesFailTheStartButTheDialogShowsDefaults) {
  StoreRate(QStringLiteral("fast"));
  store_->WriteString(keys::BroadcastKey(1, keys::VideoFrameSizeTXT), QStringLiteral("big"));
  EXPECT_THROW(ReadBroadcastSettings(*store_, 1), ConfigStoreError);
  const broadcast_settings shown = ReadBroadcastSettings(*store_, 1, DialogReading());
  EXPECT_DOUBLE_EQ(shown.EncoderParams.FrameRate, 25.0);
  EXPECT_EQ(shown.EncoderParams.Width, 0);
  EXPECT_EQ(shown.BroadcastFolder, QStringLiteral("C:\\"));
  EXPECT_EQ(ReadBroadcastSettings(*store_, 2).BroadcastFolder, QStringLiteral("C:\\Temp"));
}

}  // namespace
}  // namespace vantora
