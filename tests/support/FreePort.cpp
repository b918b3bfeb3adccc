#include "support/FreePort.h"

#include <QHostAddress>
#include <QTcpServer>

namespace vantora::test {

int FreePort() {
  // Any binds both address families where the system has IPv6.
  QTcpServer probe;
  return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}

}  // namespace vantora::test
