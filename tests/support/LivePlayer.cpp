/*
 * Plays a stream in a background ffmpeg that discards the pictures and reports progress on
 * standard output. Frames and Errors first drain both pipes through Read, so their values are as
 * fresh as the call.
 */
#include "support/LivePlayer.h"

#include <QStringList>

namespace vantora::test {

LivePlayer::LivePlayer(const QString& url) {
  process_.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-hide_banner", "-v", "error", "-rw_timeout", "30000000", "-i", url, "-map", "0:v?",
                  "-f", "null", "-", "-progress", "pipe:1", "-stats_period", "0.2"});
  process_.waitForStarted(5000);
}

LivePlayer::~LivePlayer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5000);
}

int LivePlayer::Frames() {
  Read();
  return frames_;
}

QString LivePlayer::Errors() {
  Read();
  return errors_;
}

void LivePlayer::Read() {
  pending_ += process_.readAllStandardOutput();
  errors_ += QString::fromUtf8(process_.readAllStandardError());
  qsizetype end = 0;
  // Only whole lines are parsed; a partial one such as "fra" stays in pending_ until its rest
  // arrives. The last "frame=" line wins.
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end).trimmed();
    pending_.remove(0, end + 1);
    if (line.startsWith("frame=")) frames_ = line.mid(6).toInt();
  }
}

}  // namespace vantora::test
