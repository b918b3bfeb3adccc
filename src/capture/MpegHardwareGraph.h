#pragma once

// The graph of a card with a hardware MPEG encoder: below the capture filter
// the program stream goes through the MPEG-2 demultiplexer, the stored (or
// default) MPEG decoders, to the video window and the default audio
// renderer, and through the broadcast tees to the writer when a broadcast is
// being prepared. Cards whose encoder is a separate filter fed by a "656"
// video pin get that encoder found and connected first. Called by the
// capture graph build, the preview rebuild and the broadcast start.

#include "platform/graph/MediaType.h"

namespace vantora {

class CaptureHost;
struct TTVCard_Analog;

// What the demultiplexer's output pins declare: the card's program stream
// carries MPEG-2 video at 720 x 576, 25 frames per second, and MPEG-1 layer
// II sound at 48 kHz stereo, whatever the country.
MediaType DemuxVideoType();
MediaType DemuxAudioType();
inline constexpr unsigned kVideoStreamId = 0xE0;
inline constexpr unsigned kAudioStreamId = 0xC0;

// No result: the outcome is in the graph, the log and, for a broadcast, in
// BroadcastPrepared (cleared when the writer could not be joined).
void RebuildMpegHardwareGraph(CaptureHost& host, TTVCard_Analog& card);

}  // namespace vantora
