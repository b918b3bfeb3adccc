#pragma once

// The writer as a graph element, for the platform's graph code and its tests.

#include <gst/gst.h>

#include "platform/GstHandles.h"
#include "platform/Result.h"
#include "platform/wm/ASFWriter.h"

namespace vantora::wm {

struct WriterBin {
  // Puts the writer into `graph` configured with its profile and file and
  // opens the network sink. A port that cannot be bound, a missing element
  // or a link that does not hold fails the join and leaves the graph as it
  // was.
  static MediaResult Join(TASFWriter& writer, GstBin* graph);
  // Told before the graph runs whether its source is live: the encoders'
  // input queues absorb a live source's hiccups, a file's are kept short.
  // The writer's own pipeline starts with the graph's first run.
  static void PrepareRun(TASFWriter& writer, bool graphIsLive);
  // The bin that joins the graph, with the pads "video" and "audio".
  static gst::ElementRef Element(const TASFWriter& writer);
  // The writer's own pipeline, where its encoders, muxers and sinks run.
  static gst::ElementRef Pipeline(const TASFWriter& writer);
};

}  // namespace vantora::wm
