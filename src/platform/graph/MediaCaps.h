#pragma once

// Translation between our media types and framework caps, and the plan for
// joining two pins: directly, through a format converter or through a decoder.

#include "platform/GstHandles.h"
#include "platform/graph/MediaType.h"

namespace vantora::detail {

gst::CapsPtr CapsFromMediaType(const MediaType& type);
MediaType MediaTypeFromCaps(const GstCaps* caps);
MajorType MajorTypeFromCaps(const GstCaps* caps);

enum class JoinPlan { Direct, VideoConverter, AudioConverter, VideoDecoder, AudioDecoder, Impossible };

JoinPlan PlanJoin(const GstCaps* out, const GstCaps* in);

}  // namespace vantora::detail
