#pragma once

#include "platform/Result.h"

namespace vantora {

// Whether this user may open a stream server on the TCP port now: S_OK,
// NS_E_NO_PERMISSION_PORT for a port reserved to administrators,
// NS_E_PORT_IN_USE_HTTP when something else listens there.
MediaResult ProbeListenPort(int port);

}  // namespace vantora
