// A saved broadcast split into parts: every part a finished, seekable file
// that starts with a key frame, and nothing lost or doubled between parts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "WriterHarness.h"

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
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("show_002.wmv")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("show_003.wmv")));
}

}  // namespace
}  // namespace vantora::test
