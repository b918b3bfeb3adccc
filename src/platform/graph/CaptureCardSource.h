#pragma once

#include <gst/gst.h>

#include "platform/GstHandles.h"
#include "platform/graph/CaptureCards.h"
#include "platform/graph/MediaType.h"
#include "platform/graph/PinBranch.h"

namespace vantora::detail {

// The capture filter of a card: its MPEG stream as a capture stream pin,
// its pictures beside the encoder as a preview pin (the LIVE preview), and
// the card's own sound capture device as an audio pin. Each node is opened
// only while its pin is connected. `devices` says that the nodes are real
// devices; a recorded card plays its recordings and has no sound.
FilterPtr MakeCaptureCardSource(const CaptureCard& card, bool devices);

// The formats a node offers, as the framework names them, for the picture
// format chosen for the card (raw or decoded).
gst::CapsPtr OfferedCaps(const V4l2NodeDescription& node);

// The element that delivers a node's data, added to the branch: the
// device, or its recording. Null when the element is missing.
GstElement* AddNodeSource(PinBranch& branch, const V4l2NodeDescription& node);

}  // namespace vantora::detail
