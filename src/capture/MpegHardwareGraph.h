#pragma once

// The graph of a card with a hardware MPEG encoder. Not built yet: the
// capture graph build, the preview rebuild and the broadcast start call it
// here. For now it says so in the log and
// falls back to the plain preview (NEW_Graph_Settings + MainRenderAudio)
// when the device offers a video pin; a broadcast through it is refused
// (BroadcastPrepared is cleared), so a start fails cleanly.

namespace vantora {

class CaptureHost;
struct TTVCard_Analog;

void RebuildMpegHardwareGraph(CaptureHost& host, TTVCard_Analog& card);

}  // namespace vantora
