#pragma once

// Capture graph construction: the stored device found, its pins classified,
// its preview built and run.

#include <QString>

namespace vantora {

class CaptureHost;
struct CaptureDeviceSettings;
struct TTVCard_Analog;

// Clears the family flags, then sets them from the hardware encoder's
// settings (disabled, model type).
void ReadCardFamily(TTVCard_Analog& card, const CaptureDeviceSettings& settings);

// Index of the stored device among the video-capture devices: an exact ID
// match wins, else the last device with that name, else 0. `includeVirtual`
// is the common setting "VirtualDevices".
int FindCaptureDeviceIndex(const QString& deviceName, const QString& deviceId, bool includeVirtual);

// Name of the card model with that code in the card-model table;
// empty when the code is not in the table.
QString CardModelName(int code);

// Builds and runs the preview graph of the source's (empty) capture record.
// Without any video capture device the build ends after step 8 with
// "Err - No video capture device found." and the caption suffix
// " - No capture device".
void CreateGraphAnalog(CaptureHost& host, TTVCard_Analog& card);

}  // namespace vantora
