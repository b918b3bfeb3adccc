/*
 * Builds an ffmpeg command from generated pictures and tone, chooses codecs by extension, and
 * returns the clip's path or an empty string. The length is part of the file name, so clips of
 * different lengths can share a folder.
 */
#include "support/EncodedClips.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace vantora::test {

QString MakeEncodedClip(const QString& folder, const QString& extension, int seconds) {
  const QString path = QStringLiteral("%1/encoded-%2s%3").arg(folder).arg(seconds).arg(extension);
  // Whatever bears this name is taken as a finished clip, which is why a failed run below must
  // remove its file.
  if (QFile::exists(path)) return path;
  const QString length = QString::number(seconds);
  QStringList args{"-nostdin", "-v", "error", "-y"};
  // An MP3 gets no picture input, so the tone is its only stream.
  if (extension != QLatin1String(".mp3"))
    args << "-f" << "lavfi" << "-i" << QStringLiteral("testsrc=size=320x240:rate=25:duration=") + length;
  args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length << "-ac"
       << "2";
  if (extension == QLatin1String(".mp4") || extension == QLatin1String(".mkv"))
    args << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p" << "-c:a" << "aac";
  else if (extension == QLatin1String(".wmv"))
    args << "-c:v" << "wmv2" << "-b:v" << "400k" << "-c:a" << "wmav2";
  else if (extension == QLatin1String(".mp3"))
    args << "-c:a" << "libmp3lame";
  else
    return {};
  args << path;
  QProcess tool;
  tool.start(QStringLiteral("ffmpeg"), args);
  if (tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) return path;
  // After a timeout ffmpeg may still be writing, so it is stopped and awaited before the partial
  // file is removed.
  tool.kill();
  tool.waitForFinished();
  QFile::remove(path);
  return {};
}

}  // namespace vantora::test
