#pragma once

#include "platform/Result.h"

namespace vantora {

// Binds a TCP socket to every address on `port`: one dual-stack IPv6 socket
// where the system has IPv6, else IPv4 only. The stream server listens on it
// and the wizard's port probe binds it the same way, so both see the same
// ports as taken. On success `fd` is the bound socket, which the caller
// closes; else NS_E_PORT_IN_USE_HTTP, NS_E_NO_PERMISSION_PORT or
// NS_E_NETWORK_RESOURCE_FAILURE and `fd` is -1.
MediaResult OpenListenSocket(int port, int& fd);

}  // namespace vantora
