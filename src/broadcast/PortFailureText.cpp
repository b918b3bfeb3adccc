/*
 * Maps the result of opening a port to a sentence for the user and to a retry decision.
 */
#include "broadcast/PortFailureText.h"

namespace vantora {

QString PortFailureSentence(MediaResult result, int port) {
  if (result == hr::NS_E_NO_PERMISSION_PORT)
    return QStringLiteral("Port %1 needs administrator rights on this system.").arg(port);
  if (result == hr::NS_E_PORT_IN_USE_HTTP || result == hr::NS_E_PORT_IN_USE)
    return QStringLiteral("Port %1 is used by another program.").arg(port);
  return {};
}

// Every other result gives true, even one that is not about the port.
bool PortFailureMayPass(MediaResult result) { return result != hr::NS_E_NO_PERMISSION_PORT; }

}  // namespace vantora
