#pragma once

#include <QString>

#include <vector>

#include "platform/graph/MediaType.h"

namespace vantora::detail {

// The framework's own MPEG-2 video and MPEG audio decoders, each offered as
// a filter of its own so a source can keep the one it was set up with.
struct InstalledDecoder {
  QString friendlyName;
  QString id;
  FilterPtr (*create)();
};
std::vector<InstalledDecoder> InstalledMpegDecoders();

}  // namespace vantora::detail
