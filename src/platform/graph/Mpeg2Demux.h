#pragma once

#include "platform/graph/MediaType.h"

namespace vantora::detail {

// The MPEG-2 demultiplexer: a "MPEG-2 Stream" input (a program stream, or a
// transport stream as some cards deliver), and
// output pins created on request, each fed by the elementary streams whose
// stream IDs are mapped to it.
FilterPtr MakeMpeg2Demultiplexer();

}  // namespace vantora::detail
