#pragma once

#include "platform/Result.h"
#include "platform/graph/MediaType.h"

namespace vantora::detail {

// A media file as a source filter. The file is examined first, so its
// "video" and "audio" output pins (decoded pictures and samples) exist
// before the graph runs; the decoder's pads are joined to them once they
// appear while running.
MediaResult CreateFileSource(const QString& fileName, FilterPtr& filter);

}  // namespace vantora::detail
