#pragma once

// The filters a hardware-encoder graph adds around the capture filter: the
// MPEG decoders the source was set up with, and the separate encoder (or
// multiplexer) that cards with "656" outputs feed.

#include "platform/graph/Filter.h"

namespace vantora {

class CaptureGraphBuilder;
class CaptureHost;
class Graph;
struct TTVCard_Analog;

// Binds the stored "\MPEG_Hardware\Video_Decoder" and "Audio_Decoder" by
// friendly name into the record; true when at least one was found.
bool FindStoredDecoders(CaptureHost& host, TTVCard_Analog& card);

// Tries each device of the encoder category (the multiplexer category for
// the ATI 550 family) in order and keeps the first whose first input accepts
// the 656 pin; it stays in the graph as "MPEG Encoder", unconnected. Null
// when none accepts it.
FilterPtr FindMpegEncoder(const PinPtr& video656, Graph& graph, bool familyAti550, bool includeVirtual);

}  // namespace vantora
