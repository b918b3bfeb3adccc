// A saved copy that can no longer be written (a full disk, a folder removed
// during the broadcast) stops with a message and a log line, its part is
// finished, and the players go on decoding as if nothing happened.

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "CoreFixture.h"
#include "platform/wm/ASFWriter.h"
#include "support/DecodedTimeline.h"
#include "support/FreePort.h"
#include "support/MediaClips.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

enum class Loss { DiskFills, FolderRemoved, FolderUnwritable, SystemFolder };

class CoreSavingTest : public CoreTest, public ::testing::WithParamInterface<Loss> {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    folder_ = dir_.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(folder_));
    port_ = FreePort();
    ASSERT_GT(port_, 0);
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
    store_->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), 5);
    store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), folder_);
  }
  void TearDown() override {
    CoreTest::TearDown();
    if (mounted_) QProcess::execute(QStringLiteral("umount"), {folder_});
  }
  // A file system of its own, a little larger than the room saving keeps free.
  bool MountSmallDisk() {
    mounted_ = QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=1600k", "tmpfs", folder_}) == 0;
    return mounted_;
  }
  QString LineStarting(const QString& start) const {
    for (const QString& line : log_.Lines())
      if (line.startsWith(start)) return line;
    return {};
  }
  std::string LogText() const { return log_.Lines().join('\n').toStdString(); }

  QString folder_;
  int port_ = 0;
  bool mounted_ = false;
};

TEST_P(CoreSavingTest, SavingStopsWithItsReasonWhileThePlayersGoOn) {
  const Loss loss = GetParam();
  if (loss == Loss::DiskFills) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_TRUE(MountSmallDisk());
  }
  if (loss == Loss::FolderUnwritable) {
    // A file where the folder should be: nothing can be created below it,
    // whoever runs the test.
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    folder_ = blocker + QStringLiteral("/saved");
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), folder_);
  }
  if (loss == Loss::SystemFolder) {
    // A folder of the system where no file can be made, with no room free.
    folder_ = QStringLiteral("/proc");
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), folder_);
  }
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 4));
  ASSERT_FALSE(core.StartBroadcast().has_value());
  if (loss == Loss::DiskFills) {
    // Warned before it starts: far less room than ten minutes need.
    ASSERT_FALSE(prompts_.messages.isEmpty());
    EXPECT_TRUE(prompts_.messages.first().contains(QStringLiteral("less than ten minutes of this broadcast")));
  }
  DecodedTimeline player(QStringLiteral("http://127.0.0.1:%1/").arg(port_), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > 25; }, seconds(20))) << player.Errors().toStdString();
  QString part;
  const bool unwritable = loss == Loss::FolderUnwritable || loss == Loss::SystemFolder;
  if (!unwritable) {
    ASSERT_TRUE(WaitFor([&] { return !QDir(folder_).entryList({"*.wmv"}, QDir::Files).isEmpty(); }, seconds(10)));
    part = QDir(folder_).filePath(QDir(folder_).entryList({"*.wmv"}, QDir::Files).first());
  }

  if (loss == Loss::FolderRemoved) {
    ASSERT_TRUE(QDir(folder_).removeRecursively());
  }
  ASSERT_TRUE(WaitFor([&] { return !LineStarting(QStringLiteral("Err - Saving stopped: ")).isEmpty(); }, seconds(60)))
      << LogText();
  ASSERT_TRUE(WaitFor([&] { return !prompts_.errors.isEmpty(); }, seconds(5)));
  EXPECT_TRUE(prompts_.errors.first().startsWith(QStringLiteral("Saving stopped: "))) << prompts_.errors.first().toStdString();
  EXPECT_TRUE(core.Broadcasting());

  // The players never noticed.
  const int atStop = player.Count(0, 1e9);
  EXPECT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > atStop + 50; }, seconds(20))) << LogText();
  EXPECT_TRUE(player.Playing());
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
  if (unwritable) {
    // Its reason once, and no word about room in a folder nothing can be written to.
    EXPECT_TRUE(prompts_.messages.isEmpty()) << prompts_.messages.join('\n').toStdString();
    EXPECT_EQ(prompts_.errors.size(), 1) << prompts_.errors.join('\n').toStdString();
  }

  if (loss == Loss::DiskFills) {
    // What was written is a finished file that plays through.
    ASSERT_TRUE(WaitFor([&] { return !LineStarting(QStringLiteral("Inf - Saved broadcast file: ")).isEmpty(); },
                        seconds(10)))
        << LogText();
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", part, "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_TRUE(decode.readAllStandardError().isEmpty());
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", part});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_GT(probe.readAllStandardOutput().trimmed().toDouble(), 3.0);
  }
  core.StopBroadcast();
}

