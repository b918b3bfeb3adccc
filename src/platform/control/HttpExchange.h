#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vantora::control {

// One request to the control port, read whole: its line, headers and body.
struct HttpCall {
  QByteArray method;
  QByteArray path;   // the target without its query
  QByteArray query;  // after '?', undecoded; empty when none
  QList<QPair<QByteArray, QByteArray>> headers;  // names lower-case
  QByteArray body;
  QString peer;  // "address:port"

  // The first value of a header, empty when absent.
  QByteArray Header(const QByteArray& lowerName) const;
};

// The answer to one call. A positive delay holds the answer back that long
// (a refused token); the connection closes after it.
struct HttpAnswer {
  int status = 200;
  QByteArray contentType = "application/json";
  QByteArray body;
  int delayMs = 0;
};

// The reason phrase of the statuses the control port answers with.
QByteArray StatusText(int status);

}  // namespace vantora::control
