/*
 * Fetches answers from a server on this machine, takes playlists apart and runs outside programs
 * against it. All waiting goes through WaitFor instead of the blocking Qt calls, so a server
 * living in the test's own process can go on answering.
 */
#include "support/HlsFetch.h"

#include <QProcess>
#include <QTcpSocket>

#include "support/WaitFor.h"

namespace vantora::test {

QByteArray HttpAnswer::Header(const QByteArray& name) const {
  // The first matching line wins, whatever the case of its name. The status line has no colon and
  // is passed over, and a value keeps any further colons.
  for (const QByteArray& line : head.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
  }
  return {};
}

HttpAnswer HttpGet(int port, const QByteArray& path, const QByteArray& userAgent, std::chrono::milliseconds timeout) {
  QTcpSocket s;
  s.connectToHost("127.0.0.1", static_cast<quint16>(port));
  HttpAnswer answer;
  if (!WaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, std::chrono::seconds(5))) return answer;
  s.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + userAgent + "\r\n\r\n");
  QByteArray data;
  // The answer is complete when the server closes the connection. If it stays open, the wait lasts
  // for the whole timeout, and what has arrived by then is still parsed.
  WaitFor([&] {
    data += s.readAll();
    return s.state() == QAbstractSocket::UnconnectedState;
  }, timeout);
  data += s.readAll();
  const int end = data.indexOf("\r\n\r\n");
  // Without the blank line after the head the answer stays as it was created, just as after a
  // failed connection.
  if (end < 0) return answer;
  answer.head = data.left(end);
  answer.body = data.mid(end + 4);
  // "HTTP/1.1 404 Not Found" splits at its spaces, and the second part gives 404.
  const QList<QByteArray> status = answer.head.left(answer.head.indexOf('\r')).split(' ');
  answer.status = status.size() > 1 ? status[1].toInt() : 0;
  return answer;
}

Playlist ParsePlaylist(const QByteArray& text) {
  Playlist p;
  const QList<QByteArray> lines = text.split('\n');
  // Only the first line decides validity; the rest is parsed either way.
  p.valid = !lines.isEmpty() && lines.front().trimmed() == "#EXTM3U";
  auto value = [](const QByteArray& line) { return line.mid(line.indexOf(':') + 1).trimmed(); };
  for (const QByteArray& raw : lines) {
    const QByteArray line = raw.trimmed();
    // The discontinuity tag is compared as a whole line, so its -SEQUENCE relative is not counted
    // as one. "#EXTINF:4.0,title" gives a duration of 4.0, and lines without "#" are the segment
    // names.
    if (line.startsWith("#EXT-X-TARGETDURATION:")) p.targetDuration = value(line).toInt();
    else if (line.startsWith("#EXT-X-MEDIA-SEQUENCE:")) p.sequence = value(line).toLongLong();
    else if (line.startsWith("#EXT-X-DISCONTINUITY-SEQUENCE:")) p.discontinuitySequence = value(line).toLongLong();
    else if (line == "#EXT-X-DISCONTINUITY") ++p.discontinuities;
    else if (line.startsWith("#EXTINF:")) p.durations << value(line).split(',').front().toDouble();
    else if (!line.isEmpty() && !line.startsWith('#')) p.names << QString::fromUtf8(line);
  }
  return p;
}

ToolRun RunServing(const QString& program, const QStringList& args, std::chrono::milliseconds timeout) {
  QProcess p;
  p.start(program, args);
  ToolRun run;
  run.finished = WaitFor([&] { return p.state() == QProcess::NotRunning; }, timeout);
  // A program that outlives the timeout is killed, but its output so far is still returned; look
  // at finished before trusting the exit code.
  if (!run.finished) {
    p.kill();
    p.waitForFinished();
  }
  run.exitCode = p.exitCode();
  run.out = QString::fromUtf8(p.readAllStandardOutput());
  run.err = QString::fromUtf8(p.readAllStandardError());
  return run;
}

}  // namespace vantora::test
