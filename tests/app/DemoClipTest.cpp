/*
 * Runs ProvideDemoClip against a temporary folder and checks which clip it returns, what it
 * reports and which files it leaves. The fixture redirects XDG_DATA_HOME, each test sets the
 * program folder, and the lines passed to the callback collect in said_. The environment and the
 * program folder belong to the whole process, so TearDown sets them back.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/DemoClip.h"
#include "common/ProgramFolder.h"
#include "support/StreamProbe.h"

namespace vantora {
namespace {

// The demo clip of a program with and without one beside it: an installed
// program makes the user's copy once, in the XDG data folder.
class DemoClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A null value records that the variable was not set, so TearDown can remove it again instead
    // of leaving it empty.
    saved_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toLocal8Bit());
  }
  void TearDown() override {
    saved_.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", saved_);
    SetProgramFolder(QString());
  }
  DemoClip Provide() {
    return ProvideDemoClip([this](const QString& line) { said_.append(line); });
  }

  QTemporaryDir dir_;
  QByteArray saved_;
  QStringList said_;
};

TEST_F(DemoClipTest, TheClipBesideTheProgramIsUsedAsItIs) {
  SetProgramFolder(dir_.path());
  QDir().mkpath(dir_.filePath(QStringLiteral("demo")));
  // An empty file is enough here, because only its path is compared and it is never played.
  QFile clip(dir_.filePath(QStringLiteral("demo/demo.mkv")));
  ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
  clip.close();
  const DemoClip demo = Provide();
  EXPECT_EQ(demo.path, clip.fileName());
  EXPECT_TRUE(said_.isEmpty());
  // SetUp only names the data folder, so its existence would mean that a copy was made.
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("data"))));
}

TEST_F(DemoClipTest, AnInstalledProgramMakesTheUsersCopyOnce) {
  SetProgramFolder(QStringLiteral("/usr/lib/keldor-vantora"));
  const QString own = dir_.filePath(QStringLiteral("data/keldor-vantora/demo/demo.mkv"));
  const DemoClip made = Provide();
  ASSERT_EQ(made.path, own) << made.error.toStdString();
  ASSERT_EQ(said_.size(), 1);
  EXPECT_TRUE(said_.first().contains(own));
  // The whole folder is listed, so a leftover under any name fails the test.
  EXPECT_EQ(QDir(QFileInfo(own).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("demo.mkv")})
      << "no part file is left";

  const QJsonObject probe = test::Probe(own);
  const QJsonObject video = test::StreamOfType(probe, QStringLiteral("video"));
  EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
  EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
  EXPECT_EQ(test::StreamOfType(probe, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString(),
            QStringLiteral("vorbis"));
  EXPECT_NEAR(test::DurationOf(probe), 120.0, 1.0);

  // Only lines from the second call may count below.
  said_.clear();
  EXPECT_EQ(Provide().path, own);
  EXPECT_TRUE(said_.isEmpty()) << "the second run finds the copy";
}

TEST_F(DemoClipTest, ADataFolderThatCannotBeMadeSaysWhy) {
  SetProgramFolder(QStringLiteral("/usr/lib/keldor-vantora"));
  QFile blocker(dir_.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  // A path that runs through a regular file cannot be created, whatever rights the user running
  // the test has. TearDown still restores the value from before SetUp.
  qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("file/data")).toLocal8Bit());
  const DemoClip demo = Provide();
  EXPECT_TRUE(demo.path.isEmpty());
  EXPECT_TRUE(demo.error.startsWith(QStringLiteral("The demo clip cannot be made: the folder "))) << demo.error.toStdString();
}

}  // namespace
}  // namespace vantora
