/*
 * Tests a port by really binding it, then closes the socket to free it.
 */
#include "platform/PortProbe.h"

#include <unistd.h>

#include "platform/ListenSocket.h"

namespace vantora {

MediaResult ProbeListenPort(int port) {
  int fd = -1;
  const MediaResult result = OpenListenSocket(port, fd);
  if (fd >= 0) ::close(fd);
  return result;
}

}  // namespace vantora
