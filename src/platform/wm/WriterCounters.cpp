/*
 * Counts buffers with pad probes on the streaming threads, so other threads can read the writer's
 * progress without a lock. Each probe carries its own shared_ptr to the counters, freed by
 * DropShared.
 */
#include "platform/wm/WriterCounters.h"

#include <chrono>

namespace vantora::wm {
namespace {

std::int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

using Shared = std::shared_ptr<WriterCounters>;

void DropShared(gpointer data) { delete static_cast<Shared*>(data); }

// Relaxed order is enough, because no other data is published through the count.
GstPadProbeReturn CountEncoded(GstPad*, GstPadProbeInfo*, gpointer data) {
  (*static_cast<Shared*>(data))->encoded.fetch_add(1, std::memory_order_relaxed);
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn CountMuxed(GstPad*, GstPadProbeInfo* info, gpointer data) {
  WriterCounters& counters = **static_cast<Shared*>(data);
  counters.CountMuxed();
  if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info))
    counters.streamedBytes.fetch_add(gst_buffer_get_size(buffer), std::memory_order_relaxed);
  return GST_PAD_PROBE_OK;
}

}  // namespace

// Counts a buffer and stamps its time but adds no bytes; only the probe of the same name adds to
// streamedBytes.
void WriterCounters::CountMuxed() {
  muxed.fetch_add(1, std::memory_order_relaxed);
  lastMuxedMs.store(SteadyNowMs(), std::memory_order_relaxed);
}

std::int64_t WriterCounters::MsSinceMuxed() const {
  const std::int64_t last = lastMuxedMs.load();
  // A buffer stamped at 5000 and read at 5250 gives 250. The steady clock keeps system time
  // changes out of the result.
  return last < 0 ? -1 : SteadyNowMs() - last;
}

gst::PadProbe CountEncodedOn(GstPad* pad, const std::shared_ptr<WriterCounters>& counters) {
  return gst::PadProbe::AddOwning(pad, GST_PAD_PROBE_TYPE_BUFFER, CountEncoded, new Shared(counters), DropShared);
}

gst::PadProbe CountMuxedOn(GstPad* pad, const std::shared_ptr<WriterCounters>& counters) {
  return gst::PadProbe::AddOwning(pad, GST_PAD_PROBE_TYPE_BUFFER, CountMuxed, new Shared(counters), DropShared);
}

}  // namespace vantora::wm
