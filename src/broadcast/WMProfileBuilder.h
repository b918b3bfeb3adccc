#pragma once

#include "broadcast/BroadcastSettings.h"

namespace vantora {

class TASFWriter;

// Rewrites the writer's current profile from the encoder settings and hands
// it back to the writer. Failures are logged; the writer then keeps what its
// profile had.
void ConfigureWMProfile(TASFWriter* writer, encoder_params params);

}  // namespace vantora
