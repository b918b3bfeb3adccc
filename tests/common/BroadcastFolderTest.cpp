// Which folder saved broadcasts go to for a stored folder value.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/BroadcastFolder.h"
#include "common/ProgramFolder.h"

namespace vantora {
namespace {

TEST(BroadcastFolder, AbsoluteFoldersStandOtherValuesBecomeTheVideosFolder) {
  // A folder that is absolute on this system comes back unchanged, with no check here that it
  // exists.
  EXPECT_EQ(EffectiveBroadcastFolder(QStringLiteral("/srv/broadcasts")), QStringLiteral("/srv/broadcasts"));
  // A drive root is not an absolute path here, so it gives the fallback folder. That result is the
  // reference for the loop below, where an empty text, a drive path, a relative path and a network
  // share must all land on the same folder.
  const QString videos = EffectiveBroadcastFolder(QStringLiteral("C:\\"));
  EXPECT_TRUE(QDir::isAbsolutePath(videos)) << videos.toStdString();
  for (const char* stored : {"", "D:\\Temp", "relative/folder", "\\\\server\\share"})
    EXPECT_EQ(EffectiveBroadcastFolder(QString::fromLatin1(stored)), videos) << stored;
}

// Saving below the program folder only where that folder can be written.
TEST(BroadcastFolder, ANewSourceSavesBelowThePortableProgramElseInTheVideosFolder) {
  QTemporaryDir portable;
  const QString videos = EffectiveBroadcastFolder(QString());
  // The temporary folder exists and can be written, so Capture/Video is appended to it. Its
  // "missing/" subfolder was never created, so it falls back like the installed one.
  const std::pair<QString, QString> cases[] = {
      {portable.path() + QLatin1Char('/'), portable.path() + QStringLiteral("/Capture/Video")},
      {QStringLiteral("/usr/lib/keldor-vantora/"), videos},
      {portable.filePath(QStringLiteral("missing/")), videos},
  };
  for (const auto& [program, expected] : cases) {
    SetProgramFolder(program);
    EXPECT_EQ(DefaultBroadcastFolder(), expected) << program.toStdString();
  }
  // The program folder is process-wide. Clearing it keeps later tests from seeing a temporary
  // folder that is about to be deleted.
  SetProgramFolder(QString());
}

}  // namespace
}  // namespace vantora
