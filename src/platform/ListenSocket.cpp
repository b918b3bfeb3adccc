/*
 * Opens the bound but not yet listening TCP socket, trying IPv6 first and IPv4 second. BindOne
 * reports failure through errno, which OpenListenSocket reads at once to choose between the
 * fallback and a result code.
 */
#include "platform/ListenSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vantora {
namespace {

MediaResult BindError(int err) {
  if (err == EADDRINUSE) return hr::NS_E_PORT_IN_USE_HTTP;
  if (err == EACCES || err == EPERM) return hr::NS_E_NO_PERMISSION_PORT;
  return hr::NS_E_NETWORK_RESOURCE_FAILURE;
}

// The socket on success, else -1 with errno kept from the failing call.
int BindOne(int family, const sockaddr* address, socklen_t length) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1, off = 0;
  // Must precede bind; with the option off, the IPv6 socket takes IPv4 clients too.
  if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  // Lets a restarted server bind while old connections linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, address, length) == 0) return fd;
  // close may overwrite errno, so it is saved first.
  const int err = errno;
  ::close(fd);
  errno = err;
  return -1;
}

}  // namespace

MediaResult OpenListenSocket(int port, int& fd) {
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = in6addr_any;
  v6.sin6_port = htons(static_cast<std::uint16_t>(port));
  fd = BindOne(AF_INET6, reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
  if (fd >= 0) return hr::S_OK;
  // Only missing IPv6 leads to the IPv4 attempt; a taken or forbidden port is reported straight
  // away.
  if (errno != EAFNOSUPPORT && errno != EADDRNOTAVAIL) return BindError(errno);
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_ANY);
  v4.sin_port = htons(static_cast<std::uint16_t>(port));
  fd = BindOne(AF_INET, reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
  return fd >= 0 ? hr::S_OK : BindError(errno);
}

}  // namespace vantora
