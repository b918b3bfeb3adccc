#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>

#include "platform/control/HttpExchange.h"

class QTcpServer;
class QTcpSocket;

namespace vantora::control {

// The control port: accepts HTTP/1.1 requests on one address, reads each
// whole (within the head and body limits and a deadline), hands it to the
// handler on the GUI thread and closes the connection after the answer. A
// request that does not parse or exceeds a limit is answered 400 without
// reaching the handler.
class HttpListener : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<HttpAnswer(const HttpCall&)>;

  static constexpr int kMaxHead = 8192;
  static constexpr int kMaxBody = 64 * 1024;
  static constexpr int kMaxConnections = 32;
  static constexpr int kRequestDeadlineMs = 10000;

  explicit HttpListener(Handler handler, QObject* parent = nullptr);
  ~HttpListener() override;

  // Listens on `host` ("127.0.0.1", "::1", "0.0.0.0", a name is not
  // resolved) and `port`; why it cannot, if it cannot.
  std::optional<QString> Listen(const QString& host, int port);
  int Port() const;

 private:
  void Accept();
  void ReadFrom(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const HttpAnswer& answer);

  Handler handler_;
  QTcpServer* server_;
  // What each connection has read until its request is whole.
  std::unordered_map<QTcpSocket*, QByteArray> reading_;
  // Connections answered (or waiting out a refusal's delay) and not closed.
  int answering_ = 0;
};

}  // namespace vantora::control
