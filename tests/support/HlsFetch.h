#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace vantora::test {

// An HLS player's view of a server: plain GETs with a User-Agent, read while
// the event loop runs (the stream is taken on it), and the playlist read.
struct HttpAnswer {
  int status = 0;  // 0: no answer
  QByteArray head;
  QByteArray body;
  QByteArray Header(const QByteArray& name) const;
};

HttpAnswer HttpGet(int port, const QByteArray& path, const QByteArray& userAgent = "test-player",
                   std::chrono::milliseconds timeout = std::chrono::seconds(15));

struct Playlist {
  bool valid = false;
  int targetDuration = 0;
  qint64 sequence = -1;
  qint64 discontinuitySequence = -1;
  QList<double> durations;
  QStringList names;
  int discontinuities = 0;
};
Playlist ParsePlaylist(const QByteArray& text);

// Runs a tool while the event loop goes on; its standard output and error.
struct ToolRun {
  bool finished = false;
  int exitCode = -1;
  QString out;
  QString err;
};
ToolRun RunServing(const QString& program, const QStringList& args,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace vantora::test
