// A saved broadcast split into parts: every part a finished, seekable file
// that starts with a key frame, and nothing lost or doubled between parts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "WriterHarness.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"

namespace vantora::test {
namespace {

struct PartFacts {
  double duration = 0;
  int videoFrames = 0;
  bool video = false, audio = false;
  bool startsWithKeyFrame = false;
  QString errors;
};

PartFacts Examine(const QString& file) {
  PartFacts f;
  const QJsonObject probe = Probe(file);
  f.duration = probe["format"].toObject()["duration"].toString().toDouble();
  for (const auto& s : probe["streams"].toArray()) {
    f.video |= s.toObject()["codec_type"].toString() == "video";
    f.audio |= s.toObject()["codec_type"].toString() == "audio";
  }
  const QStringList frames = RunTool("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                 "frame=key_frame", "-of", "csv=p=0", file})
                                 .split('\n', Qt::SkipEmptyParts);
  f.videoFrames = static_cast<int>(frames.size());
  f.startsWithKeyFrame = !frames.isEmpty() && frames.first().trimmed() == "1";
  QProcess decode;
  decode.start("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
  decode.waitForFinished(60000);
  f.errors = QString::fromUtf8(decode.readAllStandardError());
  return f;
}

struct SplitCase {
  const char* name;
  wm::SplitRule rule;
  int minParts, maxParts;
  double partSeconds;  // every part but the last; 0: not checked
};

TEST(SavedFile, SplitPartsAreWholeFilesThatAddUpToTheBroadcast) {
  constexpr int kSeconds = 25;
  const SplitCase cases[] = {
      {"every 10 s", {.seconds = 10}, 3, 3, 10.0},
      // About 62 kB/s: 1 MB holds some 16 s.
      {"every MB", {.megabytes = 1}, 2, 2, 0},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString base = dir.filePath("MediaSource1_20261217_101500.wmv");
    WriterHarness h;
    h.Writer().SetFileName(base);
    h.Writer().SetSplit(c.rule);
    ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
    h.AddSources({.seconds = kSeconds});
    ASSERT_TRUE(h.Play());
    ASSERT_TRUE(h.WaitForEos(120));
    h.Stop();

    const QStringList parts = QDir(dir.path()).entryList({"*.wmv"}, QDir::Files, QDir::Name);
    ASSERT_GE(parts.size(), c.minParts) << parts.join(' ').toStdString();
    ASSERT_LE(parts.size(), c.maxParts) << parts.join(' ').toStdString();
    EXPECT_EQ(parts.first(), "MediaSource1_20261217_101500_001.wmv");
    double total = 0;
    int frames = 0;
    for (int i = 0; i < parts.size(); ++i) {
      SCOPED_TRACE(parts[i].toStdString());
      const QString path = dir.filePath(parts[i]);
      const PartFacts f = Examine(path);
      EXPECT_TRUE(f.video && f.audio);
      EXPECT_TRUE(f.startsWithKeyFrame);
      EXPECT_TRUE(f.errors.isEmpty()) << f.errors.toStdString();
      if (c.partSeconds > 0 && i + 1 < parts.size()) {
        EXPECT_NEAR(f.duration, c.partSeconds, 0.5);
      }
      if (c.rule.megabytes > 0 && i + 1 < parts.size()) {
        EXPECT_NEAR(QFileInfo(path).size(), c.rule.megabytes * 1024.0 * 1024.0, 200 * 1024.0);
      }
      total += f.duration;
      frames += f.videoFrames;
    }
    EXPECT_NEAR(total, kSeconds, 0.5);
    // Each picture is in exactly one part.
    EXPECT_NEAR(frames, kSeconds * 25, 3);
  }
}

// Parts of another copy under the same name stay as they are: this copy's
// parts go on under a copy name of their own.
TEST(SavedFile, APartNeverOverwritesAFileThatIsThere) {
  QTemporaryDir dir;
  const QString base = dir.filePath("show.wmv");
  QFile existing(dir.filePath("show_001.wmv"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep me");
  existing.close();
  WriterHarness h;
  h.Writer().SetFileName(base);
  h.Writer().SetSplit({.seconds = 3});
  ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
  h.AddSources({.seconds = 5});
  ASSERT_TRUE(h.Play());
  ASSERT_TRUE(h.WaitForEos(60));
  h.Stop();
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), "keep me");
  EXPECT_EQ(QDir(dir.path()).entryList({"*.wmv"}, QDir::Files, QDir::Name),
            QStringList({"show (2)_001.wmv", "show (2)_002.wmv", "show_001.wmv"}));
  for (const char* part : {"show (2)_001.wmv", "show (2)_002.wmv"}) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(Examine(dir.filePath(part)).errors.isEmpty());
  }
}

// The names the file-name modes give: the same for two sources started in
// the same second with the dated folder, the same for a source restarted
// within its second, and always the same without a name. Every copy keeps
// its own recording: the later one goes to the next free name, and says so.
TEST(SavedFile, ACopyNeverTakesOverAnotherFinishedOrBeingWritten) {
  struct Case {
    const char* name;
    const char* file;  // in the folder
    const char* copy;
    bool together;  // the first is still being written when the second begins
  };
  const Case cases[] = {
      {"two sources in the same second", "2024-01-15/timeshift_09_30_05.wmv", "2024-01-15/timeshift_09_30_05 (2).wmv",
       true},
      {"a source restarted within its second", "MediaSource1_20240115_093005.wmv",
       "MediaSource1_20240115_093005 (2).wmv", false},
      {"no name", ".wmv", " (2).wmv", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("2024-01-15")));
    SetProgramFolder(dir.path() + "/");
    SetLogEnabled(true);
    const QString file = dir.filePath(c.file);
    // Told apart by their lengths.
    constexpr int kFirstSeconds = 6, kSecondSeconds = 3;
    WriterHarness first, second;
    first.Writer().SetFileName(file);
    second.Writer().SetFileName(file);
    ASSERT_EQ(wm::WriterBin::Join(first.Writer(), first.Graph()), hr::S_OK);
    ASSERT_EQ(wm::WriterBin::Join(second.Writer(), second.Graph()), hr::S_OK);
    first.AddSources({.seconds = kFirstSeconds});
    second.AddSources({.seconds = kSecondSeconds});
    ASSERT_TRUE(first.Play());
    if (!c.together) {
      ASSERT_TRUE(first.WaitForEos(60));
      first.Stop();
    }
    ASSERT_TRUE(second.Play());
    ASSERT_TRUE(second.WaitForEos(60));
    second.Stop();
    if (c.together) {
      ASSERT_TRUE(first.WaitForEos(60));
      first.Stop();
    }

    const PartFacts one = Examine(file), two = Examine(dir.filePath(c.copy));
    EXPECT_NEAR(one.duration, kFirstSeconds, 0.5);
    EXPECT_NEAR(two.duration, kSecondSeconds, 0.5);
    EXPECT_TRUE(one.video && one.audio && two.video && two.audio);
    EXPECT_TRUE(one.errors.isEmpty()) << one.errors.toStdString();
    EXPECT_TRUE(two.errors.isEmpty()) << two.errors.toStdString();
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(
        (QStringLiteral("Inf - %1 exists: saving the broadcast to %2").arg(file, dir.filePath(c.copy))).toUtf8()));
    SetLogEnabled(false);
    SetProgramFolder(QString());
  }
}

}  // namespace
}  // namespace vantora::test
