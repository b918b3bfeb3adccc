#pragma once

#include <QString>

#include "platform/Result.h"

namespace vantora {

// One plain sentence that says why a broadcast could not open its port, for
// the failure box; empty when `result` is not about the port.
QString PortFailureSentence(MediaResult result, int port);

// Whether trying the same port again later can work: a port in use may be
// freed, one reserved to administrators stays reserved.
bool PortFailureMayPass(MediaResult result);

}  // namespace vantora
