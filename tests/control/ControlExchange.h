#pragma once

// Requests to a control port as a client on the wire sends them, answered
// while the event loop runs, so that the port may live in the test itself.

#include <QByteArray>
#include <QJsonObject>

namespace vantora::test {

struct ControlReply {
  int status = 0;  // 0: no HTTP answer came
  QByteArray body;
  qint64 ms = 0;   // from sending to the connection's end
  QJsonObject Json() const;
};

// Sends `request` as it is and reads until the port closes the connection.
ControlReply Exchange(int port, const QByteArray& request);

// A request with a bearer token (none when empty) and a JSON body (none
// when empty).
ControlReply Call(int port, const QByteArray& method, const QByteArray& path, const QByteArray& token,
                  const QByteArray& body = {});

}  // namespace vantora::test
