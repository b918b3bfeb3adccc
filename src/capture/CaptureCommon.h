#pragma once

// Small helpers shared by the capture routines.

#include <QString>

#include "capture/CaptureHost.h"

namespace vantora::capture_detail {

inline bool IncludeVirtualDevices(const CaptureHost& host) { return host.DeviceSettings().virtualDevices; }

// Name of the video window renderer in a capture graph.
inline const QString kVideoWindowName = QStringLiteral("VideoWindow1");
inline const QString kCaptureFilterName = QStringLiteral("TV Capture Filter");

}  // namespace vantora::capture_detail
