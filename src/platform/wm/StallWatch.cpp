#include "platform/wm/StallWatch.h"

#include <QString>

#include "common/Log.h"

namespace vantora::wm {
namespace {

// A stall is reported after this long without muxed output while the
// encoders deliver.
constexpr int kStallSeconds = 5;

}  // namespace

void StallWatch::Reset(std::uint64_t encoded, std::uint64_t muxed) {
  lastEncoded_ = encoded;
  lastMuxed_ = muxed;
  stalledSeconds_ = 0;
  reported_ = false;
}

void StallWatch::Tick(std::uint64_t encoded, std::uint64_t muxed, bool hasOutput) {
  if (muxed != lastMuxed_) {
    if (reported_) WriteLog(QStringLiteral("Inf - ASF writer output resumed."));
    stalledSeconds_ = 0;
    reported_ = false;
    lastEncoded_ = encoded;
  } else if (hasOutput && encoded != lastEncoded_) {
    // Encoded data went in since the muxer last gave anything out.
    if (++stalledSeconds_ >= kStallSeconds && !reported_) {
      WriteLog(QStringLiteral("Err - ASF writer stalled: no muxed data for %1 s although the encoders delivered.")
                   .arg(stalledSeconds_));
      reported_ = true;
    }
  }
  lastMuxed_ = muxed;
}

}  // namespace vantora::wm
