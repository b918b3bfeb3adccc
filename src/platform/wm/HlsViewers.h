#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/wm/StreamClientInfo.h"

namespace vantora::wm {

// HLS players, which connect anew for every playlist and segment: a viewer
// is one address with one User-Agent that fetched something in the last
// 10 s. Kept by the server's thread.
class HlsViewers {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kLinger = std::chrono::seconds(10);

  bool Known(const std::string& address, const std::string& userAgent) const;
  // A fetch of `bytes` by the viewer at `peer` ("host:port" of this connection).
  void Fetched(const std::string& address, const std::string& peer, const std::string& userAgent,
               std::uint64_t bytes, Clock::time_point now);
  void Expire(Clock::time_point now);
  // Forgets the viewers whose last connection was `peer`.
  bool Forget(const std::string& peer);
  int Count() const { return static_cast<int>(viewers_.size()); }
  void List(std::vector<StreamClientInfo>& into) const;

 private:
  struct Viewer {
    std::string peer;
    std::string userAgent;
    std::int64_t sinceMs = 0;
    std::uint64_t bytes = 0;
    Clock::time_point last;
  };
  std::map<std::string, Viewer> viewers_;  // by address and User-Agent
};

}  // namespace vantora::wm
