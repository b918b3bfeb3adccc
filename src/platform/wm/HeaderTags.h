#pragma once

#include "platform/GstHandles.h"
#include "platform/wm/AsfLiveHeader.h"

namespace vantora::wm {

// The stream header's texts as the tags an ASF muxer writes into its
// content description; empty texts are left out.
gst::TagListPtr HeaderTags(const AsfContentDescription& texts);

}  // namespace vantora::wm
