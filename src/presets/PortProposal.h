#pragma once

#include <functional>
#include <span>

#include "platform/Result.h"

namespace vantora {

// Where a user who may not open low ports finds the usual port of pull
// broadcasts.
inline constexpr int kUnprivilegedBroadcastPort = 8080;

// The port to propose for a new broadcast: the first from `from` up to
// `maximum` that is at least 10, held by none of `taken` and that `probe`
// does not report in use. A port that this user may not open moves the
// search up to 8080. `from` itself when nothing fits.
int ProposeBroadcastPort(int from, int maximum, std::span<const int> taken,
                         const std::function<MediaResult(int port)>& probe);

}  // namespace vantora
