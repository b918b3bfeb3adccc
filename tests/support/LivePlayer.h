#pragma once

#include <QProcess>
#include <QString>

namespace vantora::test {

// A real player watching a stream address in the background, as a viewer
// would through an event (a rebuild, a lost device, a stall): ffmpeg decodes
// every picture it gets and keeps its connection until it is stopped. Its
// progress is read while the event loop runs (WaitFor).
class LivePlayer {
 public:
  explicit LivePlayer(const QString& url);
  ~LivePlayer();
  LivePlayer(const LivePlayer&) = delete;
  LivePlayer& operator=(const LivePlayer&) = delete;

  // Pictures decoded so far.
  int Frames();
  // Still connected: the player has not ended.
  bool Playing() const { return process_.state() != QProcess::NotRunning; }
  // What the player reported as errors (decoding, demuxing, the connection).
  QString Errors();

 private:
  void Read();

  QProcess process_;
  QByteArray pending_;
  QString errors_;
  int frames_ = 0;
};

}  // namespace vantora::test
