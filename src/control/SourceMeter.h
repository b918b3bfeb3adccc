#pragma once

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantora {

// One look at a source's broadcast, taken once a second.
struct MeterReading {
  qint64 nowMs = 0;                     // steady clock
  std::uint64_t streamedBytes = 0;      // the writer's stream so far (starts again with a new writer)
  std::uint64_t encodedBuffers = 0;     // out of its encoders so far (the same)
  std::uint64_t droppedPictures = 0;    // dropped before its encoders so far (the same)
  // Each viewer as (address and since, bytes sent to it so far).
  std::vector<std::pair<std::string, std::uint64_t>> viewerBytes;
  bool broadcasting = false;            // on, paused or stalled
  bool stalled = false;
};

// What a source's broadcast did over time, from its readings: the bit rate
// in (the stream the writer makes) and out (what its viewers received) over
// the last 10 s, every byte ever sent, and how often it stalled and started
// again. Counters never go down, whatever the writer or the viewers do.
class SourceMeter {
 public:
  static constexpr qint64 kWindowMs = 10000;
  static constexpr qint64 kStepMs = 250;

  void Take(const MeterReading& reading);

  // Bits per second over the window; 0 before two readings.
  double BitrateIn() const;
  double BitrateOut() const;
  std::uint64_t BytesIn() const { return bytesIn_; }
  std::uint64_t BytesOut() const { return bytesOut_; }
  std::uint64_t EncodedBuffers() const { return encoded_; }
  std::uint64_t DroppedPictures() const { return dropped_; }
  std::uint64_t Stalls() const { return stalls_; }
  // Starts after the first one.
  std::uint64_t Restarts() const { return restarts_; }

 private:
  struct Point {
    qint64 ms;
    std::uint64_t in;
    std::uint64_t out;
  };
  double Rate(std::uint64_t Point::*field) const;

  std::deque<Point> window_;
  std::uint64_t lastStreamed_ = 0;
  std::uint64_t lastEncoded_ = 0;
  std::uint64_t encoded_ = 0;
  std::uint64_t lastDropped_ = 0;
  std::uint64_t dropped_ = 0;
  std::map<std::string, std::uint64_t> lastViewerBytes_;
  std::uint64_t bytesIn_ = 0;
  std::uint64_t bytesOut_ = 0;
  std::uint64_t stalls_ = 0;
  std::uint64_t restarts_ = 0;
  bool wasBroadcasting_ = false;
  bool wasStalled_ = false;
  bool startedOnce_ = false;
};

}  // namespace vantora
