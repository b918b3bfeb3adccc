#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vantora::wm {

// The live WebM stream as the network sink keeps it for browser viewers who
// come later: the stream's header and the data since the last cluster that
// begins with a key frame, so a new viewer's picture starts at once.
class WebmFeed {
 public:
  using Bytes = std::shared_ptr<const std::string>;

  // A new stream: what was kept of the old one is gone.
  void SetHeader(std::string header);
  // `keyCluster` marks the start of a cluster that begins with a key frame.
  void Add(Bytes data, bool keyCluster);
  // The stream has ended.
  void Reset();

  bool HasHeader() const { return !header_.empty(); }
  const std::string& Header() const { return header_; }
  const std::vector<Bytes>& SinceKey() const { return sinceKey_; }

 private:
  std::string header_;
  std::vector<Bytes> sinceKey_;
};

}  // namespace vantora::wm
