#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QVector>

namespace vantora::test {

// A real player (ffmpeg) decoding one stream of an address and noting each
// decoded frame's time and checksum, so a test can tell where in the
// stream pictures or sound kept coming and whether the pictures moved.
// Read while the event loop runs (WaitFor); the player ends with the object.
class DecodedTimeline {
 public:
  enum class Kind { Video, Audio };
  DecodedTimeline(const QString& url, Kind kind);
  ~DecodedTimeline();
  DecodedTimeline(const DecodedTimeline&) = delete;
  DecodedTimeline& operator=(const DecodedTimeline&) = delete;

  // Frames whose time lies in [from, to) seconds of the stream's time.
  int Count(double from, double to);
  // Different frames (by checksum) among them.
  int Distinct(double from, double to);
  // The longest step between two frames in [from, to] seconds.
  double LongestGap(double from, double to);
  // Time of the latest frame; negative before the first.
  double Latest();
  bool Playing() const { return process_.state() != QProcess::NotRunning; }
  QString Errors();

 private:
  struct Frame {
    double seconds;
    QByteArray checksum;
  };
  void Read();

  QProcess process_;
  QByteArray pending_;
  QString errors_;
  double timeBase_ = 0.0;
  QVector<Frame> frames_;
};

}  // namespace vantora::test
