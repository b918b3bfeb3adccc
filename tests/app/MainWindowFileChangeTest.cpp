// "Change media file..." during a broadcast, in the program's window with
// the preview on: each new file goes on air under the same writer, as at a
// loop point. Players connected before the first change (ffmpeg for the
// pictures and for the sound, GStreamer's HTTP source for both) decode on
// without a gap or an error across files of other sizes, rates and sound
// formats, a file without pictures and one without sound; a file that is no
// media file is refused and the broadcast goes on. The saved copy stays one
// file.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/ProgramServices.h"
#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/wm/ASFWriter.h"
#include "source/SourceCore.h"
#include "source/TVantora_video.h"
#include "source/VideoWindow.h"
#include "support/DecodedTimeline.h"
#include "support/FreePort.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

using std::chrono::seconds;
using test::DecodedTimeline;

// ffmpeg's lavfi sources into `name`; empty when it could not be made.
QString MakeClip(const QDir& dir, const QString& name, const QStringList& inputs, const QStringList& codecs) {
  // Returns the clip's full path only when ffmpeg ended with exit code 0 within two minutes; a
  // failed start, a timeout or a failed encode all give an empty string, which the caller asserts
  // against.
  const QString path = dir.filePath(name);
  QStringList args{"-nostdin", "-v", "error", "-y"};
  for (const QString& input : inputs) args << "-f" << "lavfi" << "-i" << input;
  QProcess tool;
  tool.start(QStringLiteral("ffmpeg"), args + codecs + QStringList{path});
  return tool.waitForFinished(120000) && tool.exitCode() == 0 ? path : QString();
}

// GStreamer's HTTP source with its ASF demuxer and decoders, noting the
// latest picture and sound time it decoded.
class GstPlayer {
 public:
  // One source feeds a demuxer whose picture and sound branches each end in a fakesink. With -v
  // and silent=false those sinks report their buffers on standard output, which Read() parses;
  // sync=false lets them take buffers as they arrive instead of waiting for the clock. The sink
  // names v and a become the keys of latest_.
  explicit GstPlayer(const QString& url) {
    process_.start(QStringLiteral("gst-launch-1.0"),
                   {"-v", "souphttpsrc", "location=" + url, "!", "asfdemux", "name=d", "d.", "!", "queue", "!",
                    "avdec_wmv2", "!", "fakesink", "name=v", "silent=false", "sync=false", "d.", "!", "queue", "!",
                    "avdec_wmav2", "!", "fakesink", "name=a", "silent=false", "sync=false"});
    process_.waitForStarted(5000);
  }
  ~GstPlayer() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  // Seconds of stream time decoded for "v" or "a"; negative before any.
  double Latest(const char* sink) {
    // Output is parsed on request, not by a signal, so the value is as fresh as this call, and
    // polling it in a wait loop is what moves it on.
    Read();
    return latest_.value(QLatin1String(sink), -1.0);
  }
  QString Errors() {
    Read();
    return errors_;
  }
  bool Playing() const { return process_.state() != QProcess::NotRunning; }

 private:
  // Takes whatever both streams hold, then consumes whole lines; a line cut off at the end stays
  // in pending_ until a later call brings its newline. Anything on standard error counts as an
  // error, along with lines of standard output that start with ERROR or WARNING.
  void Read() {
    pending_ += process_.readAllStandardOutput();
    errors_ += QString::fromUtf8(process_.readAllStandardError());
    // Captures the sink's one-letter name, then hours, minutes and seconds: (v:sink) with pts:
    // 0:01:02.500000000 gives v and 0 * 3600 + 1 * 60 + 2.5 = 62.5.
    static const QRegularExpression chain(QStringLiteral(R"(\((\w):sink\).*pts: (\d+):(\d+):(\d+\.\d+))"));
    static const QRegularExpression error(QStringLiteral("^(ERROR|WARNING)"));
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pending_.left(end));
      pending_.remove(0, end + 1);
      if (error.match(line).hasMatch()) errors_ += line + u'\n';
      const QRegularExpressionMatch m = chain.match(line);
      if (!m.hasMatch()) continue;
      const double t = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60 + m.captured(4).toDouble();
      // The maximum keeps the time from stepping back when a buffer carries an earlier stamp, so a
      // comparison such as Latest("v") > t stays true once reached.
      latest_[m.captured(1)] = std::max(latest_.value(m.captured(1), -1.0), t);
    }
  }

  QProcess process_;
  QByteArray pending_;
  QString errors_;
  QHash<QString, double> latest_;
};

