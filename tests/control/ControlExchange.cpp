/*
 * Call composes a request with its headers and hands it to Exchange, which sends the bytes,
 * collects what comes back until the other side closes, and splits status and body.
 */
#include "control/ControlExchange.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpSocket>

#include "support/WaitFor.h"

namespace vantora::test {

QJsonObject ControlReply::Json() const { return QJsonDocument::fromJson(body).object(); }

ControlReply Exchange(int port, const QByteArray& request) {
  QElapsedTimer timer;
  timer.start();
  QTcpSocket socket;
  QByteArray got;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  // The socket holds these bytes until the connection stands, so there is no wait for it here.
  socket.write(request);
  WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, std::chrono::seconds(15));
  // Takes what was still buffered when the connection closed.
  got += socket.readAll();
  ControlReply reply;
  reply.ms = timer.elapsed();
  const qsizetype headEnd = got.indexOf("\r\n\r\n");
  const QList<QByteArray> line = got.left(got.indexOf("\r\n")).split(' ');
  // Without a full head the status stays 0, but the time is already set. "HTTP/1.1 401 ..." splits
  // at the spaces and gives 401.
  if (headEnd < 0 || line.size() < 2 || !line[0].startsWith("HTTP/1.1")) return reply;
  reply.status = line[1].toInt();
  reply.body = got.mid(headEnd + 4);
  return reply;
}

ControlReply Call(int port, const QByteArray& method, const QByteArray& path, const QByteArray& token,
                  const QByteArray& body) {
  QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!token.isEmpty()) request += "Authorization: Bearer " + token + "\r\n";
  request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  return Exchange(port, request);
}

}  // namespace vantora::test
