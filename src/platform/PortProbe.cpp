#include "platform/PortProbe.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vantora {

HRESULT ProbeListenPort(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return hr::NS_E_NETWORK_RESOURCE_FAILURE;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const int result = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int err = errno;
  ::close(fd);
  if (result == 0) return hr::S_OK;
  if (err == EACCES || err == EPERM) return hr::NS_E_NO_PERMISSION_PORT;
  if (err == EADDRINUSE) return hr::NS_E_PORT_IN_USE_HTTP;
  return hr::NS_E_NETWORK_RESOURCE_FAILURE;
}

}  // namespace vantora
