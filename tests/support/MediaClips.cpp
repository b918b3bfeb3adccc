/*
 * Builds test clips by running gst-launch-1.0 on generated picture and tone sources. Each maker
 * puts its parameters into the file name and hands a pipeline text to RunToFile, which either
 * finds the file already there or makes it. Different parameters therefore never share a file
 * within a folder.
 */
#include "support/MediaClips.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace vantora::test {
namespace {

constexpr int kSamplesPerBuffer = 1024;

QString AudioSource(int seconds, int sampleRate) {
  // Rounded up so the tone is never shorter than asked: 2 s at 48000 Hz are 96000 samples, or
  // 93.75 buffers, which become 94.
  const int buffers = (seconds * sampleRate + kSamplesPerBuffer - 1) / kSamplesPerBuffer;
  return QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=%2 ! audio/x-raw,format=S16LE,rate=%3,channels=2")
      .arg(buffers)
      .arg(kSamplesPerBuffer)
      .arg(sampleRate);
}

// Runs the pipeline, whose file sink names its location FILE, into `path`; a
// file left by a failed run is removed.
QString RunToFile(const QString& pipeline, const QString& path) {
  if (QFile::exists(path)) return path;
  QStringList args{QStringLiteral("-q")};
  // Each space separates two arguments, so a pipeline text must not hold spaces inside a value.
  // The path is put in after the split and may contain them.
  for (const QString& token : pipeline.split(QLatin1Char(' ')))
    args << (token == QLatin1String("location=FILE") ? QStringLiteral("location=") + path : token);
  QProcess tool;
  tool.start(QStringLiteral("gst-launch-1.0"), args);
  const bool made = tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  if (!made) {
    tool.kill();
    tool.waitForFinished();
    // A partial file has to go, or the check at the top would return it as a finished clip next
    // time.
    QFile::remove(path);
    return {};
  }
  return path;
}

}  // namespace

QString MakeVideoFile(const QString& folder, int seconds, QSize size) {
  const QString path =
      QStringLiteral("%1/clip-%2s-%3x%4.avi").arg(folder).arg(seconds).arg(size.width()).arg(size.height());
  // The space after FILE ends the picture branch. The tone follows as a second branch, and "m."
  // links it to the muxer named m.
  return RunToFile(QStringLiteral("videotestsrc num-buffers=%1 pattern=ball ! "
                                  "video/x-raw,width=%2,height=%3,framerate=25/1 ! jpegenc ! avimux name=m ! "
                                  "filesink location=FILE ")
                           .arg(seconds * 25)
                           .arg(size.width())
                           .arg(size.height()) +
                       AudioSource(seconds, 48000) + QStringLiteral(" ! m."),
                   path);
}

QString MakeMp4File(const QString& folder, int seconds, bool withSound) {
  const QString path = QStringLiteral("%1/h264-%2s%3.mp4").arg(folder).arg(seconds).arg(withSound ? "-aac" : "");
  // 25 pictures a second, with a key frame at least every 25 pictures, so at least once a second.
  const QString video = QStringLiteral("videotestsrc num-buffers=%1 pattern=ball ! "
                                       "video/x-raw,format=I420,width=320,height=240,framerate=25/1 ! "
                                       "x264enc speed-preset=ultrafast key-int-max=25 ! h264parse ! mp4mux name=m ! "
                                       "filesink location=FILE")
                            .arg(seconds * 25);
  if (!withSound) return RunToFile(video, path);
  return RunToFile(video + u' ' + AudioSource(seconds, 48000) + QStringLiteral(" ! audioconvert ! avenc_aac ! aacparse ! m."), path);
}

QString MakeAudioFile(const QString& folder, int seconds, int sampleRate) {
  const QString path = QStringLiteral("%1/tone-%2s-%3.wav").arg(folder).arg(seconds).arg(sampleRate);
  return RunToFile(AudioSource(seconds, sampleRate) + QStringLiteral(" ! wavenc ! filesink location=FILE"), path);
}

}  // namespace vantora::test
