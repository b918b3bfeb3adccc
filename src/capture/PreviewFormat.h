#pragma once

// Preview format, graph re-creation and image settings.
// ReinitTVCard belongs to the source core (it asks the user and changes the
// frame's broadcast state); it calls ClearTVCardGraph and CreateGraphAnalog.

#include <memory>

#include "platform/graph/ControlInterfaces.h"

namespace vantora {

class CaptureHost;
struct TTVCard_Analog;

// Render failures at the video window, for the whole process; never reset.
int& RenderFailureCount();

// Sets the stored preview resolution on the capture filter's video output
// and renders that output to the video window.
void NEW_Graph_Settings(CaptureHost& host, TTVCard_Analog& card);
// Changes width and height of the pin's current format; true when accepted.
bool SetMediaFormat2(CaptureHost& host, StreamConfig* config, int width, int height);
// Rebuilds the plain preview below the capture filter (after a broadcast).
void RestartTVPreview(CaptureHost& host, TTVCard_Analog& card);
// Pushes the stored image levels to the capture filter's amplifier.
void ApplyImageSettings(CaptureHost& host, TTVCard_Analog& card);

// The writer leaves (so a saved file is finished and its clients are let
// go), the graph stops, and what hangs below the capture filter, the video
// window and the demultiplexer go.
void StopBelowCaptureFilter(CaptureHost& host, TTVCard_Analog& card);

// Logs the heading and "Inf - Filter : " + each filter of the graph, and
// hands the list to the host; `failure` is logged when listing fails.
void LogGraphListing(CaptureHost& host, TTVCard_Analog& card, const QString& heading, const QString& failure);
// Logs "Inf - Preview Graph :" and every filter, and hands the list to the
// host's filter list ("Err - Preview Graph Listing." on failure).
void LogPreviewGraph(CaptureHost& host, TTVCard_Analog& card);

// Scaling between slider positions 0..255 and device ranges.
int SliderToDeviceOffset(int slider, int range);
int DeviceOffsetToSlider(int offset, int range);
// The amplifier flags the image settings pass for a property (1 automatic,
// 2 manual): saturation is set manually, the others automatically.
long ImageSettingFlags(ProcAmpProperty property);
// Sets the property from a slider position; nothing without an amplifier.
void SetProcAmpFromSlider(int slider, vantora::VideoProcAmp* amp, ProcAmpProperty property, long maximum,
                          long minimum);
// The slider position of the property's current value; 0 without an amplifier.
int SliderFromProcAmp(vantora::VideoProcAmp* amp, ProcAmpProperty property, long maximum, long minimum);
// Reads a property's range; nothing without an amplifier (the outputs keep
// what the caller set).
void GetProcAmpRange(vantora::VideoProcAmp* amp, ProcAmpProperty property, long& minimum, long& maximum,
                     long& stepping, long& defaultValue);

}  // namespace vantora
