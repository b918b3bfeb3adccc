/*
 * Runs ffmpeg on an address and turns its line-by-line report into a list of frame times and
 * checksums. Each query first calls Read, which takes in whatever output has arrived, so answers
 * grow while the player runs.
 */
#include "support/DecodedTimeline.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace vantora::test {

// The framecrc output prints one line for each decoded frame of the single mapped stream, and at
// level "error" the other channel stays empty unless something goes wrong.
DecodedTimeline::DecodedTimeline(const QString& url, Kind kind) {
  process_.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-hide_banner", "-v", "error", "-rw_timeout", "20000000", "-i", url, "-map",
                  kind == Kind::Video ? "0:v:0" : "0:a:0", "-f", "framecrc", "-"});
  process_.waitForStarted(5000);
}

DecodedTimeline::~DecodedTimeline() {
  if (process_.state() == QProcess::NotRunning) return;
  // A running player is killed and awaited, so that the QProcess is not destroyed while its child
  // still runs.
  process_.kill();
  process_.waitForFinished(5000);
}

int DecodedTimeline::Count(double from, double to) {
  Read();
  int n = 0;
  for (const Frame& f : frames_) n += f.seconds >= from && f.seconds < to;
  return n;
}

int DecodedTimeline::Distinct(double from, double to) {
  Read();
  QSet<QByteArray> seen;
  for (const Frame& f : frames_)
    if (f.seconds >= from && f.seconds < to) seen.insert(f.checksum);
  return static_cast<int>(seen.size());
}

double DecodedTimeline::LongestGap(double from, double to) {
  Read();
  // Only steps between two frames inside the range count: times 1.00, 1.04 and 1.20 give 0.16.
  // With fewer than two frames the result is 0, so a silent stretch has to be caught with Count.
  double longest = 0.0;
  double previous = -1.0;
  for (const Frame& f : frames_) {
    if (f.seconds < from || f.seconds > to) continue;
    if (previous >= 0.0) longest = std::max(longest, f.seconds - previous);
    previous = f.seconds;
  }
  return longest;
}

double DecodedTimeline::Latest() {
  Read();
  return frames_.isEmpty() ? -1.0 : frames_.last().seconds;
}

QString DecodedTimeline::Errors() {
  Read();
  return errors_;
}

// Lines: "#tb 0: 1/25" once, then "0, dts, pts, duration, size, checksum"
// per frame.
void DecodedTimeline::Read() {
  // Output may break off in the middle of a line; the rest stays in pending_ until a later call
  // completes it.
  pending_ += process_.readAllStandardOutput();
  errors_ += QString::fromUtf8(process_.readAllStandardError());
  qsizetype end = 0;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end).trimmed();
    pending_.remove(0, end + 1);
    if (line.startsWith("#tb 0:")) {
      const QList<QByteArray> ratio = line.mid(6).trimmed().split('/');
      if (ratio.size() == 2 && ratio[1].toDouble() > 0) timeBase_ = ratio[0].toDouble() / ratio[1].toDouble();
      continue;
    }
    const QList<QByteArray> fields = line.split(',');
    if (line.startsWith('#') || fields.size() < 6) continue;
    // The time is the pts in units of the time base: with 1/25, a pts of 50 is 2.0 seconds.
    frames_.append({fields[2].trimmed().toLongLong() * timeBase_, fields[5].trimmed()});
  }
}

}  // namespace vantora::test
