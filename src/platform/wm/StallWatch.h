#pragma once

#include <cstdint>

namespace vantora::wm {

// Told once a second what the writer encoded and muxed so far: a muxer that
// gives nothing out for a while although encoded data goes in is reported
// in the log, and so is its recovery.
class StallWatch {
 public:
  // Counting starts again from these totals.
  void Reset(std::uint64_t encoded, std::uint64_t muxed);
  // `hasOutput`: something is there to deliver to.
  void Tick(std::uint64_t encoded, std::uint64_t muxed, bool hasOutput);

 private:
  std::uint64_t lastEncoded_ = 0;  // at the muxer's last output
  std::uint64_t lastMuxed_ = 0;
  int stalledSeconds_ = 0;
  bool reported_ = false;
};

}  // namespace vantora::wm
