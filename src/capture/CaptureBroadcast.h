#pragma once

// The capture side of a broadcast: the tees into a running capture graph and the
// writer joined to them.

#include "platform/Result.h"

namespace vantora {

class CaptureHost;
struct TTVCard_Analog;

// Needs BroadcastPrepared, the graph, the tees made by the start and a
// writer set up by PrepareASFWriter; clears BroadcastPrepared when the
// writer cannot be joined. Leaves the graph stopped: the start runs it.
// The result of joining the writer: S_OK when it joined, VFW_E_WRONG_STATE
// when the record was not prepared for it.
MediaResult TVInsertInfTeeforBroadcast(CaptureHost& host, TTVCard_Analog& card);

}  // namespace vantora
