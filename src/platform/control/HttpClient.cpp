/*
 * Sends a single HTTP request over a blocking socket and reads until the peer closes or the time
 * is up, then splits the collected bytes into status and body.
 */
#include "platform/control/HttpClient.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace vantora::control {

std::optional<HttpResult> CallControlPort(const QString& host, int port, const QByteArray& method,
                                          const QByteArray& path, const QByteArray& token, const QByteArray& body,
                                          QString& error, int timeoutMs) {
  // One deadline spans connecting and reading, so time spent on the connection shortens the wait
  // for the answer.
  const QDeadlineTimer deadline(timeoutMs);
  QTcpSocket socket;
  socket.connectToHost(host, static_cast<quint16>(port));
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
    error = QStringLiteral("cannot reach %1:%2 (%3)").arg(host).arg(port).arg(socket.errorString());
    return std::nullopt;
  }
  QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: " + host.toUtf8() + "\r\nAuthorization: Bearer " +
                       token + "\r\nConnection: close\r\n";
  if (!body.isEmpty()) request += "Content-Type: application/json\r\n";
  request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  socket.write(request);
  QByteArray answer;
  while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    if (socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) answer += socket.readAll();
  }
  // Bytes that arrived together with the close are still buffered when the loop ends.
  answer += socket.readAll();
  const qsizetype headEnd = answer.indexOf("\r\n\r\n");
  const QList<QByteArray> status = answer.left(answer.indexOf("\r\n")).split(' ');
  bool ok = false;
  // For "HTTP/1.1 200 OK" the second word gives 200; a missing or non-numeric word leaves ok
  // false.
  const int code = status.size() >= 2 ? status[1].toInt(&ok) : 0;
  if (headEnd < 0 || !ok) {
    error = deadline.hasExpired() ? QStringLiteral("no answer from %1:%2 in time").arg(host).arg(port)
                                  : QStringLiteral("%1:%2 answered no HTTP").arg(host).arg(port);
    return std::nullopt;
  }
  // Skips the four bytes of the blank line that ends the head.
  return HttpResult{code, answer.mid(headEnd + 4)};
}

}  // namespace vantora::control
