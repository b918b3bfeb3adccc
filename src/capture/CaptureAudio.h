#pragma once

// Audio capture, rendering and clocks.

#include "platform/graph/DeviceCategory.h"
#include "platform/graph/MediaType.h"

namespace vantora {

class CaptureHost;
struct TTVCard_Analog;

// The sound input (AudioInput) or the card's own sound device (KsAudio) at
// the index the device settings hold; an index below 0 is stored back as 0
// first. Null when the index is at or beyond the device count.
FilterPtr SelectAudioDevice(CaptureHost& host, DeviceCategory category);
// Renders the preview's sound: sound-card input, stream-rendering device,
// the capture filter's own audio pin (three independent steps).
void MainRenderAudio(CaptureHost& host, TTVCard_Analog& card);
// The audio renderer behind the demultiplexer as the graph clock (hardware
// encoder graphs with "\Settings\AudioClock").
void SetAudioRendererClock(CaptureHost& host, TTVCard_Analog& card);
// The graph's default clock after a stream-rendering device is added.
void SetDefaultAudioClock(CaptureHost& host, TTVCard_Analog& card);
// The audio side of TVInsertInfTeeforBroadcast (graph stopped, video tee in):
// the preview's sound device leaves and the sound is rendered again through
// AudioTee ("InfTeeA").
void TVInsertAudioTee(CaptureHost& host, TTVCard_Analog& card);

}  // namespace vantora
