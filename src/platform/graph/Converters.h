#pragma once

#include "platform/graph/MediaCaps.h"
#include "platform/graph/MediaType.h"

namespace vantora::detail {

// The filter that bridges a join of the given plan: a format converter or a
// decoder followed by one. Null for Direct and Impossible.
FilterPtr MakeJoinFilter(JoinPlan plan);

}  // namespace vantora::detail
