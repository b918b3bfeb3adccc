#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantora::wm {

// The first packets a newly joined client gets. The live stream is joined
// in the middle of things: the packet with a key frame may begin with the
// tail of an earlier picture, and the audio runs mid-object. Until every
// stream has begun, the payloads of a stream that has not begun yet are cut
// out of the packets unless they start one of its media objects (for video a
// key frame), so the client's first payload begins a key frame and no stream
// starts with a fragment. A packet with nothing left is not sent.
class AsfClientStart {
 public:
  using Bytes = std::shared_ptr<const std::string>;

  AsfClientStart(std::vector<int> streams, int videoStream, std::size_t packetSize);

  // The packet as this client receives it; null when nothing of it is left.
  Bytes Take(const Bytes& packet);
  // Every stream has begun: later packets go out unchanged.
  bool Done() const;

 private:
  std::set<int> waiting_;
  int videoStream_;
  std::size_t packetSize_;
  int packetsLeft_;
};

}  // namespace vantora::wm
