/*
 * Reads requests from accepted sockets piece by piece and answers a socket at most once. Accept
 * files a new socket in reading_, ReadFrom gathers its bytes until head and body are whole, and
 * Answer moves it from reading_ to the answering_ count before sending. The two together are the
 * number of open connections, so a change to either must keep the hand-over and the disconnect
 * handler in step.
 */
#include "platform/control/HttpListener.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace vantora::control {
namespace {

bool IsTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The head as far as it goes: method, target, version and headers; false
// when it is malformed.
bool ParseHead(const QByteArray& head, HttpCall& call) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty()) return false;
  const QList<QByteArray> parts = lines.first().trimmed().split(' ');
  if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) return false;
  call.method = parts[0];
  if (call.method.isEmpty() || !std::all_of(call.method.begin(), call.method.end(), IsTokenChar)) return false;
  const QByteArray& target = parts[1];
  if (!target.startsWith('/')) return false;
  for (char c : target)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) return false;
  const qsizetype q = target.indexOf('?');
  call.path = q < 0 ? target : target.left(q);
  call.query = q < 0 ? QByteArray() : target.mid(q + 1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    // Zero means an empty name, as in ": x", and is refused like a line with no colon.
    if (colon <= 0) return false;
    const QByteArray name = line.left(colon).trimmed().toLower();
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return false;
    call.headers.append({name, line.mid(colon + 1).trimmed()});
  }
  return true;
}

// The body length the head announces; -1 when it is no number.
qint64 ContentLength(const HttpCall& call) {
  const QByteArray value = call.Header("content-length");
  if (value.isEmpty()) return 0;
  bool ok = false;
  const qint64 length = value.toLongLong(&ok);
  // "12" gives 12; "-5", "abc" and a number too large for 64 bits give -1.
  return ok && length >= 0 ? length : -1;
}

HttpAnswer Refusal(int status, const char* why) {
  return {status, "application/json", QByteArray("{\"error\":\"") + why + "\"}\n", 0};
}

}  // namespace

HttpListener::HttpListener(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &HttpListener::Accept);
}

HttpListener::~HttpListener() = default;

std::optional<QString> HttpListener::Listen(const QString& host, int port) {
  QHostAddress address;
  if (!address.setAddress(host)) return QStringLiteral("%1 is no IP address").arg(host);
  // Checked before the cast to 16 bits, which would turn 65537 into port 1.
  if (port <= 0 || port > 65535) return QStringLiteral("%1 is no port").arg(port);
  if (!server_->listen(address, static_cast<quint16>(port))) return server_->errorString();
  return std::nullopt;
}

int HttpListener::Port() const { return server_->isListening() ? server_->serverPort() : 0; }

void HttpListener::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (static_cast<int>(reading_.size()) + answering_ >= kMaxConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setParent(this);
    reading_.emplace(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      // A socket still in reading_ was not answered and leaves with its entry; one already gone
      // from there was counted in answering_.
      if (reading_.erase(socket) == 0) --answering_;
      socket->deleteLater();
    });
    // A client that never finishes its request loses its place.
    QTimer::singleShot(kRequestDeadlineMs, socket, [socket] { socket->abort(); });
    // Bytes may have come in before readyRead was connected, and no further signal is certain to
    // follow for them.
    if (socket->bytesAvailable() > 0) ReadFrom(socket);
  }
}

void HttpListener::ReadFrom(QTcpSocket* socket) {
  const auto pending = reading_.find(socket);
  if (pending == reading_.end()) return;  // answered: what follows is not read
  QByteArray& bytes = pending->second;
  bytes += socket->readAll();
  const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
  // Without the blank line the whole buffer counts as head: 8192 bytes may still wait for more,
  // 8193 are refused.
  if (headEnd < 0 ? bytes.size() > kMaxHead : headEnd > kMaxHead)
    return Answer(socket, Refusal(400, "request head too large"));
  if (headEnd < 0) return;
  HttpCall call;
  if (!ParseHead(bytes.left(headEnd), call)) return Answer(socket, Refusal(400, "malformed request"));
  if (!call.Header("transfer-encoding").isEmpty()) return Answer(socket, Refusal(400, "chunked bodies are not taken"));
  const qint64 length = ContentLength(call);
  if (length < 0) return Answer(socket, Refusal(400, "malformed Content-Length"));
  if (length > kMaxBody) return Answer(socket, Refusal(400, "body too large"));
  const qsizetype bodyStart = headEnd + 4;
  // With headEnd at 100 the body starts at 104, so a length of 20 is complete at 124 bytes. Until
  // then the buffer stays and the head is parsed again on the next read.
  if (bytes.size() - bodyStart < length) return;
  call.body = bytes.mid(bodyStart, length);
  call.peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
  Answer(socket, handler_(call));
}

void HttpListener::Answer(QTcpSocket* socket, const HttpAnswer& answer) {
  // Comes before sending, because the disconnect handler tells answered sockets by their absence
  // here. The erase also frees the buffer ReadFrom refers to, so ReadFrom must return right after.
  reading_.erase(socket);
  ++answering_;
  QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + StatusText(answer.status) + "\r\n";
  out += "Content-Type: " + answer.contentType + "\r\n";
  out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\nConnection: close\r\n";
  if (answer.status == 401) out += "WWW-Authenticate: Bearer realm=\"vantora\"\r\n";
  out += "\r\n" + answer.body;
  QPointer<QTcpSocket> guarded(socket);
  auto send = [guarded, out] {
    if (!guarded) return;
    guarded->write(out);
    guarded->disconnectFromHost();
  };
  // The deadline set in Accept keeps running during the delay, so the delay has to fit in what is
  // left of it.
  if (answer.delayMs > 0)
    QTimer::singleShot(answer.delayMs, socket, send);
  else
    send();
}

}  // namespace vantora::control
