// Which folder saved broadcasts go to for a stored folder value.

#include <gtest/gtest.h>

#include <QDir>

#include "common/BroadcastFolder.h"

namespace vantora {
namespace {

TEST(BroadcastFolder, AbsoluteFoldersStandOtherValuesBecomeTheVideosFolder) {
  EXPECT_EQ(EffectiveBroadcastFolder(QStringLiteral("/srv/broadcasts")), QStringLiteral("/srv/broadcasts"));
  const QString videos = EffectiveBroadcastFolder(QStringLiteral("C:\\"));
  EXPECT_TRUE(QDir::isAbsolutePath(videos)) << videos.toStdString();
  for (const char* stored : {"", "D:\\Temp", "relative/folder", "\\\\server\\share"})
    EXPECT_EQ(EffectiveBroadcastFolder(QString::fromLatin1(stored)), videos) << stored;
}

}  // namespace
}  // namespace vantora
