#pragma once

#include <QString>

namespace vantora {

// Initialises the media platform once per process; safe to call again.
void InitMediaPlatform();

// The media platform's runtime version, e.g. "1.22.0", for the system report.
QString MediaPlatformVersionText();

}  // namespace vantora
