/*
 * Starts GStreamer on first use and reports the version loaded at run time.
 */
#include "platform/MediaPlatform.h"

#include <gst/gst.h>

#include "platform/GstHandles.h"

namespace vantora {

void InitMediaPlatform() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
}

QString MediaPlatformVersionText() {
  guint major = 0, minor = 0, micro = 0, nano = 0;
  // nano is fetched but left out of the text.
  gst_version(&major, &minor, &micro, &nano);
  return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
}

}  // namespace vantora