INSTANTIATE_TEST_SUITE_P(Losses, CoreSavingTest,
                         ::testing::Values(Loss::DiskFills, Loss::FolderRemoved, Loss::FolderUnwritable,
                                           Loss::SystemFolder),
                         [](const auto& info) {
                           switch (info.param) {
                             case Loss::DiskFills: return std::string("DiskFills");
                             case Loss::FolderRemoved: return std::string("FolderRemoved");
                             case Loss::SystemFolder: return std::string("SystemFolder");
                             default: return std::string("FolderUnwritable");
                           }
                         });

// Without a name in its file-name mode every copy is "<folder>/.wmv": two
// sources saving at once, and one of them started again, each keep a
// recording of their own under the next free name, told in the log.
TEST_F(CoreTest, SourcesSavingUnderOneNameEachKeepTheirOwnCopy) {
  const QString folder = dir_.filePath(QStringLiteral("saved"));
  const QString clip = MakeVideoFile(dir_.path(), 4);
  ASSERT_FALSE(clip.isEmpty());
  for (int n : {1, 2}) {
    store_->WriteInteger(keys::BroadcastKey(n, keys::BrodcastPort), FreePort());
    store_->WriteBoolean(keys::BroadcastKey(n, keys::SaveBrodcast), true);
    store_->WriteString(keys::BroadcastKey(n, keys::BroadcastFolder), folder);
    store_->WriteInteger(keys::SourceKey(n) + keys::FilenameMode, 2);
  }
  SourceCore& one = CreateCore(clip, 1);
  store_->WriteInteger(keys::SourceKey(2) + keys::MediaSourceType, 1);
  store_->WriteString(keys::SourceKey(2) + keys::MediaSourceFile, clip);
  SourceCore two(*store_, prompts_, 2, SourceKind::MediaFile);
  two.Init();
  // Until each copy holds a few seconds of its own.
  const auto saves = [](SourceCore& core, std::uint64_t packets) {
    return WaitFor([&] { return core.Health().packets > packets; }, seconds(30));
  };

  QElapsedTimer onAir[3];
  ASSERT_FALSE(one.StartBroadcast().has_value());
  onAir[0].start();
  ASSERT_FALSE(two.StartBroadcast().has_value());
  onAir[1].start();
  EXPECT_NE(one.Health().savedFile, two.Health().savedFile);
  ASSERT_TRUE(saves(two, 100));
  two.StopBroadcast();
  const qint64 secondLength = onAir[1].elapsed();
  ASSERT_TRUE(saves(one, one.Health().packets + 100));
  one.StopBroadcast();
  const qint64 firstLength = onAir[0].elapsed();
  // Started again within moments: the two finished copies stay.
  ASSERT_FALSE(one.StartBroadcast().has_value());
  onAir[2].start();
  ASSERT_TRUE(saves(one, 100));
  one.StopBroadcast();
  const qint64 thirdLength = onAir[2].elapsed();
  two.ClearMediaFileGraph();

  EXPECT_EQ(QDir(folder).entryList({"*.wmv"}, QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({" (2).wmv", " (3).wmv", ".wmv"}));
  const std::pair<QString, qint64> copies[] = {
      {".wmv", firstLength}, {" (2).wmv", secondLength}, {" (3).wmv", thirdLength}};
  for (const auto& [name, length] : copies) {
    SCOPED_TRACE(name.toStdString());
    const QString path = QDir(folder).filePath(name);
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_TRUE(decode.readAllStandardError().isEmpty());
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    ASSERT_TRUE(probe.waitForFinished(30000));
    // Each holds as long as its own broadcast was on.
    EXPECT_NEAR(probe.readAllStandardOutput().trimmed().toDouble(), length / 1000.0, 1.5);
  }
  int told = 0;
  for (const QString& line : log_.Lines())
    told += line.startsWith(QStringLiteral("Inf - %1/.wmv exists: saving the broadcast to ").arg(folder));
  EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace vantora::test
