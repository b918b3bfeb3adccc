#pragma once

// Small helpers shared by the capture routines.

#include <QString>

#include "capture/CaptureHost.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora::capture_detail {

// A per-source path: the host's key prefix followed by the relative key.
inline QString SourcePath(CaptureHost& host, keys::Key key) { return host.KeyPrefix() + key; }

inline bool IncludeVirtualDevices(CaptureHost& host) {
  try {
    return host.Store().ReadBoolean(QString(keys::VirtualDevices), true);
  } catch (const std::exception&) {
    return true;
  }
}

// Name of the video window renderer in a capture graph.
inline const QString kVideoWindowName = QStringLiteral("VideoWindow1");
inline const QString kCaptureFilterName = QStringLiteral("TV Capture Filter");

}  // namespace vantora::capture_detail
