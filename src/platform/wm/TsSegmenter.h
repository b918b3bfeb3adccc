#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantora::wm {

// One piece of an MPEG transport stream that plays on its own: it begins
// with the stream's tables (PAT, PMT) and a random-access point.
struct TsSegment {
  std::string bytes;
  double seconds = 0;  // from its random-access point to the next one's
};

// Cuts a live transport stream into segments of about `target` seconds at
// its random-access points: a video key frame (flagged in the adaptation
// field) or, for a stream without pictures, any sound PES. Each segment is
// headed by the latest PAT and PMT so a player can start with it. What
// comes before the first random-access point is dropped. Fed from one
// thread; whole 188-byte packets or not, as they come.
class TsSegmenter {
 public:
  explicit TsSegmenter(double targetSeconds) : target_(targetSeconds) {}

  // Takes `size` bytes; appends each segment it finished to `done`.
  void Add(const std::uint8_t* data, std::size_t size, std::vector<TsSegment>& done);

 private:
  void Packet(const std::uint8_t* p, std::vector<TsSegment>& done);
  void ReadPmt(const std::uint8_t* p);

  const double target_;
  std::string partial_;  // a packet cut across two buffers
  std::string pat_;
  std::string pmt_;
  int pmtPid_ = -1;
  int videoPid_ = -1;
  int audioPid_ = -1;
  std::string current_;
  bool started_ = false;
  std::int64_t startPts_ = 0;  // 90 kHz, of the current segment's random-access point
};

}  // namespace vantora::wm
