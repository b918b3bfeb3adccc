/*
 * Turns running totals that may restart from zero into totals that carry on, and a short window of
 * those into bit rates. Take expects readings in time order: it adds the growth since the last
 * one, counts stalls and starts where their flags turn on, then stores the new totals as a point.
 * Rate compares the window's oldest and newest points.
 */
#include "control/SourceMeter.h"

namespace vantora {

void SourceMeter::Take(const MeterReading& r) {
  // A new writer counts from zero again.
  bytesIn_ += r.streamedBytes >= lastStreamed_ ? r.streamedBytes - lastStreamed_ : r.streamedBytes;
  lastStreamed_ = r.streamedBytes;
  encoded_ += r.encodedBuffers >= lastEncoded_ ? r.encodedBuffers - lastEncoded_ : r.encodedBuffers;
  lastEncoded_ = r.encodedBuffers;
  dropped_ += r.droppedPictures >= lastDropped_ ? r.droppedPictures - lastDropped_ : r.droppedPictures;
  lastDropped_ = r.droppedPictures;
  std::map<std::string, std::uint64_t> viewers;
  for (const auto& [viewer, bytes] : r.viewerBytes) {
    const auto before = lastViewerBytes_.find(viewer);
    const std::uint64_t known = before == lastViewerBytes_.end() ? 0 : before->second;
    bytesOut_ += bytes >= known ? bytes - known : bytes;
    viewers[viewer] = bytes;
  }
  // A viewer missing from this reading is forgotten, but its bytes stay counted in bytesOut_.
  lastViewerBytes_ = std::move(viewers);

  if (r.stalled && !wasStalled_) ++stalls_;
  wasStalled_ = r.stalled;
  if (r.broadcasting && !wasBroadcasting_) {
    if (startedOnce_) ++restarts_;
    startedOnce_ = true;
  }
  wasBroadcasting_ = r.broadcasting;

  // Readings asked for in quick succession move the newest point instead of
  // adding points: the window stays small however often it is read.
  const Point point{r.nowMs, bytesIn_, bytesOut_};
  // With points at 1000 and 1100 ms, a reading at 1200 replaces the second.
  if (window_.size() >= 2 && r.nowMs - window_[window_.size() - 2].ms < kStepMs)
    window_.back() = point;
  else
    window_.push_back(point);
  while (window_.size() > 2 && r.nowMs - window_[1].ms >= kWindowMs) window_.pop_front();
}

double SourceMeter::Rate(std::uint64_t Point::*field) const {
  if (window_.size() < 2) return 0;
  const Point& first = window_.front();
  const Point& last = window_.back();
  const qint64 ms = last.ms - first.ms;
  // 8 bits times 1000 ms: 1,250,000 bytes in 10,000 ms give 1,000,000 bit/s.
  return ms > 0 ? static_cast<double>(last.*field - first.*field) * 8000.0 / static_cast<double>(ms) : 0;
}

double SourceMeter::BitrateIn() const { return Rate(&Point::in); }

double SourceMeter::BitrateOut() const { return Rate(&Point::out); }

}  // namespace vantora
