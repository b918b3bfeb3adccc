#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantora::control {

// What a control port answered.
struct HttpResult {
  int status = 0;
  QByteArray body;
};

// One request to a control port with a bearer token, waiting at most
// `timeoutMs` in all; nothing, with `error` set, when no answer came.
std::optional<HttpResult> CallControlPort(const QString& host, int port, const QByteArray& method,
                                          const QByteArray& path, const QByteArray& token, const QByteArray& body,
                                          QString& error, int timeoutMs = 15000);

}  // namespace vantora::control
