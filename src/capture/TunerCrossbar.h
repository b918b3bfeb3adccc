#pragma once

// TV tuner, crossbar and video standards. The country tables live
// in common/Countries.h.

namespace vantora {

class CaptureHost;
struct TTVCard_Analog;

// The capture filter's analog video decoder gets the standard of the
// country (or the forced one).
void SetVideoStandard(CaptureHost& host, TTVCard_Analog& card);
// Fills Tuner, TVAudio, Crossbar, Crossbar2, their filters, TunerCountryCode
// and CrossbarPins, and routes the crossbars.
void SetupTunerAndCrossbar(CaptureHost& host, TTVCard_Analog& card);
// Country, input type and the stored channel (channels above 0 only).
void SetChannel(CaptureHost& host, TTVCard_Analog& card);

}  // namespace vantora
