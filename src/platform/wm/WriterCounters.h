#pragma once

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/GstHandles.h"

namespace vantora::wm {

// What flows through the writer, counted on its streaming threads and read
// on any: encoded buffers into the tees and what the muxing outputs give
// out. Shared by the probes that count, so it lives as long as they do.
struct WriterCounters {
  std::atomic<std::uint64_t> encoded{0};
  std::atomic<std::uint64_t> muxed{0};
  std::atomic<std::uint64_t> streamedBytes{0};  // of the network stream alone
  std::atomic<std::int64_t> lastMuxedMs{-1};  // steady clock

  void CountMuxed();
  // Milliseconds since the last muxed buffer; -1 before the first.
  std::int64_t MsSinceMuxed() const;
};

// A probe on `pad` that counts its buffers as encoded or muxed; it holds
// `counters` until it is removed.
gst::PadProbe CountEncodedOn(GstPad* pad, const std::shared_ptr<WriterCounters>& counters);
gst::PadProbe CountMuxedOn(GstPad* pad, const std::shared_ptr<WriterCounters>& counters);

}  // namespace vantora::wm
