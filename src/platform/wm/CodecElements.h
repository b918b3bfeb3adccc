#pragma once

// Which framework element encodes a codec; only the writer builds them.

#include <QString>

#include "platform/wm/WMProfile.h"

namespace vantora {

// The GStreamer encoder element behind a codec (the first codec's for an
// index out of range).
QString EncoderElementOf(WMStreamType type, int codec);

}  // namespace vantora