class MainWindowFileChange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("VANTORA_CONFIG_DIR", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
    SetProgramFolder(dir_.path());
  }
  void TearDown() override {
    SetLogEnabled(false);
    SetProgramFolder(QString());
  }
  QString LogText() const {
    QFile log(LogFilePath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }

  QTemporaryDir dir_;
};

TEST_F(MainWindowFileChange, NewFilesGoOnAirUnderTheSameWriterWithThePlayersKept) {
  const QDir dir(dir_.path());
  const QString tone = "sine=frequency=440:sample_rate=48000:duration=20";
  const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
  const QString first = MakeClip(dir, "first.mkv", {"testsrc=size=320x240:rate=25:duration=20", tone}, h264 + QStringList{"-ac", "2"});
  // Another picture size and rate, mono sound at another rate.
  const QString wide = MakeClip(dir, "wide.mp4", {"testsrc2=size=640x360:rate=30:duration=20",
                                                  "sine=frequency=660:sample_rate=44100:duration=20"},
                                h264 + QStringList{"-ac", "1"});
  const QString sound = MakeClip(dir, "sound.wav", {tone}, {"-ac", "2"});
  const QString silent = MakeClip(dir, "silent.mp4", {"testsrc=size=320x240:rate=25:duration=20"},
                                  {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  for (const QString& clip : {first, wide, sound, silent}) ASSERT_FALSE(clip.isEmpty());
  const QString junk = dir.filePath("notes.mp4");
  {
    // The inner scope closes the file, so its text is on disk before the program reads it. The
    // .mp4 ending means that the name alone gives no ground for refusing it.
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("these are no pictures\n");
  }
  const QString saved = dir.filePath("saved");
  const int port = test::FreePort();

  test::ScriptedPrompts prompts;
  auto store = std::make_unique<RegistryConfigStore>();
  // The settings go in while the test still owns the store, because LoadAllMediaSources() below
  // works from them.
  store->WriteInteger(keys::SourceKey(1) + keys::MediaSourceType, 1);
  store->WriteString(keys::SourceKey(1) + keys::MediaSourceFile, first);
  store->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);
  store->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  store->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), saved);
  store->WriteInteger(keys::MediaSourceCount, 1);
  // The reference is to the store itself, so it stays good when the pointer moves into the window,
  // for as long as the window keeps the store.
  ConfigStore& settings = *store;
  TVantora_Main window(std::move(store), MakeProgramServices(prompts), false);
  window.show();
  window.LoadAllMediaSources();
  auto* frame = static_cast<TVantora_video*>(window.MediaSource(1));
  ASSERT_TRUE(frame);
  SourceCore& core = *frame->Core();
  frame->StartButton()->click();
  ASSERT_EQ(core.State(), bsOn) << LogText().toStdString();
  const TASFWriter* writer = core.FileSource()->Record().AsfWriter.get();

  const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
  DecodedTimeline pictures(url, DecodedTimeline::Kind::Video);
  DecodedTimeline sounds(url, DecodedTimeline::Kind::Audio);
  GstPlayer gst(url);
  // Pictures and sound in ffmpeg and pictures in GStreamer must be past two seconds before the
  // first change, so that a later gap is a break in a running player and not a slow start.
  ASSERT_TRUE(test::WaitFor([&] { return pictures.Latest() > 2 && sounds.Latest() > 2 && gst.Latest("v") > 2; },
                            seconds(30)))
      << pictures.Errors().toStdString() << gst.Errors().toStdString();

  QAction* change = nullptr;
  for (QAction* action : frame->findChildren<QAction*>())
    if (action->text() == QLatin1String("Change media file...")) change = action;
  ASSERT_TRUE(change);

  struct Step {
    const QString& file;
    bool onAir;
    bool preview;   // the new file's pictures in the frame
    bool moving;    // the players see the file's pictures, not the slate
  };
  // The refused file follows the one without pictures, so its step expects no preview and the
  // slate, as before it. The silent clip then has to bring the pictures back, and the last step
  // returns to the file that the broadcast began with.
  const Step steps[] = {
      {wide, true, true, true},
      {sound, true, false, false},
      {junk, false, false, false},  // refused: the sound file goes on
      {silent, true, true, true},
      {first, true, true, true},
  };
  double changedAt = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.file.toStdString());
    const qsizetype errorsBefore = prompts.errors.size();
    const QString before = core.FileSource()->Record().MediaFileName;
    // Queued before the trigger, since the file dialog takes its answer while the action runs.
    prompts.fileAnswers.push_back(step.file);
    // Each player has its own position in the stream, so each is measured from its own start.
    // GStreamer counts by its slower branch: with pictures at 31.2 and sound at 30.8, gstAt is
    // 30.8 and both must pass 36.8.
    changedAt = pictures.Latest();
    const double soundAt = sounds.Latest(), gstAt = std::min(gst.Latest("v"), gst.Latest("a"));
    change->trigger();

    // Checked without a wait: the change has to be complete when trigger() returns.
    EXPECT_EQ(core.State(), bsOn);
    EXPECT_EQ(core.FileSource()->Record().AsfWriter.get(), writer) << "the same writer serves on";
    if (step.onAir) {
      EXPECT_EQ(prompts.errors.size(), errorsBefore);
      EXPECT_EQ(core.FileSource()->Record().MediaFileName, step.file);
      EXPECT_EQ(settings.ReadString(keys::SourceKey(1) + keys::MediaSourceFile, {}), step.file);
    } else {
      ASSERT_EQ(prompts.errors.size(), errorsBefore + 1);
      EXPECT_TRUE(prompts.errors.last().contains(QStringLiteral("cannot be used as a media source")))
          << prompts.errors.last().toStdString();
      EXPECT_EQ(core.FileSource()->Record().MediaFileName, before);
    }
    // Six seconds of stream on, for every player.
    ASSERT_TRUE(test::WaitFor(
        [&] {
          return pictures.Latest() > changedAt + 6 && sounds.Latest() > soundAt + 6 &&
                 std::min(gst.Latest("v"), gst.Latest("a")) > gstAt + 6;
        },
        seconds(40)))
        << LogText().toStdString();
    // At 25 pictures per second the spacing is 0.04 s, so the limit of 0.5 s tolerates about a
    // dozen missing pictures.
    EXPECT_LT(pictures.LongestGap(changedAt, changedAt + 6), 0.5);
    EXPECT_LT(sounds.LongestGap(soundAt, soundAt + 6), 0.5);
    // The first second is left out so that pictures of the previous file still on their way don't
    // count. Over the other five seconds a 25 per second clip has 125 pictures, so more than 50
    // shows motion, while a still slate may yield up to 3.
    const int distinct = pictures.Distinct(changedAt + 1, changedAt + 6);
    std::printf("%s: longest gap %.3f s pictures, %.3f s sound; %d distinct pictures\n",
                qPrintable(QFileInfo(step.file).fileName()), pictures.LongestGap(changedAt, changedAt + 6),
                sounds.LongestGap(soundAt, soundAt + 6), distinct);
    if (step.moving) EXPECT_GT(distinct, 50);
    else EXPECT_LE(distinct, 3) << "the slate stands in for the pictures";
    EXPECT_EQ(frame->Video().Attached(), step.preview);
    if (step.preview) {
      // Being attached is not enough: the count must also rise by more than ten, which shows that
      // pictures still reach the preview.
      const int shown = frame->Video().PicturesShown();
      EXPECT_TRUE(test::WaitFor([&] { return frame->Video().PicturesShown() > shown + 10; }));
    }
    EXPECT_TRUE(frame->Caption().endsWith(QLatin1String(" - Broadcast ON"))) << frame->Caption().toStdString();
    EXPECT_TRUE(core.Broadcasting());
    for (const DecodedTimeline* player : {&pictures, &sounds}) EXPECT_TRUE(player->Playing());
    EXPECT_TRUE(gst.Playing());
  }
  EXPECT_TRUE(pictures.Errors().isEmpty()) << pictures.Errors().toStdString();
  EXPECT_TRUE(sounds.Errors().isEmpty()) << sounds.Errors().toStdString();
  EXPECT_TRUE(gst.Errors().isEmpty()) << gst.Errors().toStdString();
  const QString log = LogText();
  EXPECT_FALSE(log.contains(QLatin1String("rebuilding its graph"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QLatin1String("broadcast stalled"))) << log.toStdString();

  // One saved copy, from the first file to the last.
  const double total = pictures.Latest();
  window.Stopallmediasources1Click();
  const QStringList copies = QDir(saved).entryList({"*.wmv"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
  const QString copy = QDir(saved).filePath(copies.first());
  QProcess decode;
  decode.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", copy, "-f", "null", "-"});
  ASSERT_TRUE(decode.waitForFinished(120000));
  EXPECT_EQ(decode.exitCode(), 0);
  EXPECT_TRUE(decode.readAllStandardError().isEmpty());
  QProcess probe;
  // These options reduce the answer to a bare number of seconds. The copy may fall short of the
  // players' last time by less than two seconds: at 60 s it must last more than 58.
  probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", copy});
  ASSERT_TRUE(probe.waitForFinished(30000));
  EXPECT_GT(probe.readAllStandardOutput().trimmed().toDouble(), total - 2);
  window.EndSession(false);
}

}  // namespace
}  // namespace vantora
